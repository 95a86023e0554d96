#pragma once
// A thematic thesaurus built from the vocabulary of e-books, without the
// window: the books' word index, the expansion passes that keep only the
// thesaurus synonyms the books use, the deep clean-up, the import of a CSV
// table, and saving the result with its list of unknown words.
//
// Thread: the window thread. The long jobs call the host's pump between units
// of work (the dialog runs pending events there, so Stop can be pressed; tests
// pass nothing or a scripted stop) and poll m_StopRequested. The thesauri and
// the lexicon are only read, through cursor-free look-ups, so the main frame's
// language worker may read them at the same time.
#include <cstdint>
#include <functional>
#include <string>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "language/Dictionary.h"
#include "language/WordList.h"
#include "language/WordStore.h"
#include "thesaurus/FetchProgress.h"

class CPosLexicon;
class DeepDiveGraph;
struct CorpusProgress;

// What a long job reports; every member may be empty.
struct SynthesisHost {
    std::function<void(const QString&)> showStatus;   // the status line, shown at once
    std::function<void(int low, int high)> setRange;  // the progress bar
    std::function<void(int)> setPosition;
    std::function<void()> pump;                       // runs pending window events
};

class ThesaurusSynthesis {
public:
    ThesaurusSynthesis();

    // Consulted in turn; not owned. The main frame passes its main thesaurus for both.
    const CDictionary* m_pThesaurus = nullptr;
    const CDictionary* m_pSecondThesaurus = nullptr;
    const CPosLexicon* m_pLexicon = nullptr;

    CDictionary m_Dictionary;     // the thesaurus being built
    CWordBucket m_WordIndex;      // the books' words: text the word, value its group, flags its count
    CWordBucket m_InjectWords;    // the same for the optional inject text
    CWordBucket m_NextPassWords;  // words for the next pass: value the kind they were listed under
    CWordList m_UnknownWords;     // book words the thesaurus does not know, nor their base form
    int m_StopRequested = 0;
    int m_Depth = 2;              // 0..4 = 1..5 passes
    int m_SortMode = 0;           // CSV import: 0 as given, 1 A-Z, 2 by length
    int m_DictionaryMode = 0;     // CSV import: 0 normal .. 4 expand head words
    bool m_SaveUnknownWords = false;
    QString m_FirstEntry;
    QString m_Description;
    QString m_SearchText;
    QString m_Status;
    QString m_BookTitle;
    QString m_UnknownWordsPath;
    // Set when the dictionary gained or lost entries since it was last saved.
    bool m_Unsaved = false;

    SynthesisHost host;

    // --- the books -------------------------------------------------------------
    // Adds the vocabulary of a text file to the word index (inject = false: also
    // takes the book title, description and first entry from it) or to the inject
    // list. Words already held keep their first count. Returns the words added.
    int LoadBook(const QString& path, bool inject, CorpusProgress* progress = nullptr);
    // The same for text already in memory (8-bit); name is the file name shown.
    int AddBookText(std::string text, const QString& fileName, bool inject, CorpusProgress* progress = nullptr);

    // --- synthesis -------------------------------------------------------------
    // One pass over list: 1 when worked through, 0 when stopped.
    int ExpandWords(CWordBucket& list, bool collect, const QString& passName);
    // Resets the dictionary and runs the passes of m_Depth, then merges duplicates.
    // 1 finished, 0 stopped ("Aborted!", entries kept unmerged), -1 no word index.
    int Start();
    // Keeps each synonym in one word group of its head word, showing the slots
    // done in the progress window; its Stop ends the run after the current slot's
    // empty entries are removed. Returns the entries removed.
    int DeepCleanUp(FetchProgress& progress);

    // --- CSV import ------------------------------------------------------------
    // Imports the rows of a CSV table: 1 finished, 0 stopped, -1 the file could
    // not be read. With replace the dictionary is emptied first, once the file
    // has been read (a file that cannot be read changes nothing).
    int ImportCsv(const QString& path, bool replace = false);
    // The same over rows handed in by next (false at the end).
    int ImportCsvRows(const std::function<bool(QStringList&)>& next);
    // The words of the last import that the dictionary's 8-bit code page
    // cannot hold: left out (a head word with its row), each once.
    QStringList m_LeftOut;

    // --- saving ----------------------------------------------------------------
    // Writes the dictionary (start entry m_FirstEntry, description m_Description,
    // version "1.0") through the atomic save, and with m_SaveUnknownWords the
    // unknown-words file beside it. That file is replaced only when it is the
    // one this synthesis wrote there last, byte for byte: a list the writer
    // may have filled in is kept, and the new one goes under the next free
    // name ("<name>_unknown (2).csv.txt"; the status line says so). False with
    // the reason in *error when a file could not be written (an old file is
    // then kept whole).
    bool Save(const QString& path, QString* error);
    // The unknown-words text ("hut--" and the like removed from the list first).
    std::string FormatUnknownWords();
    static QString UnknownWordsPathFor(const QString& dictionaryPath);

    // --- looking at the result -------------------------------------------------
    // Puts a word's entries into a graph (the back node and the layout are the window's).
    void ShowEntryGraph(const std::string& word, DeepDiveGraph& graph);

    // Empties the dictionary being built (its entries, pictures, file name and
    // loaded flag; the format stays).
    void ClearDictionary();
    // Empties everything the dialog built (what closing it does).
    void ReleaseAll();

private:
    bool IsListWrittenHere(const QString& listPath) const;
    static QString FreeListPath(const QString& listPath);
    // The unknown-words list this synthesis wrote last, and a hash of its bytes.
    QString m_ListWrittenPath;
    QString m_ListWrittenFor;   // the name beside the dictionary it stands in for
    QByteArray m_ListWrittenHash;

    const DictionaryEntry* FindInThesauri(const std::string& word, WordCursor& cursor, const CDictionary** in) const;
    void Status(const QString& text);
    void Pump() const;
};

// The word-group kind of a CSV tag ("(VB)", "(noun)", ...), or -1 when it names none.
int CsvTagKind(const QString& tag);
