#pragma once
// The dictionary editor's word index and its two word lists, and the commands
// that shrink a dictionary to the index or clean redundant words out of it.
//
// The index (the editor model's m_WordIndex and m_IndexPosition) is a counted
// word list built from the shown entry, from a text file or e-book, or from
// the bailed list; the crawlers walk it. Beside it the editor keeps the
// nosearch list (words no web pass knows) and the bailed list, each with a
// ".wrd" file in the user's "Settings" folder.
//
// Widget-free: questions go through tw::ui, the progress window through a
// FetchProgress made by the model's makeProgress (no window without one).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QString>

class FetchProgress;

namespace dicted {

class DictionaryEditorModel;

class WordIndexer {
public:
    explicit WordIndexer(DictionaryEditorModel& model) : m(model) {}

    // The folder of "nosearch.wrd" and "bailed.wrd"; the user's "Settings"
    // folder when empty (tests point it elsewhere).
    QString m_SettingsFolder;
    // 1 once LoadWordLists ran (the lists are read at most once while the
    // editor is open).
    int m_ListsLoaded = 0;
    // Whether each list holds its file's words: the file was read whole (or
    // there is none). A list whose file was not read holds only the words
    // found since; its save reads the file again first, and leaves a file
    // that still cannot be read as it is.
    bool m_NoSearchRead = false;
    bool m_BailedRead = false;
    // 1 while a crawl or a batch command runs; new ones are refused meanwhile.
    int m_BatchRunning = 0;
    // How often a long pass refreshes its window, lets the window thread
    // answer and reads Stop: at this pace, not after every word (a round of
    // the event loop costs more than most words). Tests set 0: after each.
    std::chrono::milliseconds m_PumpInterval { 40 };
    // Modifier keys of the command being run (the dialog sets them).
    bool m_Shift = false;
    bool m_Ctrl = false;

    // The progress window of a long job: the model's makeProgress, or one that
    // shows nothing without it.
    std::unique_ptr<FetchProgress> OpenProgress();

    QString NoSearchPath() const;
    QString BailedPath() const;

    // ---- the index ----
    // "Grab Index from Entry": 1 when words were counted in.
    int GrabIndexFromEntry();
    void PreviousIndexWord();
    void NextIndexWord();
    // "Load Index": asks for a text file or e-book (Shift+Ctrl: reads bailed.wrd).
    void LoadIndex();
    // The part of "Load Index" after the file was chosen (append: keep the old
    // words). A book is read on a worker, the window answered meanwhile; a
    // file of up to kLoadHereBytes is read at once, with the same result.
    void LoadIndexFromText(const QString& path, bool append);
    static constexpr qint64 kLoadHereBytes = 64 * 1024;
    // The quotation of an entry text in the index prompts.
    static QString QuoteForPrompt(const QString& text);

    // ---- the word lists ----
    void LoadWordLists();
    // Writes the lists that hold words, each after the words of its file;
    // false with the reason when a file could not be written, or could not
    // be read to put the new words after its own (that file is kept as it
    // is, and its new words are not added).
    bool SaveWordLists(QString* error = nullptr);
    // Forgets the words no web pass knew: the list and its file; false with
    // the reason when the file could not be removed (the list is empty anyway).
    bool EmptyNoSearchList(QString* error);

    // ---- reduction and deep clean ----
    void RemoveSynonymsNotInIndex();
    int DeepCleanHeadWord(const std::string& word, bool compact);
    void DeepCleanThisEntry();
    void DeepCleanViaIndex();
    void DeepCleanAll();

private:
    void showIndexWord();
    int entryCount() const;

    DictionaryEditorModel& m;
};

} // namespace dicted
