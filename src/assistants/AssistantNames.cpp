#include "assistants/AssistantNames.h"

#include <new>

#include <QFile>
#include <QStringList>

#include "assistants/EpubText.h"
#include "core/UserDiffData.h"

namespace {

CUserDiffData assistantsData()
{
    return CUserDiffData(AssistantsProduct(), AssistantsFolderName());
}

QString jpgName(QString fileName)
{
    return fileName.replace(QStringLiteral(".ast"), QStringLiteral(".jpg"));
}

} // namespace

QString AssistantsProduct()
{
    return QStringLiteral("Tamblewick");
}

QString AssistantsFolderName()
{
    return QStringLiteral("Assistants");
}

BookNames GuessAuthorAndTitle(const QString& path, const QString& currentTitle)
{
    BookNames names;
    names.title = currentTitle;
    QString author = RemoveFileExtension(GetFileNameFromPath(path));
    author.replace(QLatin1Char(','), QLatin1Char(' '));
    const int by = author.indexOf(QStringLiteral(" by "));
    if (by >= 0) {
        names.title = author.left(by).trimmed();
        names.author = author.mid(by + 4).trimmed();
        return names;
    }
    const int dash = author.indexOf(QLatin1Char('-'));
    if (names.title.isEmpty() && dash >= 0) {
        names.title = author.left(dash).trimmed();
        names.author = author.mid(dash + 1).trimmed();
        return names;
    }
    names.author = author;
    return names;
}

BookNames EpubBookNames(const QString& epubPath)
{
    // Only the container and the package document are read: a few kilobytes.
    epub::Limits limits;
    limits.maxEntryBytes = size_t(4) << 20;
    limits.maxBookBytes = size_t(8) << 20;
    try {
        const epub::BookInfo info = epub::BookInfoFromFile(QFile::encodeName(epubPath).toStdString(), limits);
        return {QString::fromUtf8(info.author), QString::fromUtf8(info.title)};
    } catch (const epub::Error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

QString AssistantMark(int status)
{
    switch (status) {
    case 1: return QStringLiteral("(User)     ");
    case 2: return QStringLiteral("(Factory)  ");
    case 3: return QStringLiteral("(Modified) ");
    default: return {};
    }
}

QList<AssistantListEntry> ListAssistants(bool withMarks)
{
    const CUserDiffData data = assistantsData();
    QStringList names;
    data.ListFiles(QStringLiteral("ast"), names, QString(), false);
    QList<AssistantListEntry> out;
    for (const QString& name : names) {
        AssistantListEntry e;
        e.fileName = name;
        e.display = QString(name).remove(QStringLiteral(".ast"));
        if (withMarks)
            e.display.prepend(AssistantMark(data.GetFileStatus(name)));
        out.push_back(e);
    }
    return out;
}

QString AssistantPicture(const QString& fileName)
{
    const CUserDiffData data = assistantsData();
    QString path = data.FindDataFile(jpgName(fileName));
    if (path.isEmpty() || !FileExists(path))
        path = data.FindDataFile(QStringLiteral("default.jpg"));
    return FileExists(path) ? path : QString();
}

QString AssistantDamagedText(const QString& fileName, bool inUse)
{
    QString text = QStringLiteral("The assistant file %1 is damaged: only part of it could be read.").arg(fileName);
    if (inUse)
        text += QStringLiteral("\r\nIt is in use as far as it could be read.");
    return text;
}

QString AssistantDamagedNote()
{
    return QStringLiteral("Damaged file: only part was read");
}
