#pragma once
// What the sheet, board and story documents need of the main frame: the
// project item of a file, renaming it, its colour tag, the tab title, and the
// language look-ups a sheet's context menu hands words to. The application
// installs these at start-up; tests fake them; an empty member means the
// service is not available. Window thread only.
#include <functional>
#include <memory>
#include <string>

#include <QString>

class QObject;
class GridWebFetcher;

struct SheetHost {
    // The project item of a document path: its title, and the value stored
    // before its colour tag, its colour tag and its kind; "" and the values
    // untouched for a path no item has.
    std::function<QString(const QString& path, int& marker, int& colorTag, int& kind)> getItemInfo;
    std::function<void(const QString& path, const QString& title)> renameProjectItem;
    std::function<void(const QString& path, int first, int colorTag)> setItemColorTag;
    // The colour-tag palette entry shown for a tag above 0.
    std::function<uint32_t(int colorTag)> tagColor;
    // The tab title of the document a view shows (the short title rule applied by the caller).
    std::function<void(QObject* view, const QString& title)> setDocumentTitle;
    // Closes the tab of a view as its tab's x does (its document is asked first).
    std::function<void(QObject* view)> closeView;
    // A document being restored: the main file of its recovery copy, read in
    // place of its own file, given once; "" for an ordinary open.
    std::function<QString(const QString& path)> takeRecoveredSource;

    // "Search in Assistant", "Search in Thesaurus" and "Assistant's Suggestions".
    std::function<void(const QString& text)> thesaurusLookup;
    std::function<void(const QString& word)> deepDiveDialog;
    std::function<void(const QString& word)> deepDiveSynonyms;
    // The first part-of-speech tag of a word (Windows-1252 bytes); 0 when the
    // lexicon does not know it.
    std::function<int(const std::string& word)> lexiconTopTag;
    // A web look-up worker for the synonym crawl; when empty the crawl uses
    // the program's look-up worker without a lexicon.
    std::function<std::unique_ptr<GridWebFetcher>()> webFetcher;
};

SheetHost& sheetHost();
