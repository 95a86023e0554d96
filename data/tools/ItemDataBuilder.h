#pragma once
// Builds the shipped item dictionaries and the introduction project from the
// plain sources in data/item-dictionaries and data/introduction, through the
// program's own classes (CDictionary, ProjectModel), so that the files are
// exactly what the program itself saves, byte for byte on every build.
#include <string>
#include <utility>
#include <vector>

#include <QString>

class CDictionary;

namespace twdata {

// One item dictionary source: "head word: sub-entry, sub-entry, ..." a line,
// "#" comment lines and blank lines skipped; the first entry is the start
// entry. Words come out in the 8-bit (Windows-1252) form.
struct ItemDictionarySource {
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    const std::string& startEntry() const { return entries.front().first; }
};

// Reads a source (UTF-8 or Windows-1252). false, with the line, on a line
// without ":" or a character that Windows-1252 cannot hold.
bool parseItemDictionary(const std::string& bytes, ItemDictionarySource& out, std::string* error);
// The rules the editor relies on: head words in lower case and unique, no
// sub-entry starting with "<", no sub-entry twice in an entry (ignoring
// case), and an entry for every group the start entry lists.
bool checkItemDictionary(const ItemDictionarySource& src, std::string* error);
// The dictionary the "Add Entry" command would have made: one entry a head
// word, kind 102, value the head word's length, flags 0, in the first format.
void buildItemDictionary(const ItemDictionarySource& src, const QString& name, CDictionary& out);

struct IntroductionDocument {
    QString folder;   // title of a standard folder ("Manuscript", "Notes")
    QString title;
    QString file;     // UTF-8 text beside the manifest
};
// "folder | title | file" a line; "#" comments and blank lines skipped.
bool parseIntroductionManifest(const std::string& bytes, std::vector<IntroductionDocument>& out, std::string* error);
// Creates <projectsDir>/IntroductionV3 afresh with the project model and the
// documents of <sourceDir>/manifest.txt.
bool buildIntroductionProject(const QString& sourceDir, const QString& projectsDir, std::string* error);

} // namespace twdata
