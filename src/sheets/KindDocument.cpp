#include "sheets/KindDocument.h"

#include <memory>
#include <string>

#include <QRegularExpression>

#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "project/DocumentWrites.h"
#include "sheets/SheetHost.h"

KindDocument::~KindDocument() = default;

bool KindDocument::OnOpenDocument(const QString& path, QString* error)
{
    // Shared with the pictures the file holds, so that a picture kept as it
    // came (one read smaller, for one) does not take a copy of its bytes.
    const auto file = std::make_shared<std::string>();
    const std::string& bytes = *file;
    QString reason;
    if (!tw::readWholeFile(path, *file, &reason, tw::ReadFailure::CallerSays)) {
        if (error)
            *error = QStringLiteral("The file could not be opened: %1\n%2").arg(path, reason);
        return false;
    }
    int32_t magic = 0;
    if (!bytes.empty()) {
        if (bytes.size() < 4) {
            if (error)
                *error = QStringLiteral("File is corrupted: ") + path;
            return false;
        }
        magic = int32_t(uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8
                        | uint32_t(uint8_t(bytes[2])) << 16 | uint32_t(uint8_t(bytes[3])) << 24);
    }
    // Magic 0 is a new file of the project model: exactly the four zero bytes
    // a new item is made with. Anything longer that starts with them (a file
    // filled with zeros after a crash) is damaged, and refused as a foreign
    // magic is, so that the next save cannot write an empty record over it.
    if ((magic != 0 && magic != FileMagic()) || (magic == 0 && bytes.size() > 4)) {
        if (error)
            *error = QStringLiteral("File is corrupted: ") + path;
        return false;
    }
    try {
        if (file->empty())
            file->assign(4, '\0');   // a new file: magic 0 and nothing else
        tw::ArchiveReader ar(file);
        LoadRecord(ar);
    } catch (const tw::ArchiveError& e) {
        if (error)
            *error = QStringLiteral("File is corrupted: %1\n%2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    TakePath(path);
    return true;
}

bool KindDocument::OnOpenRecoveryCopy(const QString& path, const QString& copyPath, QString* error)
{
    if (!OnOpenDocument(copyPath, error))
        return false;
    TakePath(path);
    return true;
}

void KindDocument::TakePath(const QString& path)
{
    m_strPathName = path;
    // The record on screen is the file's (or the writer's work restored for it).
    m_hold = tw::WholeFileHold(path);
    int marker = 0, colorTag = 0, kind = 0;
    QString title;
    if (const auto& info = sheetHost().getItemInfo)
        title = info(path, marker, colorTag, kind);
    m_strItemTitle = title;
    m_nItemKind = kind;
    m_nItemMarker = marker;
    m_nItemColorTag = colorTag;
}

bool KindDocument::DoSave(const QString& path, bool replace, QString* error)
{
    const bool wasModified = IsModified();
    tw::ArchiveWriter ar;
    QString reason;
    try {
        StoreRecord(ar);
    } catch (const tw::ArchiveError& e) {
        reason = QString::fromUtf8(e.what());
        if (wasModified)
            SetModifiedFlag();
        if (error)
            *error = QStringLiteral("The document could not be saved: %1\n%2").arg(path, reason);
        if (replace)
            tw::DocumentWrites::NoteFailed(path, reason);
        return false;
    }
    if (!tw::saveFileAtomic(path, ar.data(), &reason)) {
        if (wasModified)
            SetModifiedFlag();
        if (error)
            *error = QStringLiteral("The document could not be saved: %1\n%2").arg(path, reason);
        if (replace)
            tw::DocumentWrites::NoteFailed(path, reason);
        return false;
    }
    if (replace) {
        m_strPathName = path;
        m_hold = tw::WholeFileHold(path);
        tw::DocumentWrites::NoteSaved(path);
    }
    return true;
}

bool KindDocument::DoFileSave(QString* error)
{
    if (m_strPathName.isEmpty())
        return true;
    return DoSave(m_strPathName, true, error);
}

bool KindDocument::ExportCopy(const QString& path, QString* error)
{
    const bool wasModified = IsModified();
    const bool ok = DoSave(path, false, error);
    // Storing clears the record's modified state, but the document's own file
    // was not written: its changes must still be saved.
    if (wasModified)
        SetModifiedFlag();
    return ok;
}

QString KindDocument::SuggestedExportName(const QString& title)
{
    QString name = title;
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
    if (cut >= 0)
        name.truncate(cut);
    return name.left(256);
}
