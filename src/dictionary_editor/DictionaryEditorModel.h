#pragma once
// The dictionary editor without its window: the edited dictionary, the shown
// head word and its entry list, the selection, the modified flag, the state of
// the dialog's controls and the word graph's content, and every command as a
// method. The dialog (ThesaurusDlg) copies its fields in before a command and
// shows the model afterwards; questions and messages go through tw::ui.
//
// Narrow texts are the program's 8-bit code page (tw::cp). Runs on the window
// thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "dictionary_editor/DictCleanup.h"
#include "dictionary_editor/DictionaryEditorIds.h"
#include "dictionary_editor/DictionaryState.h"
#include "dictionary_editor/EditorGraph.h"
#include "language/Dictionary.h"
#include "language/WordList.h"
#include "platform/Settings.h"

class CPosLexicon;
class FetchProgress;
class QWidget;

namespace dicted {

// Kind codes in combo order and their texts.
struct KindInfo {
    int code;
    const char* listLabel;
    const char* mainThesaurusText;
    const char* colourText;
};
const std::vector<KindInfo>& kindTable();
// The list label of a kind (" (Noun)"), "" for a code not in the table.
QString kindListLabel(int code);
// The colour group of a part-of-speech tag: 16..18 -> 16, 21..24 and 28 -> 21,
// 29..31 and 46 -> 29, 37..42 -> 37, any other tag itself.
int tagColourGroup(int tag);
// The colour of hue (degrees), saturation and value (0..1), each channel 0..255.
void HsvToRgb(double hue, double saturation, double value, int& red, int& green, int& blue);
// The colour of close step i (0..13) as 0x00BBGGRR: hue 44 + 22 i, saturation 61/255, value 1.
uint32_t closeStepColour(int step);

// An entry that one command shows or picks and a later command changes, kept
// by what names it rather than by its address: any command in between (Find
// Dups, Clean Up, Merge, Remove, a crawl) may move, replace or free entries.
// Resolve finds the entry again, or nothing when no entry of that head word has
// the kept text and kind any more.
struct EntryKey {
    int slot = -1;          // the length bucket; -1: no entry
    uint32_t hash = 0;      // the head word's
    int ordinal = 0;        // place among the head word's entries when kept
    std::string text;       // the entry's own text (a link's too) when kept
    int kind = 0;           // tags[0] when kept

    bool IsSet() const { return slot >= 0; }
    static EntryKey Of(const DictionaryEntry& entry, int slot, int ordinal);
    // The entry's index in its bucket, -1 when it is gone. The entry at the kept
    // place wins among equal ones.
    int IndexIn(const CWordStore& store) const;
    // The entry itself, good until the store next changes; null when it is gone.
    DictionaryEntry* Resolve(const CWordStore& store) const;
};

// A dictionary file the editor offers to open: its name, the path that name
// reads from, and whether that is the shipped copy.
struct OfferedDictionary {
    QString name;
    QString path;
    bool shipped = false;
    friend bool operator==(const OfferedDictionary&, const OfferedDictionary&) = default;
};

// The dictionaries of the user's and the shipped "Dictionaries" folders with
// one of the extensions ("dic;dcc"), sorted by name; a name that both folders
// hold (ignoring case) is offered once, as the user's copy.
std::vector<OfferedDictionary> OfferedDictionaries(const QString& extensions);

// What "Load", "Merge" and "Remove" ask the user to choose from.
struct DictionaryChoice {
    QString caption;                          // the window's title
    std::vector<OfferedDictionary> offered;
    QString folder;                           // where browsing for another file starts
    QString filter;                           // the file dialog's filter for it
};

class DictionaryEditorModel {
public:
    DictionaryEditorModel();
    ~DictionaryEditorModel();
    DictionaryEditorModel(const DictionaryEditorModel&) = delete;
    DictionaryEditorModel& operator=(const DictionaryEditorModel&) = delete;

    // ---- the dialog's fields (what its controls show) ----
    QString m_SearchText;
    QStringList m_ListLines;            // list 1018
    QString m_EntryText;
    int m_KindIndex = -1;
    QString m_Status;
    CDictionary* m_Dictionary = nullptr;
    std::vector<int> m_KindCodes;
    QStringList m_KindTexts;           // combo 1023, in the order of m_KindCodes
    uint32_t m_HeadHash = 0;
    QStringList m_EntryTexts;
    std::string m_HeadWord;
    std::vector<int> m_EntryKinds;
    std::vector<EntryKey> m_EntryKeys;  // the stored entry behind each listed line
    int m_MainThesaurusMode = 1;
    int m_TraitMode = 0;
    int m_LexiconMode = 0;
    const CPosLexicon* m_Lexicon = nullptr;
    int m_Modified = 0;
    // Set once a close has emptied the editor's dictionary: from then on
    // nothing writes a dictionary (a save would write the emptied one).
    bool m_ClosedEmpty = false;
    EditorGraph m_Graph;
    CDictionary m_OwnDictionary;
    CDictionary* m_MainThesaurus = nullptr;
    CDictionary* m_UserThesaurus = nullptr;
    uint32_t m_KindColor = 0xC0C0C0;    // the kind swatch
    QString m_OpenFile;
    int m_CopyMode = 0;
    int m_FileLocked = 0;
    int m_FoundEntryMode = 0;
    EntryKey m_FoundEntry;
    int m_SelectedEntry = -1;
    int m_RecursiveIndex = 0;
    CWordList m_WordIndex;
    int m_IndexPosition = 0;
    CWordList m_BailedWords, m_NoSearchWords;
    int m_ForceSearch = 0;
    int m_ForceSearchNonMulti = 0;
    int m_FetchPause = 2000;
    // Look-up settings (section "Settings"), read at construction through
    // m_SettingsShown, which stores back only what the writer changes.
    tw::SettingsForm m_SettingsShown;
    int m_LookupP1 = 1, m_LookupP2 = 1, m_LookupP3 = 1, m_LookupP4 = 1, m_LookupAn = 1, m_LookupMainTH = 1;
    int m_LookupP5 = 1, m_LookupP6 = 1, m_LookupP7 = 1, m_LookupSkipCapitals = 1;
    int m_LookupStrict = 0, m_LookupIgnoreHyph = 0, m_LookVerifyLex = 0, m_LookupMaxFetch = 35;
    int m_CleanUpAdvised = 0;
    QString m_FileName;
    // The file the dictionary was read from or last written to, which "Save"
    // writes (a shipped dictionary's is its copy in the user's folder); empty
    // until there is one.
    QString m_FilePath;
    // Whether m_FilePath holds this dictionary: the file it was read from or
    // written to. A shipped dictionary's user copy that is there already is
    // another file of the writer's, which a save replaces only when asked.
    bool m_FileIsOwn = false;
    QString m_StartEntry;
    QString m_Description;
    QString m_NewHeadWord;
    QString m_Version;
    // Whether the dictionary open was read from the program's own folder:
    // its file name, start word, description and version are the program's.
    bool m_ReadFromShipped = false;
    // The file name, start word, description and version as the dictionary
    // was last read or written with them (as the editor opened, without one):
    // typed words that differ are unsaved too.
    QStringList m_StoredFields;
    void KeepFieldsAsStored();
    bool FieldsChanged() const;
    int m_AddDate = 1;
    // The names of the files written into the user's "Dictionaries" folder
    // while the editor was open (each once): whoever keeps a copy of one of
    // them reads it again afterwards.
    QStringList m_WrittenFiles;

    // ---- state of the controls ----
    QString m_Caption = QStringLiteral("Dictionary Editor");
    QString m_CopyCaption = QStringLiteral("Copy");
    bool m_ToolsStripShown = true;
    // A control absent from these maps is enabled and shown.
    std::map<int, bool> m_Enabled;
    std::map<int, bool> m_Shown;
    bool isEnabled(int id) const;
    bool isShown(int id) const;
    void enable(int id, bool on) { m_Enabled[id] = on; }
    void show(int id, bool on) { m_Shown[id] = on; }

    // The window questions are asked over (may be null).
    QWidget* m_ParentWindow = nullptr;
    // Whether Ctrl is held while a command runs (the second variant); reads the
    // keyboard by default.
    std::function<bool()> ctrlHeld;
    // Chooses the file "Load", "Merge" or "Remove" reads (the window offers the
    // dictionaries of both folders and a way to browse for any other file); ""
    // when cancelled. Without it the file dialog opens in the user's folder.
    std::function<QString(const DictionaryChoice&)> chooseDictionaryFile;
    // Makes the progress window of "Clean Up", shown over the editor while it
    // lives; without it the clean-up runs without a window.
    std::function<std::unique_ptr<FetchProgress>()> makeProgress;

    // ---- undo ----
    // The one way a command takes the editor's undo step: it opens a step
    // before it changes the dictionary, and the step closes when the command
    // ends (or the step goes out of scope). The step is kept only when the
    // dictionary changed (its entries, its pictures or its start entry); a
    // command that changed nothing leaves the step before it, and the
    // modified flag as it was. A step opened while another is open (a
    // look-up inside a crawl, a store asked for before a command) becomes
    // part of that one; Undo and Redo wait until it closes. Undo takes back
    // the latest step, Redo brings it again; a new step ends what Redo had.
    class UndoStep {
    public:
        UndoStep(DictionaryEditorModel& model, const QString& what);
        ~UndoStep() { Close(); }
        UndoStep(const UndoStep&) = delete;
        UndoStep& operator=(const UndoStep&) = delete;
        // Ends the step now.
        void Close();

    private:
        DictionaryEditorModel* m_model = nullptr;
        QString m_what;
        DictionaryState m_before;
        const CDictionary* m_dictionary = nullptr;
        unsigned m_generation = 0;
        int m_modifiedBefore = 0;
        unsigned m_savesBefore = 0;
        std::string m_word;
        EntryKey m_found;
    };
    bool CanUndo() const;
    bool CanRedo() const;
    // What Undo and Redo would take back or bring again ("Delete Head Word"),
    // "" when nothing.
    QString UndoName() const;
    QString RedoName() const;
    // Takes back the latest step (what the writer typed into the entry box
    // is asked about first), and shows the head word it was taken on.
    void Undo();
    void Redo();
    // Forgets every step: the editor holds another dictionary now.
    void DiscardUndo();
    // Raised whenever the entry box is given another entry to show (another
    // head word, entry or found entry): the window then starts the box's own
    // undo afresh. Any other change of m_EntryText by a command is an edit
    // of the box, which the box's own undo takes back.
    unsigned m_EntryShown = 0;

    // ---- set-up and display ----
    // The data part of opening the dialog (after the opener set its members).
    void OnInitDialog();
    void OnSearch();
    int ShowEntries(const std::string& word, int selectFirstEmpty, int unused = 0);
    // Another line of the entry list, chosen by the writer: what was typed into
    // the entry box is stored or dropped first (see LeaveEntry).
    void OnSelectEntry(int index);
    void OnSelectKind();
    int ShowTagPalette();
    int ShowMessageGraph(const QString& title, const QString& text, const QString& second);
    // "Number of entries %d" or "Number of entries %d, images %d".
    QString EntryCountText() const;
    // Whether a dictionary is being edited; without one the user is told to
    // load or create one (for commands that would otherwise do nothing unseen).
    bool DictionaryReady();

    // ---- entry editing ----
    void OnAddHeadWord();
    void OnAddEntry();
    void OnDeleteEntry();
    void OnUpdateEntry();
    // Whether the entry box holds text (or a kind) that differs from what is
    // stored for the entry it shows: what "Update Entry" has not stored yet.
    bool EntryUnsaved() const;
    // Before a command empties or refills the entry box: with an unsaved entry
    // the writer is asked to store it ("Update Entry"), drop it or keep
    // editing (the default). true when the command may go on.
    bool LeaveEntry();
    void OnMarkUncountable();
    void OnSelfReference();
    void MergeIntoEntry(const std::string& headWord, const std::string& words, int kind, int split);
    void MergeIntoEntryQuiet(const std::string& headWord, const std::string& words, int kind, int split);
    // The editor's clean-up of a typed entry text (line breaks to commas, double
    // blanks, trailing commas).
    static QString NormaliseEntryText(QString text);

    // ---- files ----
    void LoadDictionaryFile(const QString& fileName);
    void OnLoad();
    void OnCreateNew();
    // 1 saved (or nothing to save), 0 not saved (reported to the user).
    int SaveDictionary();
    // The file a save of the dictionary writes: its own file (m_FilePath), or
    // a name typed into the File Name box beside it. Any other file already
    // there is written over only when the writer says so (the default keeps
    // it); without mayAsk it is left alone. "" when nothing may be written,
    // with the reason in *refusal (empty when the writer declined).
    QString SaveTarget(bool mayAsk, QString* refusal);
    // After the dictionary was read from or written to path: that file is its
    // own from now on, and the File Name box shows its name.
    void SetOwnFile(const QString& path);
    void OnSave();
    void OnSaveAs();
    // true when the editor may end (the dictionary emptied); false keeps it open.
    // Once the save-changes question is settled, openProgress (when given) shows
    // the progress window the fourteen emptying steps report to; the caller
    // takes it down afterwards.
    bool OnCloseButton(const std::function<FetchProgress*()>& openProgress = {});

    // ---- head-word and navigation commands ----
    void OnGraphClick(const QString& word);
    void OnGoToStartEntry();
    void OnUnlockStartEntry();
    void OnGoToRoot();
    void OnDeleteHeadWord();
    void OnCopyHeadWord();
    void OnDeleteChildren();
    void OnAddSynonyms();

    // ---- strips, "Find Biggest", "Add Date" ----
    void OnToolsMenu(int code);
    void OnFindBiggest();
    void OnAddDate();

    // ---- merge, subtract, clean-ups, pictures, transforms ----
    void OnMerge();
    void OnRemoveDictionary();
    void OnFindDups();
    void OnCleanUp();
    void OnCountVocabulary();
    void OnAddImage();
    // A picture file dropped on the dialog (the first file of the drop).
    void OnDropFiles(const QString& path);
    // 1 when the file gave a picture, added to m_HeadWord.
    int AddImageFile(const QString& path);
    void OnAllImages();
    void MakeEntryLowerCase();
    void MakeEntryPastForms();
    void MakeEntryIngForms();
    void MakeEntryBaseForms();
    void ShuffleEntryWords();
    void SortEntryWords();

    // The entries of a head word in store order (links not followed).
    std::vector<DictionaryEntry*> EntriesOf(const std::string& word) const;
    // The user's "Dictionaries" folder path of a file name; "" for a name that
    // is not a single file name (a separator or "..").
    static QString UserDictionaryPath(const QString& fileName);
    // The status after a save: "Dictionary saved: " + the file's name and the
    // folder it was written to.
    static QString SavedStatusText(const QString& path);
    // After every write of a dictionary file: the item lists' shared copy of it
    // reads it again, and a file of the user's folder joins m_WrittenFiles.
    void FileWritten(const QString& path);
    static bool ctrlDown();

private:
    // A kept step: what the dictionary held on the other side of it, with
    // whether that was what its file holds, and the head word shown there.
    struct UndoRecord {
        QString what;
        DictionaryState state;
        int otherModified = 0;
        unsigned otherSaves = 0;
        std::string word;
        EntryKey found;
    };
    std::vector<std::unique_ptr<UndoRecord>> m_undoSteps, m_redoSteps;
    const UndoStep* m_openStep = nullptr;
    // Raised by every write of the dictionary to a file and by every other
    // dictionary the editor takes up (so that no step of the one before applies).
    unsigned m_Saves = 0;
    unsigned m_DictionaryGeneration = 0;
    // The head word the entry list shows (also one without entries); "" when
    // the list shows none.
    std::string m_ShownWord;
    void keepStep(std::unique_ptr<UndoRecord> record);
    void exchangeStep(std::vector<std::unique_ptr<UndoRecord>>& from, std::vector<std::unique_ptr<UndoRecord>>& to,
                      const QString& done);
    // The entry list of a head word: the entries shown (links followed) and the stored entry behind each.
    struct ListedEntry {
        const DictionaryEntry* shown;
        EntryKey key;
    };
    int listEntries(const std::string& word, const std::vector<ListedEntry>& entries, uint32_t rootFlags,
                    uint32_t hash, int selectFirstEmpty);
    // Opens an entry without its head word (what "Find Biggest" found).
    void openFoundEntry(const EntryKey& key, const DictionaryEntry& entry);
    // Whether a picture can go to the shown head word, asking to add a new one.
    bool pictureHeadWordReady();
    void refreshAfterLoad();
    void clearShownEntries();
    // No head word and no entry shown: the list, the entry box and the graph empty.
    void showNoEntries();
    // The stored entry behind the selected line or the entry "Find Biggest"
    // opened, looked up again; null (told, and the head word shown again) when a
    // command since removed or changed it.
    DictionaryEntry* selectedEntry();
    DictionaryEntry* foundEntry();
    void applyModeControls(bool lexicon);
    void setEntryCommandsEnabled(bool on);
    void setKindFromLexicon();
    void setStartEntryIfFirst();
    void lockStartEntryUnlessEmpty() { enable(kStartEntryEdit, m_StartEntry.isEmpty()); }
    // Before the edited dictionary is left (Load, Create New, Close): the
    // unsaved entry, then the unsaved dictionary. false: the command stops.
    bool askSaveChanges();
    void selectEntry(int index);
    // The text of the entry as stored, in the form the entry box shows it, and its kind.
    QString storedEntryText() const;
    int storedEntryKind() const;
    // Stores the entry box ("Update Entry"); false when nothing was stored.
    bool updateEntry();
    // The path chooseDictionaryFile (or the file dialog) gives; "" when cancelled.
    QString chooseDictionary(const QString& caption, const QString& extensions, const QString& filter);
    // Reads a dictionary file; false (the user told why) leaves `into` as it was.
    bool readDictionaryFile(CDictionary& into, const QString& path);
    int writeDictionary(const QString& path);
    // Where the dictionary read from path is saved: path itself, or the user's
    // copy of a shipped file.
    static QString ownPathOf(const QString& path);
    void mergeIntoEntry(const std::string& headWord, const std::string& words, int kind, int split, bool quiet);
};

} // namespace dicted
