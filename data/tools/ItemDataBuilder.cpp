#include "ItemDataBuilder.h"

#include <set>

#include <QDir>
#include <QFileInfo>

#include "language/Dictionary.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/SafePath.h"
#include "project/ProjectModel.h"

namespace twdata {

namespace {

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = text.find('\n', pos);
        out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return out;
}

bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

int countWords(const QString& text)
{
    int n = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool letter = !c.isSpace();
        if (letter && !inWord)
            ++n;
        inWord = letter;
    }
    return n;
}

} // namespace

bool parseItemDictionary(const std::string& bytes, ItemDictionarySource& out, std::string* error)
{
    out.entries.clear();
    const QString text = tw::cp::decodeText(bytes);
    int number = 0;
    for (const std::string& raw : lines(text.toStdString())) {
        ++number;
        const QString line = QString::fromStdString(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        bool lossless = true;
        const std::string narrow = tw::cp::toCp1252(line, &lossless);
        if (!lossless)
            return fail(error, "line " + std::to_string(number) + ": a character outside Windows-1252");
        const size_t colon = narrow.find(':');
        if (colon == std::string::npos)
            return fail(error, "line " + std::to_string(number) + ": no \":\" after the head word");
        std::pair<std::string, std::vector<std::string>> entry;
        entry.first = trim(narrow.substr(0, colon));
        if (entry.first.empty())
            return fail(error, "line " + std::to_string(number) + ": no head word");
        std::string rest = narrow.substr(colon + 1);
        size_t pos = 0;
        for (;;) {
            const size_t comma = rest.find(',', pos);
            const std::string word = trim(rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            if (!word.empty())
                entry.second.push_back(word);
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        out.entries.push_back(std::move(entry));
    }
    if (out.entries.empty())
        return fail(error, "no entries");
    return true;
}

bool checkItemDictionary(const ItemDictionarySource& src, std::string* error)
{
    std::set<std::string> heads;
    for (const auto& [head, words] : src.entries) {
        if (tw::cp::lower8(head) != head)
            return fail(error, "head word not in lower case: " + head);
        if (!heads.insert(head).second)
            return fail(error, "head word twice: " + head);
        if (words.empty())
            return fail(error, "no sub-entries under " + head);
        std::set<std::string> seen;
        for (const std::string& w : words) {
            if (w[0] == '<')
                return fail(error, "sub-entry starting with \"<\" under " + head + ": " + w);
            if (!seen.insert(tw::cp::lower8(w)).second)
                return fail(error, "sub-entry twice under " + head + ": " + w);
        }
    }
    for (const std::string& group : src.entries.front().second)
        if (!heads.count(group))
            return fail(error, "group without an entry: " + group);
    return true;
}

void buildItemDictionary(const ItemDictionarySource& src, const QString& name, CDictionary& out)
{
    out.wordStore.RemoveAll();
    out.images.RemoveAll();
    out.secondFormat = 0;
    out.name = name;
    out.version = QStringLiteral("1.0");
    out.description = tw::cp::fromCp1252(src.startEntry());
    for (const auto& [head, words] : src.entries) {
        std::string text;
        for (const std::string& w : words)
            text += (text.empty() ? "" : ", ") + w;
        out.wordStore.AddEntry(head, text, int32_t(head.size()), 0, kKindDisplayFirst);
    }
}

bool parseIntroductionManifest(const std::string& bytes, std::vector<IntroductionDocument>& out, std::string* error)
{
    out.clear();
    int number = 0;
    for (const std::string& raw : lines(bytes)) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u'|');
        if (parts.size() != 3)
            return fail(error, "manifest line " + std::to_string(number) + ": not \"folder | title | file\"");
        IntroductionDocument doc{parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()};
        if (doc.folder.isEmpty() || doc.title.isEmpty() || !tw::paths::isSafeComponent(doc.file))
            return fail(error, "manifest line " + std::to_string(number) + ": empty field or unusable file name");
        out.push_back(std::move(doc));
    }
    if (out.empty() || out.front().folder != QStringLiteral("Manuscript"))
        return fail(error, "the manifest must start with a Manuscript document");
    return true;
}

bool buildIntroductionProject(const QString& sourceDir, const QString& projectsDir, std::string* error)
{
    std::string manifestBytes;
    if (!tw::readWholeFile(sourceDir + QStringLiteral("/manifest.txt"), manifestBytes))
        return fail(error, "manifest.txt could not be read");
    std::vector<IntroductionDocument> docs;
    if (!parseIntroductionManifest(manifestBytes, docs, error))
        return false;

    const QString name = QStringLiteral("IntroductionV3");
    QDir old(projectsDir + u'/' + name);
    if (old.exists() && !old.removeRecursively())
        return fail(error, "the old introduction project could not be removed");
    QDir().mkpath(projectsDir);
    ProjectModel model;
    if (!model.CreateProject(projectsDir, name + QStringLiteral(".korrin")))
        return fail(error, "the project could not be created");
    const QString first = model.m_FirstDocumentPath;
    for (size_t i = 0; i < docs.size(); ++i) {
        const IntroductionDocument& doc = docs[i];
        QString path = first;
        if (i > 0) {
            int folderId = 0;
            for (int k = 0; k < model.m_Items.GetSize(); ++k) {
                const ProjectItem* it = model.m_Items.GetAt(k);
                if (it->isFolder && it->title == doc.folder) {
                    folderId = it->id;
                    break;
                }
            }
            if (!folderId)
                return fail(error, "no folder titled " + doc.folder.toStdString());
            path = model.CreateNewItem(folderId);
            if (path.isEmpty())
                return fail(error, "no document could be made in " + doc.folder.toStdString());
        }
        std::string text;
        if (!tw::readWholeFile(sourceDir + u'/' + doc.file, text) || !tw::cp::isValidUtf8(text))
            return fail(error, doc.file.toStdString() + " could not be read as UTF-8");
        if (!tw::saveFileAtomic(path, text))
            return fail(error, "could not write " + path.toStdString());
        model.RenameItem(path, doc.title);
        model.SetItemWordCount(path, countWords(QString::fromUtf8(text)));
    }
    model.SetLastDocument(first);
    if (!model.Save())
        return fail(error, "the project file could not be saved");
    return true;
}

} // namespace twdata
