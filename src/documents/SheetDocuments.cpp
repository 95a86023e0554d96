/*
 * Turns a stored character or place file into text by loading it into a temporary record that
 * exports itself.
 */
#include "documents/SheetDocuments.h"

#include <memory>
#include <string>

#include "platform/Archive.h"
#include "platform/FileIO.h"

QString ReadSheetRecordText(int kind, const QString& path)
{
    // Shared with the pictures the record holds (see ArchiveReader).
    auto bytes = std::make_shared<std::string>();
    if (!tw::readWholeFile(path, *bytes))
        return {};
    try {
        tw::ArchiveReader ar(std::move(bytes));
        if (kind == CCharacterDoc::kProjectKind) {
            auto record = std::make_unique<CCharacterData>();
            record->Serialize(ar);
            return record->ExportText();
        }
        if (kind == CPlacesDoc::kProjectKind) {
            auto record = std::make_unique<CPlacesData>();
            record->Serialize(ar);
            return record->ExportText();
        }
    } catch (const tw::ArchiveError&) {
    }
    // Damage throws part way through Serialize; the half-filled record is freed by its unique_ptr
    // and its text is not returned.
    return {};
}
