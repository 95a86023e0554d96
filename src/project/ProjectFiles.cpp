/*
 * Maps document extensions to item kinds and back, and reads and writes the small files the
 * project's items need. Writes go through an atomic save, so a failed one leaves the old file in
 * place. Title reads keep two cases apart: a file that stores no usable title, and one that is
 * there but could not be read.
 */
#include "project/ProjectFiles.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"
#include "project/DocumentFiles.h"

int GetDocumentKindFromPath(const QString& path)
{
    // The name is cut off first so that a dot in a folder is not taken for an extension:
    // "v1.2/notes" gives 0, "v1.2/notes.TXT" gives 2.
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return 0;
    const QString ext = name.mid(dot + 1).toLower();
    static const struct { const char16_t* ext; int kind; } table[] = {
        {u"txt", 2}, {u"tml", 8}, {u"xbl", 15}, {u"chat", 17}, {u"img", 3},
        {u"chr", 6}, {u"plc", 12}, {u"plb", 16}, {u"korrin", 100},
    };
    for (const auto& row : table)
        if (ext == QStringView(row.ext))
            return row.kind;
    return 0;
}

// Not a full inverse of the table above: a kind without a case here, 100 among them, gives "txt".
QString GetExtensionForKind(int kind)
{
    switch (kind) {
    case 3: return QStringLiteral("img");
    case 6: return QStringLiteral("chr");
    case 8: return QStringLiteral("tml");
    case 12: return QStringLiteral("plc");
    case 15: return QStringLiteral("xbl");
    case 16: return QStringLiteral("plb");
    case 17: return QStringLiteral("chat");
    default: return QStringLiteral("txt");
    }
}

bool WriteTextFile(const QString& path, const std::string& bytes)
{
    QString error;
    // An empty path fails before any save is tried, so the message then has no reason line.
    if (path.isEmpty() || !tw::saveFileAtomic(path, bytes, &error)) {
        QString text = QStringLiteral("Cannot create %1 file:\r\n").arg(path);
        if (!error.isEmpty())
            text += QStringLiteral("\r\nReason: %1").arg(error);
        tw::ui::messageBox(text, tw::ui::MB_OK);
        return false;
    }
    return true;
}

bool CreateArchiveFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    tw::ArchiveWriter ar;
    ar.writeI32(0);
    return tw::saveFileAtomic(path, ar.data());
}

namespace {

QString titleFrom(tw::ArchiveReader& ar)
{
    ar.readI32();
    return ar.readString();
}

} // namespace

QString ReadArchiveTitle(const QString& path, bool* unread, QString* reason, tw::ReadFailure failure)
{
    if (unread)
        *unread = false;
    // Every unread outcome ends here, so the flag, the reason and the note of the failed read are
    // set together.
    const auto fail = [&](const QString& why) {
        if (unread)
            *unread = true;
        if (reason)
            *reason = why;
        tw::noteFileRead(path, false, why, failure);
        return QString();
    };
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // One that is there and cannot be opened holds a title all the same.
        if (QFileInfo(path).isFile())
            return fail(f.errorString());
        return {};
    }
    // Only the head is read, as far as the title goes.
    bool failed = false;
    // The reader sees an I/O error as the end of the data, since both return 0. The failed flag is
    // what tells them apart afterwards.
    const auto read = [&](char* dst, size_t max) -> size_t {
        const qint64 got = f.read(dst, qint64(max));
        if (got < 0) {
            failed = true;
            return 0;
        }
        return size_t(got);
    };
    QString title;
    try {
        tw::ArchiveReader ar(read, size_t(std::max<qint64>(f.size(), 0)), 4096);
        title = titleFrom(ar);
    } catch (const tw::ArchiveError&) {
        // Damaged or short content counts as having no title, and *unread stays false.
        title.clear();
    }
    // Tested after the catch because a failed read can surface as an ArchiveError too, and would
    // otherwise pass for a damaged file.
    if (failed)
        return fail(f.errorString());
    return title;
}

QString ArchiveTitleOf(std::string_view bytes)
{
    try {
        tw::ArchiveReader ar(bytes);
        return titleFrom(ar);
    } catch (const tw::ArchiveError&) {
        return {};
    }
}

QString SideFilePath(const QString& path)
{
    return tw::companionPath(path, tw::Companion::SideFile);
}

bool CopyFileAtomic(const QString& from, const QString& to, QString* error, bool* readFailed, std::string* copied)
{
    std::string bytes;
    // A caller that passes error gets the reason and is left to tell the user; without it the read
    // gives notice itself.
    const bool read = tw::readWholeFile(from, bytes, error, error ? tw::ReadFailure::CallerSays : tw::ReadFailure::Notice);
    if (readFailed)
        *readFailed = !read;
    if (!read || !tw::saveFileAtomic(to, bytes, error))
        return false;
    // Filled only once the save has worked; after a failure *copied keeps what it held.
    if (copied)
        *copied = std::move(bytes);
    return true;
}
