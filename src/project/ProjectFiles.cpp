#include "project/ProjectFiles.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"
#include "project/DocumentFiles.h"

int GetDocumentKindFromPath(const QString& path)
{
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

QString ReadArchiveTitle(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A title is short; the head of the file is enough.
    const QByteArray head = f.read(1 << 20);
    QString title;
    try {
        tw::ArchiveReader ar(head.constData(), size_t(head.size()));
        ar.readI32();
        title = ar.readString();
    } catch (const tw::ArchiveError&) {
    }
    return title;
}

QString SideFilePath(const QString& path)
{
    return tw::companionPath(path, tw::Companion::SideFile);
}

bool CopyFileAtomic(const QString& from, const QString& to, QString* error, bool* readFailed)
{
    std::string bytes;
    const bool read = tw::readWholeFile(from, bytes, error, error ? tw::ReadFailure::CallerSays : tw::ReadFailure::Notice);
    if (readFailed)
        *readFailed = !read;
    return read && tw::saveFileAtomic(to, bytes, error);
}
