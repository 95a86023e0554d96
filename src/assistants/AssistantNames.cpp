/*
 * Works out the names, marks and pictures that go with assistant files and e-books. Book names
 * come either from the file name alone or from a separately loaded module that reads the EPUB
 * itself; when that module is absent, the EPUB route gives empty names. The assistant functions
 * share one product and folder name, through which CUserDiffData finds the files.
 */
#include "assistants/AssistantNames.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "assistants/EpubInfo.h"
#include "core/UserDiffData.h"
#include "platform/LibraryLoader.h"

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

// The separators are tried in order: " by " first, then a dash, else the whole name becomes the
// author. "Title - Some Author.txt" has its dash at 6, giving "Title" and "Some Author" after
// trimming.
BookNames GuessAuthorAndTitle(const QString& path, const QString& currentTitle)
{
    BookNames names;
    names.title = currentTitle;
    QString author = RemoveFileExtension(GetFileNameFromPath(path));
    // Done before the split, so commas are gone from both parts: "North, South" becomes "North
    // South", with two blanks.
    author.replace(QLatin1Char(','), QLatin1Char(' '));
    const int by = author.indexOf(QStringLiteral(" by "));
    if (by >= 0) {
        // A " by " in the name overrides currentTitle, unlike the dash below. The 4 skips the
        // separator's own length.
        names.title = author.left(by).trimmed();
        names.author = author.mid(by + 4).trimmed();
        return names;
    }
    const int dash = author.indexOf(QLatin1Char('-'));
    // With a title already set, a dash is taken as part of the author's name, so "Anne-Marie"
    // stays whole.
    if (names.title.isEmpty() && dash >= 0) {
        names.title = author.left(dash).trimmed();
        names.author = author.mid(dash + 1).trimmed();
        return names;
    }
    names.author = author;
    return names;
}

namespace {

using EpubInfoEntry = int (*)(int, const epub::InfoRequest&);

// The book information module (EpubInfo.h), opened once: beside the program
// file, else where the build put it (test programs run from other folders of
// the build). Null when neither opens; the reason is said once on the error
// output, and books then give no names.
EpubInfoEntry epubInfoEntry()
{
    static EpubInfoEntry entry = nullptr;
    static std::once_flag once;
    // call_once makes the search happen once even when several threads ask together; a failure is
    // kept too, and later calls return null without a new try.
    std::call_once(once, [] {
        std::vector<std::string> places;
        if (QCoreApplication::instance())
            places.push_back(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()
                             + "/libtw_epub_info.so");
#ifdef TW_EPUB_MODULE
        places.push_back(TW_EPUB_MODULE);
#endif
        std::string problem = "the book information module (libtw_epub_info.so) could not be found";
        for (const std::string& place : places) {
            tw::LibraryLoader module(place.c_str(), "the book information module");
            if (module.resolve("twEpubBookInfo", entry))
                return;   // kept open for the rest of the run
            // Only the first place's reason is kept, so the message speaks of the folder looked in
            // first and not of the fallback.
            if (place == places.front())
                problem = module.problem();
        }
        std::fprintf(stderr, "%s: EPUB books give no title or author\n", problem.c_str());
    });
    return entry;
}

} // namespace

BookNames EpubBookNames(const QString& epubPath)
{
    const EpubInfoEntry entry = epubInfoEntry();
    if (!entry)
        return {};
    // Only the container and the package document are read: a few kilobytes.
    const std::string path = QFile::encodeName(epubPath).toStdString();
    std::string title, author;
    epub::InfoRequest request;
    // The request holds bare pointers, so path, title and author must stay alive until the module
    // has answered.
    request.path = path.c_str();
    // The limits are 4 MiB for one entry and 8 MiB for the whole book.
    request.maxEntryBytes = size_t(4) << 20;
    request.maxBookBytes = size_t(8) << 20;
    request.title = &title;
    request.author = &author;
    // Any answer but 1 counts as no names, even if a string was partly filled.
    if (entry(epub::kInfoModuleVersion, request) != 1)
        return {};
    // The order follows the fields of BookNames, author first; swapped values would still compile.
    return {QString::fromUtf8(author), QString::fromUtf8(title)};
}

QString AssistantMark(int status)
{
    // Each mark is padded to 11 characters, as "(User)" with five blanks, so the names after them
    // start at the same position. An unknown status gets no padding at all.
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
        // fileName keeps the extension for later lookups, while display is only text to show and
        // may start with a mark.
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
    // An assistant without its own picture shares the default one. That one may be missing as
    // well, hence the second check before returning.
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
