#include "documents/SheetDocuments.h"

#include "platform/Archive.h"
#include "platform/FileIO.h"

QString SheetRecordTextFromBytes(int kind, std::string_view bytes)
{
    try {
        tw::ArchiveReader ar(bytes);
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
    return {};
}

QString ReadSheetRecordText(int kind, const QString& path)
{
    std::string bytes;
    if (!tw::readWholeFile(path, bytes))
        return {};
    return SheetRecordTextFromBytes(kind, bytes);
}
