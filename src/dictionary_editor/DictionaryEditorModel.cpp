/*
 * Carries out the dictionary editor's commands on the word store and keeps the state its window
 * shows: texts, list lines, graph nodes, enabled and shown controls. A search runs through
 * ShowEntries into listEntries, which rebuilds list and graph and keeps an EntryKey for each line;
 * later commands resolve that key afresh, since the store may have changed. Commands that would
 * replace the entry box go through LeaveEntry first, and edits of entries open an UndoStep.
 * SetOwnFile, KeepFieldsAsStored and m_Modified together decide where a save goes and when unsaved
 * changes are asked about.
 */
#include "dictionary_editor/DictionaryEditorModel.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "core/UserDiffData.h"
#include "dictionary_editor/VersionStamp.h"
#include "items/SharedItemDictionaries.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "thesaurus/FetchProgress.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/StorableWords.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"

namespace dicted {

namespace {

// The CUserDiffData objects here are built from this pair, so the two strings decide in which
// folders dictionaries are found, offered and saved.
const QString kProduct = QStringLiteral("Tamblewick");
const QString kSubfolder = QStringLiteral("Dictionaries");

// The store holds Windows-1252 bytes and the boxes hold QString; n8 and w cross between them. A
// character outside that code page cannot make the trip, so commands ask tw::wordsCanBeStored
// about typed words before they store them.
std::string n8(const QString& s) { return tw::cp::toCp1252(s); }
QString w(const std::string& s) { return tw::cp::fromCp1252(s); }
std::string lower(const std::string& s) { return tw::cp::lower8(s); }

// Trims the end only; leading blanks stay as typed.
QString trimEnd(QString s)
{
    int n = int(s.size());
    while (n > 0 && s[n - 1].isSpace())
        --n;
    s.truncate(n);
    return s;
}

std::string trim8(const std::string& s)
{
    // The casts matter: std::isspace is undefined for negative values, and a byte such as 0xE9 is
    // negative where char is signed. For a string of blanks b runs up to e and the result is
    // empty.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

int ask(QWidget* parent, const QString& text, unsigned type)
{
    return tw::ui::messageBox(parent, text, QString(), type);
}

QString tagText(int tag)
{
    // The comma goes because tagsOfText splits the entry box at commas: a description holding one
    // would come back as two pieces, neither of them the tag.
    return w(GetPosTagDescription(tag)).remove(u',');
}

// The lexicon tags the entry box names (one description a line or comma
// separated), up to five; returns how many.
int tagsOfText(QString text, uint8_t tags[5])
{
    // Line breaks become commas, so a box with one description a line and one with commas are read
    // the same way.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(","));
    CWordList pieces;
    pieces.AddOrCountCommaSeparated(n8(text));
    std::fill(tags, tags + 5, uint8_t(0));
    // stored moves on only for a description with a known id, so the tags found stand at the front
    // without gaps and the remaining places keep the 0 they were filled with. Just the first five
    // pieces are looked at.
    int stored = 0;
    for (int i = 0; i < pieces.GetSize() && i < 5; ++i) {
        const int id = GetPosTagIdByDescription(pieces.GetWord(i));
        if (id > 0)
            tags[stored++] = uint8_t(id);
    }
    return stored;
}

// The words "Update Entry" stores for what the entry box holds.
std::string entryWordsOf(const QString& typed)
{
    // EntryUnsaved compares by this same function, so what counts as a change is what "Update
    // Entry" would store. The list is walked from its end below, because RemoveAt moves the later
    // words down and a forward walk would pass one over: "big, US, large" keeps big and large.
    CWordList words;
    words.AddOrCountCommaSeparatedNoCase(n8(DictionaryEditorModel::NormaliseEntryText(typed)));
    // The country abbreviations the web look-ups bring go as words of their
    // own only: "USB" and "us" stay.
    for (int i = words.GetSize() - 1; i >= 0; --i)
        if (words.GetWord(i) == "US" || words.GetWord(i) == "UK" || words.GetWord(i).empty())
            words.RemoveAt(i);
    return words.JoinComma();
}

const QString kNoStartEntry =
    QStringLiteral("You need to create Start Entry.\r\nThat is the entry point of the dictionary.");

} // namespace

// ---- tables and colours -------------------------------------------------------------------

const std::vector<KindInfo>& kindTable()
{
    // The order is the order of the kind combo, since OnInitDialog copies the codes row by row.
    // Row 0 is also the fallback of kindAt and setKindFromLexicon, so moving another kind to the
    // top changes what an unknown kind becomes.
    static const std::vector<KindInfo> table = {
        {102, " (F)", "(Display First)", "Multi Color"},
        {21, " (Noun)", "Noun", "Blue (Noun)"},
        {37, " (Verb)", "Verb", "Red (Verb)"},
        {16, " (Adj)", "Adjective", "Orange (Adjective)"},
        {29, " (Adv)", "Adverb", "Purple (Adverb)"},
        {100, " (Syn)", "Gen. Synonym", "Cold (General Syn)"},
        {101, " (Ant)", "Antonym", "Warm (Antonym)"},
        {103, " (Note)", "Notes", "Gray (Note)"},
        {0, " (Other)", "Other", "Yellow (Other)"},
        {104, " (Image)", "Image", "Image"},
    };
    return table;
}

QString kindListLabel(int code)
{
    // A code that is not in the table gives an empty label, so the list line then shows its number
    // and text without a kind.
    for (const KindInfo& k : kindTable())
        if (k.code == code)
            return QString::fromLatin1(k.listLabel);
    return {};
}

int tagColourGroup(int tag)
{
    // Related tags fold into one representative so that they share a colour: 23 and 28 become 21,
    // 46 becomes 29. A tag outside these ranges is returned as it is, as 49 is.
    if (tag >= 16 && tag <= 18)
        return 16;
    if ((tag >= 21 && tag <= 24) || tag == 28)
        return 21;
    if ((tag >= 29 && tag <= 31) || tag == 46)
        return 29;
    if (tag >= 37 && tag <= 42)
        return 37;
    return tag;
}

void HsvToRgb(double hue, double saturation, double value, int& red, int& green, int& blue)
{
    // The hue is in degrees, saturation and value run from 0 to 1, and the results from 0 to 255.
    // A hue of -1 or a saturation of 0 means a gray of the given value.
    double r = 0, g = 0, b = 0;
    if (hue == -1 || saturation == 0) {
        r = g = b = value;
    } else {
        // 360 degrees is the same hue as 0. Without this step i would be 6, which no case handles,
        // and the colour would come out black.
        if (hue == 360)
            hue = 0;
        int i = int(std::floor(hue / 60));
        if (i < 0)
            i = 0;
        // i is the sixth of the colour circle and f the place within it from 0 up to 1. Hue 66
        // gives i = 1 and f = 0.1.
        const double f = hue / 60 - i;
        const double p = value * (1 - saturation);
        const double q = value * (1 - saturation * f);
        const double t = value * (1 - saturation * (1 - f));
        // In each sixth one channel holds the full value, one the lowest (p), and the third rises
        // (t) or falls (q) with f. A hue beyond the circle reaches the default and leaves all
        // three at 0.
        switch (i) {
        case 0: r = value; g = t; b = p; break;
        case 1: r = q; g = value; b = p; break;
        case 2: r = p; g = value; b = t; break;
        case 3: r = p; g = q; b = value; break;
        case 4: r = t; g = p; b = value; break;
        case 5: r = value; g = p; b = q; break;
        default: break;
        }
    }
    // Adding a half before floor rounds to the nearest whole number: 248.9 becomes 249.
    red = int(std::floor(r * 255 + 0.5));
    green = int(std::floor(g * 255 + 0.5));
    blue = int(std::floor(b * 255 + 0.5));
}

uint32_t closeStepColour(int step)
{
    int r = 0, g = 0, b = 0;
    // Steps 0 to 13 give the hues 44 to 330, so they stay within the circle. Step 1 is hue 66,
    // which comes out as red 249, green 255, blue 194.
    HsvToRgb(44 + 22 * step, 61.0 / 255.0, 1.0, r, g, b);
    // Red sits in the lowest byte and blue in the third, so step 1 packs to 0xC2FFF9.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// ---- entry keys ---------------------------------------------------------------------------

EntryKey EntryKey::Of(const DictionaryEntry& entry, int slot, int ordinal)
{
    // The key copies text and kind instead of holding a pointer, so it can outlive changes to the
    // store. The ordinal is the entry's place among the entries of its bucket with the same hash,
    // counted from 0.
    return {slot, entry.hash, ordinal, entry.GetText(), entry.tags[0]};
}

int EntryKey::IndexIn(const CWordStore& store) const
{
    // Only slots 2 to 15 are buckets; a key with any other slot finds nothing.
    if (slot < 2 || slot > 15)
        return -1;
    const CWordBucket* bucket = store.GetBucket(slot);
    // Entries with the same hash lie next to each other in a bucket, so the search starts at the
    // first of them and ends where the hash changes.
    const int first = bucket->LowerIndexOf(hash);
    if (first < 0)
        return -1;
    int found = -1;
    for (int i = first; i < bucket->GetSize() && bucket->GetAt(i)->hash == hash; ++i) {
        const DictionaryEntry* e = bucket->GetAt(i);
        // Kind and text must both still match. An entry that was edited since the key was made is
        // therefore not found, rather than taken for the one that was listed.
        if (e->tags[0] != kind || !e->EqualsPlainText(text))
            continue;
        // Between entries with the same text and kind the ordinal decides, so that the second of
        // two twins resolves to the second.
        if (i - first == ordinal)
            return i;
        // The first match is kept for the case that the ordinal has shifted: an entry listed at
        // ordinal 2 stands at 1 once one in front of it is deleted, and is still found.
        if (found < 0)
            found = i;
    }
    return found;
}

DictionaryEntry* EntryKey::Resolve(const CWordStore& store) const
{
    // The entry stays the store's own. Callers resolve again for each command instead of keeping
    // the pointer, because a removal in between would leave it dangling.
    const int i = IndexIn(store);
    return i < 0 ? nullptr : store.GetBucket(slot)->GetAt(i);
}

// ---- construction -------------------------------------------------------------------------

DictionaryEditorModel::DictionaryEditorModel()
{
    // The last argument of each call is the value used when the section lacks the key: the seven
    // passes, the antonyms and the main thesaurus are on, strict look-up and lexicon checking are
    // off.
    const QString s = QStringLiteral("Settings");
    tw::SettingsForm& shown = m_SettingsShown;
    m_LookupP1 = shown.getInt(s, QStringLiteral("LookupP1"), 1);
    m_LookupP2 = shown.getInt(s, QStringLiteral("LookupP2"), 1);
    m_LookupP3 = shown.getInt(s, QStringLiteral("LookupP3"), 1);
    m_LookupP4 = shown.getInt(s, QStringLiteral("LookupP4"), 1);
    m_LookupP5 = shown.getInt(s, QStringLiteral("LookupP5"), 1);
    m_LookupP6 = shown.getInt(s, QStringLiteral("LookupP6"), 1);
    m_LookupP7 = shown.getInt(s, QStringLiteral("LookupP7"), 1);
    m_LookupAn = shown.getInt(s, QStringLiteral("LookupAn"), 1);
    m_LookVerifyLex = shown.getInt(s, QStringLiteral("LookVerifyLex"), 0);
    m_LookupMainTH = shown.getInt(s, QStringLiteral("LookupMainTH"), 1);
    m_LookupMaxFetch = shown.getInt(s, QStringLiteral("LookupMaxFetch"), 35);
    m_LookupStrict = shown.getInt(s, QStringLiteral("LookupStrict"), 0);
    m_LookupIgnoreHyph = shown.getInt(s, QStringLiteral("LookupIgnoreHyph"), 0);
    m_LookupSkipCapitals = shown.getInt(s, QStringLiteral("LookupSkipCapitals"), 1);
    m_AddDate = shown.getInt(s, QStringLiteral("DictAddDate"), 1);
    // Kept as a replaceable function, so the Ctrl key can be supplied without a keyboard.
    // OnSelfReference checks that it is set before calling it.
    ctrlHeld = [] { return ctrlDown(); };
}

DictionaryEditorModel::~DictionaryEditorModel() = default;

bool DictionaryEditorModel::ctrlDown()
{
    // Keyboard modifiers can be asked for only when a QGuiApplication runs. Without an
    // application, or with a plain QCoreApplication, the key counts as not held.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool DictionaryEditorModel::isEnabled(int id) const
{
    const auto it = m_Enabled.find(id);
    // An id that was never set counts as enabled, so the map needs to hold only the controls some
    // command has touched.
    return it == m_Enabled.end() || it->second;
}

bool DictionaryEditorModel::isShown(int id) const
{
    const auto it = m_Shown.find(id);
    // As with isEnabled, a control without a stored state counts as shown.
    return it == m_Shown.end() || it->second;
}

bool DictionaryEditorModel::DictionaryReady()
{
    if (m_Dictionary)
        return true;
    // The user is told here, so a caller that gets false can simply return.
    ask(m_ParentWindow,
        QStringLiteral("No dictionary is loaded.\r\nLoad a dictionary or create a new one first."),
        tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    return false;
}

QString DictionaryEditorModel::EntryCountText() const
{
    if (!m_Dictionary)
        return {};
    const int images = int(m_Dictionary->images.m_entries.size());
    if (images < 1)
        return QStringLiteral("Number of entries %1").arg(m_Dictionary->GetEntryCount());
    return QStringLiteral("Number of entries %1, images %2").arg(m_Dictionary->GetEntryCount()).arg(images);
}

std::vector<DictionaryEntry*> DictionaryEditorModel::EntriesOf(const std::string& word) const
{
    // The word is looked up as given: outside lexicon mode the callers here lower-case it first,
    // as head words are stored that way. The pointers belong to the store and are good only until
    // it changes, which is why OnDeleteHeadWord reads the list again after each removal.
    std::vector<DictionaryEntry*> out;
    if (!m_Dictionary || word.empty())
        return out;
    WordCursor cursor;
    for (const DictionaryEntry* e = m_Dictionary->wordStore.FindFirst(word, cursor); e;
         e = m_Dictionary->wordStore.FindNext(cursor))
        out.push_back(const_cast<DictionaryEntry*>(e));
    return out;
}

QString DictionaryEditorModel::UserDictionaryPath(const QString& fileName)
{
    // A name with folder parts gives an empty path, so it cannot lead to a file outside the user's
    // folder.
    if (!tw::paths::isSafeComponent(fileName))
        return {};
    return CUserDiffData(kProduct, kSubfolder).GetUserFilePath(fileName);
}

// ---- set-up ---------------------------------------------------------------------------------

void DictionaryEditorModel::OnInitDialog()
{
    // With a dictionary already set, the boxes are filled from it; otherwise they wait for a load.
    if (m_Dictionary) {
        m_Status = EntryCountText();
        // The names cross over: the dictionary's description holds the start entry, and its name
        // holds the text of the Description box. SaveDictionary and OnSaveAs write them back the
        // same way round.
        m_StartEntry = m_Dictionary->description;
        m_Description = m_Dictionary->name;
        m_Version = m_Dictionary->version;
        m_SearchText = m_StartEntry;
    } else if (m_FileName.isEmpty()) {
        m_Status = QStringLiteral("Load Dictionary");
    }
    // Must come after the boxes are filled: FieldsChanged compares with this copy and would
    // otherwise report the stored values as typed changes.
    KeepFieldsAsStored();
    show(kNewHeadWordEdit, false);
    m_CopyMode = 0;
    // Cleared first, so that running the set-up again does not double the combo's rows. Codes and
    // texts share one index.
    m_KindCodes.clear();
    m_KindTexts.clear();
    for (const KindInfo& k : kindTable()) {
        m_KindCodes.push_back(k.code);
        m_KindTexts << QString::fromLatin1(m_MainThesaurusMode ? k.mainThesaurusText : k.colourText);
    }
    if (m_MainThesaurusMode) {
        CUserDiffData(kProduct, kSubfolder);   // makes the user's folder
        // The thesaurus read the user's copy when there is one: that copy is its own file.
        if (m_FilePath.isEmpty() && !m_FileName.isEmpty()) {
            m_FilePath = UserDictionaryPath(m_FileName);
            m_FileIsOwn = true;
        }
        // In this mode the dictionary was handed in, so another file can be neither loaded nor
        // created over it.
        show(kLoad, false);
        show(kCreateNew, false);
        enable(kStartEntryEdit, false);
        enable(kAddImage, false);
        enable(kAllImages, false);
    } else {
        // The box is open only while there is no start entry; later "Unlock Start Entry" opens it
        // after a question.
        enable(kStartEntryEdit, !m_TraitMode && m_StartEntry.isEmpty());
    }
    show(kSaveAs, !m_LexiconMode && !m_MainThesaurusMode);
    if (!m_OpenFile.isEmpty())
        LoadDictionaryFile(m_OpenFile);
    if (m_FileLocked) {
        show(kLoad, false);
        show(kCreateNew, false);
    }
    // Nothing is selected yet, so the controls that work on one entry start disabled. selectEntry
    // turns them on through setEntryCommandsEnabled when a line is picked.
    enable(kToolsStrip, false);
    enable(kEntryEdit, false);
    enable(kKindCombo, false);
    for (int id : {kAddSynonyms, kDeleteChildren, kUpdateEntry, kDeleteEntry})
        enable(id, false);
    if (!m_SearchText.isEmpty())
        OnSearch();
    if (m_LexiconMode)
        m_ToolsStripShown = false;
}

// ---- search and display ---------------------------------------------------------------------

void DictionaryEditorModel::OnSearch()
{
    // Asked first: when the writer chooses to go on editing, the search stops before the box or
    // the list has changed.
    if (!LeaveEntry())
        return;
    m_SearchText = m_SearchText.trimmed();
    // The typed case is kept here for the exact index look-up below; ShowEntries lower-cases its
    // own copy outside lexicon mode.
    const std::string word = n8(m_SearchText);
    // A typed search starts a new trail. OnGraphClick leaves the history alone, so that the back
    // node can retrace the clicks.
    m_Graph.ClearHistory();
    const bool found = ShowEntries(word, 0) != 0;
    // The index place follows only a word spelt exactly as typed: "Big" and
    // "big" are different index words.
    const int place = m_WordIndex.FindExact(word);
    // Set after ShowEntries, because listEntries writes the entry count into m_Status and would
    // replace this line.
    if (place >= 0) {
        m_IndexPosition = place;
        m_Status = QStringLiteral("Index %1/%2").arg(place).arg(m_WordIndex.GetSize());
    }
    // A word the dictionary lacks shows a lone node: the status line says why.
    if (!found && m_Dictionary && !m_SearchText.isEmpty())
        m_Status = QStringLiteral("The Head Word: %1 doesn't exist yet. + Add Head Word adds it.").arg(m_SearchText);
}

void DictionaryEditorModel::setEntryCommandsEnabled(bool on)
{
    // These controls follow whether an entry is open. The command to delete the whole head word is
    // not among them; listEntries sets it on its own.
    for (int id : {kAddSynonyms, kDeleteChildren, kUpdateEntry, kDeleteEntry, kEntryEdit, kToolsStrip, kKindCombo})
        enable(id, on);
    enable(kAddImage, true);
    enable(kAllImages, true);
    show(kSaveAs, !m_LexiconMode && !m_MainThesaurusMode);
    lockStartEntryUnlessEmpty();
}

int DictionaryEditorModel::ShowEntries(const std::string& given, int selectFirstEmpty, int)
{
    if (!m_Dictionary)
        return 0;
    // The lexicon keeps words in their own case, so "Polish" and "polish" are different there. The
    // other dictionaries store head words in lower case.
    const std::string word = m_LexiconMode ? given : lower(given);
    CWordStore& store = m_Dictionary->wordStore;
    WordCursor cursor;
    const DictionaryEntry* e = store.FindFirst(word, cursor);
    const int slot = WordSlot(word.size());
    // Taken before the loop moves the cursor on: each entry's ordinal is counted from this index.
    const int firstIndex = cursor.index;
    // A flags value of 10 on the head word's first entry gives the root node its other colour.
    const bool marked = e && e->flags == 10;
    std::vector<ListedEntry> listed;
    uint32_t hash = 0;
    for (; e; e = store.FindNext(cursor)) {
        // Stays 0 when the word has no entry, and listEntries then leaves m_HeadHash at 0.
        hash = cursor.hash;
        const DictionaryEntry* shown = e;
        // A link entry (second format) stands for its target's first entry; the
        // target is found by its unsigned hash, and the rest of this head word's
        // entries are still listed.
        if (m_Dictionary->secondFormat && e->LooksLikeLink()) {
            shown = store.ResolveLink(const_cast<DictionaryEntry*>(e));
            if (!shown)
                break;
        }
        // The key is made from e, not from a link's target, so it names an entry of this head
        // word. With the first entry at index 40, the one at 42 gets ordinal 2.
        listed.push_back({shown, EntryKey::Of(*e, slot, cursor.index - firstIndex)});
    }
    return listEntries(word, listed, marked ? 10 : 0, hash, selectFirstEmpty);
}

int DictionaryEditorModel::listEntries(const std::string& word, const std::vector<ListedEntry>& entries,
                                       uint32_t rootFlags, uint32_t hash, int selectFirstEmpty)
{
    // A listed head word and an entry opened by "Find Biggest" exclude each other, so listing ends
    // that mode.
    m_FoundEntryMode = 0;
    m_FoundEntry = {};
    // Hash and head word are set again only inside the loop. A word without entries thus leaves
    // the hash 0, which the editing commands test before they touch an entry.
    m_HeadHash = 0;
    m_HeadWord.clear();
    clearShownEntries();
    m_ShownWord = word;
    m_Graph.Clear();
    m_Graph.imageSource = &m_Dictionary->images;
    m_Graph.AddRootNode(w(word), rootFlags == 10 ? 0xACDCA9 : 0xB2A9DC, 0);
    // line counts from 1 for display, while select is an index from 0 and -1 means that nothing is
    // selected.
    int line = 1, select = -1;
    int nouns = 0, verbs = 0, adjectives = 0, adverbs = 0, antonyms = 0;
    for (const ListedEntry& listed : entries) {
        m_HeadHash = hash;
        m_HeadWord = word;
        const DictionaryEntry* shown = listed.shown;
        const std::string text = shown->GetText();
        // The first entry with no text is taken and the request is then cleared, so later blank
        // ones do not replace it. OnAddEntry uses this to open the entry it has just added.
        if (selectFirstEmpty && text.empty()) {
            select = line - 1;
            selectFirstEmpty = 0;
        }
        const int kind = shown->tags[0];
        if (m_LexiconMode) {
            // In the lexicon flags holds how many tags the word has. It is capped at five, the
            // size of the tag array, so that a larger value cannot read past its end.
            const int n = int(std::min<uint32_t>(shown->flags, 5));
            for (int t = 0; t < n; ++t) {
                const int tag = shown->tags[t];
                m_Graph.AddNode(tagText(tag), GetWordKindColor(tagColourGroup(tag), 0xFFFFFF), tag);
            }
        } else {
            // Each comma-separated word becomes a node of its own in the colour of the entry's
            // kind; antonyms are drawn shaded to set them apart.
            QStringList words;
            SplitCommaListW(text, words);
            const uint32_t colour = GetWordKindColor(kind, 0xFFFFFF);
            for (const QString& wd : words) {
                if (kind == kKindAntonym)
                    m_Graph.AddShadedNode(wd, colour, kind);
                else
                    m_Graph.AddNode(wd, colour, kind);
            }
        }
        // Texts, kinds, keys and list lines grow together, one for each entry. m_SelectedEntry
        // indexes them all, so none may be skipped for an entry.
        m_EntryTexts << w(text);
        m_EntryKinds.push_back(kind);
        m_EntryKeys.push_back(listed.key);
        QString label;
        if (m_LexiconMode) {
            label = QString::asprintf("Flags %d, [%d, %d, %d, %d, %d]", int(shown->flags), shown->tags[0], shown->tags[1],
                                      shown->tags[2], shown->tags[3], shown->tags[4]);
        } else {
            label = kindListLabel(kind);
            nouns += kind == kKindNoun;
            verbs += kind == kKindVerb;
            adjectives += kind == kKindAdjective;
            adverbs += kind == kKindAdverb;
            antonyms += kind == kKindAntonym;
        }
        // The second entry, a noun with the text "dog, hound", becomes "02. (Noun) dog, hound";
        // the blank after the number is part of the label.
        m_ListLines << QString::asprintf("%02d.", line) + label + u' ' + w(text);
        ++line;
    }
    m_EntryText.clear();
    // Only a blank entry that was picked above opens the editing controls; otherwise they wait for
    // a click on a line.
    setEntryCommandsEnabled(select >= 0);
    // Deleting the whole head word is offered while no line is opened here, and is off while a new
    // blank entry is being filled.
    enable(kDeleteHeadWord, select < 0);
    m_SelectedEntry = select;
    // Replaces whatever the status line said. Callers with a message of their own set it
    // afterwards or put it back.
    m_Status = EntryCountText();
    if (m_WordIndex.GetSize() > 0 && m_RecursiveIndex)
        m_Status += QStringLiteral("  Recursive Index: %1").arg(m_WordIndex.GetSize());
    // The lexicon graph gets no back node, because a click on a node there adds its text to the
    // entry box instead of moving to a word.
    if (!m_LexiconMode)
        m_Graph.AddBackNode();
    m_Graph.StartLayout();
    // Two entries of one kind under one head word are what turns on the Clean-Up tip that OnSave
    // shows. Loading or creating a dictionary clears it.
    if (nouns > 1 || verbs > 1 || adjectives > 1 || adverbs > 1 || antonyms > 1)
        m_CleanUpAdvised = 1;
    // selectEntry is called rather than OnSelectEntry, since the box was just emptied and there is
    // nothing to ask about. It needs the lists complete.
    if (select >= 0)
        selectEntry(select);
    // The hash tells whether any entry was listed, so an unknown word returns 0 although its lone
    // root node is drawn.
    return m_HeadHash != 0 ? 1 : 0;
}

void DictionaryEditorModel::OnSelectEntry(int index)
{
    // The checked way in, for the user's own click; code that has already settled the typed text
    // calls selectEntry directly.
    if (!LeaveEntry())
        return;
    selectEntry(index);
}

void DictionaryEditorModel::selectEntry(int index)
{
    ++m_EntryShown;
    // An index outside the list becomes -1, so the tests on m_SelectedEntry elsewhere need no
    // upper bound of their own.
    m_SelectedEntry = index >= 0 && index < m_EntryTexts.size() ? index : -1;
    if (m_SelectedEntry >= 0) {
        // Must follow the new m_SelectedEntry, as storedEntryText reads it to find the text.
        m_EntryText = storedEntryText();
        if (m_LexiconMode) {
            // The palette takes the place of the head word's graph: each click on a tag then adds
            // its description to the entry box through OnGraphClick.
            ShowTagPalette();
        } else {
            const int kind = m_EntryKinds[size_t(m_SelectedEntry)];
            // A kind that the combo does not list leaves the combo where it stood. EntryUnsaved
            // allows for this and ignores the kind in that case.
            for (size_t i = 0; i < m_KindCodes.size(); ++i)
                if (m_KindCodes[i] == kind) {
                    m_KindIndex = int(i);
                    break;
                }
        }
    }
    const bool deleteHead = isEnabled(kDeleteHeadWord);
    setEntryCommandsEnabled(m_SelectedEntry >= 0);
    enable(kDeleteHeadWord, deleteHead);
    OnSelectKind();
}

void DictionaryEditorModel::OnSelectKind()
{
    // Without a valid choice the swatch is a neutral gray.
    if (m_KindIndex >= 0 && size_t(m_KindIndex) < m_KindCodes.size())
        m_KindColor = GetWordKindColor(m_KindCodes[size_t(m_KindIndex)], 0xFFFFFF);
    else
        m_KindColor = 0xC0C0C0;
}

int DictionaryEditorModel::ShowTagPalette()
{
    // Without a head word the graph stays as it is and 0 is returned.
    if (!m_Dictionary || m_HeadWord.empty())
        return 0;
    m_Graph.Clear();
    m_Graph.AddRootNode(w(m_HeadWord), 0xB2A9DC, 0);
    // Offers tags 14 to 42 except four, then 49 and 48 with colours of their own: 27 nodes in all.
    // All carry node kind 102, whatever their tag.
    for (int tag = 14; tag <= 42; ++tag) {
        if (tag == 19 || tag == 33 || tag == 34 || tag == 36)
            continue;
        m_Graph.AddNode(tagText(tag), GetWordKindColor(tagColourGroup(tag), 0xFFFFFF), 102);
    }
    m_Graph.AddNode(tagText(49), 0x25578A, 102);
    m_Graph.AddNode(tagText(48), 0x212183, 102);
    m_Graph.StartLayout();
    return 1;
}

int DictionaryEditorModel::ShowMessageGraph(const QString& title, const QString& text, const QString& second)
{
    m_Graph.Clear();
    // A message has no pictures to show, so the source is taken away; listEntries sets it again
    // for the next head word.
    m_Graph.imageSource = nullptr;
    m_Graph.AddRootNode(title, 0xC5E7FB, 0);
    m_Graph.AddNode(text, 0xC5E7FB, 0);
    if (!second.isEmpty())
        m_Graph.AddNode(second, 0xFFD8AF, 0);
    if (!m_LexiconMode)
        m_Graph.AddBackNode();
    m_Graph.StartLayout();
    return 1;
}

// ---- entry editing --------------------------------------------------------------------------

QString DictionaryEditorModel::NormaliseEntryText(QString text)
{
    // Goes first so that a line break at the end of the box does not turn into a trailing comma.
    text = trimEnd(text);
    // A blank line between two words leaves an empty piece: "big\r\n\r\nlarge" becomes "big, ,
    // large". entryWordsOf drops that piece when the words are stored.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    // One pass makes one blank out of each pair, so it is run twice: four blanks become two and
    // then one.
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text.replace(QStringLiteral(",,"), QStringLiteral(","));
    text = trimEnd(text);
    // Commas left at the end are cut, so that "big,large," ends as "big,large" and adds no empty
    // word.
    int n = int(text.size());
    while (n > 0 && text[n - 1] == u',')
        --n;
    text.truncate(n);
    return text;
}

void DictionaryEditorModel::setKindFromLexicon()
{
    // Without a lexicon the group is 0, which the kind table lists as Other.
    const int group = m_Lexicon ? m_Lexicon->GetWordGroup(m_HeadWord) : 0;
    m_KindIndex = -1;
    for (size_t i = 0; i < m_KindCodes.size(); ++i)
        if (m_KindCodes[i] == group) {
            m_KindIndex = int(i);
            break;
        }
    // A group that the combo lacks falls back to its first row, so the index is valid for the
    // callers.
    if (m_KindIndex < 0)
        m_KindIndex = 0;
}

void DictionaryEditorModel::setStartEntryIfFirst()
{
    // Callers add the entry first, so a count of 1 means it is the dictionary's first. Only the
    // box is filled here; SaveDictionary copies it into the dictionary.
    if (m_Dictionary->GetEntryCount() == 1 || m_StartEntry.isEmpty()) {
        m_StartEntry = w(m_HeadWord);
        enable(kStartEntryEdit, false);
    }
}

static int kindAt(const std::vector<int>& codes, int index)
{
    // An index out of range, such as the -1 of an empty choice, gives the first code, and an empty
    // list gives 0. Callers can therefore store the result without a test.
    if (codes.empty())
        return 0;
    return codes[size_t(index >= 0 && size_t(index) < codes.size() ? index : 0)];
}

void DictionaryEditorModel::OnAddHeadWord()
{
    // The tests run from left to right, so the question about unsaved text comes up only when
    // there is a word to add and a dictionary to take it.
    if (m_SearchText.isEmpty() || !m_Dictionary || !LeaveEntry() ||
        !tw::wordsCanBeStored(m_ParentWindow, m_SearchText))
        return;
    // Opened before the first change to the store; the refusals above it leave no step behind.
    UndoStep step(*this, QStringLiteral("Add Head Word"));
    m_HeadWord = trim8(n8(m_SearchText));
    // A lexicon word keeps its case and starts without tags, which "Update Entry" fills in later.
    if (m_LexiconMode) {
        if (EntriesOf(m_HeadWord).empty())
            m_Dictionary->wordStore.AddEntry(m_HeadWord, std::string(), int32_t(m_HeadWord.size()), 0, 0);
    } else {
        m_HeadWord = lower(m_HeadWord);
        setKindFromLexicon();
        // A head word that exists gets no second entry and is just shown. "Add Entry" is the
        // command that gives it one more.
        if (EntriesOf(m_HeadWord).empty() && !m_HeadWord.empty()) {
            m_Dictionary->wordStore.AddEntry(m_HeadWord, std::string(), int32_t(m_HeadWord.size()), 0,
                                             uint8_t(kindAt(m_KindCodes, m_KindIndex)));
            setStartEntryIfFirst();
        }
    }
    m_Modified = 1;
    ShowEntries(m_HeadWord, 0);
}

void DictionaryEditorModel::OnAddEntry()
{
    if (m_SearchText.isEmpty() || !m_Dictionary || m_LexiconMode || !LeaveEntry())
        return;
    // Without a shown head word the typed one is offered for adding. Otherwise the entry goes to
    // the head word that is shown, even if the search box has since been changed.
    if (m_HeadHash == 0) {
        if (!tw::wordsCanBeStored(m_ParentWindow, m_SearchText))
            return;
        if (ask(m_ParentWindow,
                QStringLiteral("The Head Word: ") + m_SearchText + QStringLiteral(" doesn't exist yet.\r\nAdd it?"),
                tw::ui::MB_YESNO) != tw::ui::IDYES)
            return;
        m_HeadWord = lower(trim8(n8(m_SearchText)));
    }
    setKindFromLexicon();
    // Empty when only blanks were typed, and also while the entry of "Find Biggest" is open, which
    // sets the hash but clears the head word.
    if (m_HeadWord.empty())
        return;
    UndoStep step(*this, QStringLiteral("Add Entry"));
    m_Dictionary->wordStore.AddEntry(m_HeadWord, std::string(), int32_t(m_HeadWord.size()), 0,
                                     uint8_t(kindAt(m_KindCodes, m_KindIndex)));
    m_Modified = 1;
    setStartEntryIfFirst();
    // The 1 asks for the first entry without text, so the blank one just added opens for typing.
    ShowEntries(m_HeadWord, 1);
}

void DictionaryEditorModel::OnDeleteEntry()
{
    if (m_HeadHash == 0 || m_SelectedEntry < 0 || m_HeadWord.empty() || !m_Dictionary)
        return;
    // No is the default button, so a stray Enter deletes nothing.
    if (ask(m_ParentWindow, QStringLiteral("Delete the current entry:\r\n") + m_EntryText,
            tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
        return;
    // Resolved after the question. When the entry has gone meanwhile, selectedEntry tells the user
    // and shows the head word again, and nothing is deleted.
    DictionaryEntry* e = selectedEntry();
    if (!e)
        return;
    UndoStep step(*this, QStringLiteral("Delete Entry"));
    int image = 0;
    // Text and picture number are read before RemoveEntry, as the entry is not there to ask
    // afterwards.
    const std::string text = e->GetText();
    // An entry that starts with a picture reference, in either case of letters, may take its
    // picture with it. "<#IMG:12>" leaves "12" once the part from the closing bracket on is cut
    // off.
    if (text.size() >= 6 && tw::cp::upper8(text.substr(0, 6)) == "<#IMG:") {
        std::string rest = text.substr(6);
        const size_t close = rest.find('>');
        if (close != std::string::npos)
            rest.resize(close);
        long long n = 0;
        for (char c : rest) {
            // Stops at the first character that is no digit. The limit keeps the number within
            // int: the largest that can still grow is 100000000, which becomes at most 1000000009.
            if (c < '0' || c > '9' || n > 100000000)
                break;
            n = n * 10 + (c - '0');
        }
        image = int(n);
    }
    m_Dictionary->wordStore.RemoveEntry(m_HeadWord, e);
    // Tested after the removal, so that the deleted entry does not count. The picture stays while
    // any other entry still shows it.
    if (image != 0 && !m_Dictionary->wordStore.AnyTextContains("<#IMG:" + std::to_string(image) + ">"))
        m_Dictionary->images.Remove(image);
    m_Status = EntryCountText();
    const std::string head = m_HeadWord;
    ShowEntries(head, 0);
    m_Modified = 1;
}

void DictionaryEditorModel::OnUpdateEntry()
{
    updateEntry();
}

bool DictionaryEditorModel::updateEntry()
{
    // False tells LeaveEntry that nothing was stored, so the command that asked does not go on and
    // drop the text.
    if (m_HeadHash == 0 || !m_Dictionary)
        return false;
    // The lexicon's entry box names tags, not words to store.
    if (!m_LexiconMode && !tw::wordsCanBeStored(m_ParentWindow, m_EntryText))
        return false;
    UndoStep step(*this, QStringLiteral("Update Entry"));
    // Writes the cleaned words back into the box as well as returning them, so box and stored text
    // agree and EntryUnsaved sees no change afterwards.
    auto cleaned = [this] {
        const std::string words = entryWordsOf(m_EntryText);
        m_EntryText = w(words);
        return words;
    };
    // The entry of "Find Biggest" has no line in the list, so it is written through its own key
    // and the list is left alone.
    if (m_FoundEntryMode && m_FoundEntry.IsSet()) {
        DictionaryEntry* found = foundEntry();
        if (!found)
            return false;
        const std::string text = cleaned();
        found->SetText(text);
        // The key finds its entry by text. Without the new text in it, the next update or deletion
        // would report the entry as gone.
        m_FoundEntry.text = text;
        m_Modified = 1;
        m_Status = QStringLiteral("Item Updated");
        return true;
    }
    if (m_SelectedEntry < 0 || m_HeadWord.empty())
        return false;
    const std::string head = m_HeadWord;
    if (m_LexiconMode) {
        // The tags belong to the head word's first entry, whichever line is selected.
        if (m_EntryKeys.empty())
            return false;
        m_SelectedEntry = 0;
        DictionaryEntry* e = selectedEntry();
        if (!e)
            return false;
        uint8_t tags[5];
        const int stored = tagsOfText(m_EntryText, tags);
        // All five places are copied, so old tags beyond the new count become 0. With "Noun" and
        // "Verb" typed, flags becomes 2 if both descriptions are known.
        std::copy(tags, tags + 5, e->tags);
        e->flags = uint32_t(stored);
        ShowEntries(head, 0);
        m_Modified = 1;
        return true;
    }
    const int kind = kindAt(m_KindCodes, m_KindIndex);
    DictionaryEntry* e = selectedEntry();
    // selectedEntry has already told the user and put the typed text back, so there is nothing
    // more to say here.
    if (!e)
        return false;
    e->SetText(cleaned());
    // The list is built again right after this, which renews the keys: those made before hold the
    // old text and kind.
    e->tags[0] = uint8_t(kind);
    ShowEntries(head, 0);
    m_Modified = 1;
    return true;
}

QString DictionaryEditorModel::storedEntryText() const
{
    if (!m_Dictionary)
        return {};
    // The found entry is asked first, since m_SelectedEntry is -1 while it is open.
    if (m_FoundEntryMode && m_FoundEntry.IsSet())
        return w(m_FoundEntry.text);
    if (m_SelectedEntry < 0 || m_SelectedEntry >= m_EntryTexts.size())
        return {};
    // Outside the lexicon the text as listed is the stored one; each command that changes an entry
    // lists it again.
    if (!m_LexiconMode)
        return m_EntryTexts[m_SelectedEntry];
    // A lexicon word's tags, one description a line, from its first entry.
    const std::vector<DictionaryEntry*> entries = EntriesOf(m_HeadWord);
    // When the word has gone from the store, the text kept from the listing stands in.
    if (entries.empty())
        return m_EntryTexts[m_SelectedEntry];
    const DictionaryEntry* e = entries.front();
    QString text;
    const int n = int(std::min<uint32_t>(e->flags, 5));
    for (int t = 0; t < n; ++t)
        text += tagText(e->tags[t]) + QStringLiteral("\r\n");
    // Each description was followed by a line break, and the trim takes the last one off again.
    return trimEnd(text);
}

int DictionaryEditorModel::storedEntryKind() const
{
    if (m_FoundEntryMode && m_FoundEntry.IsSet())
        return m_FoundEntry.kind;
    // -1 stands for no entry. It is not a code of the kind table, so EntryUnsaved does not take it
    // for a change.
    if (m_SelectedEntry < 0 || size_t(m_SelectedEntry) >= m_EntryKinds.size())
        return -1;
    return m_EntryKinds[size_t(m_SelectedEntry)];
}

bool DictionaryEditorModel::EntryUnsaved() const
{
    const bool found = m_FoundEntryMode && m_FoundEntry.IsSet();
    // Without an open entry the box holds nothing that could have been stored, so leaving it asks
    // no question.
    if (!m_Dictionary || (!found && m_SelectedEntry < 0))
        return false;
    const QString stored = storedEntryText();
    if (m_LexiconMode) {
        // Tags are compared by id, not by text, so descriptions parted by commas instead of line
        // breaks are no change. The second tagsOfText call fills storedTags before std::equal
        // reads it, as || runs from left to right.
        uint8_t typedTags[5], storedTags[5];
        const int typed = tagsOfText(m_EntryText, typedTags);
        return typed != tagsOfText(stored, storedTags) || !std::equal(typedTags, typedTags + 5, storedTags);
    }
    // A line break or a blank more is no change: "Update Entry" would store the same words.
    if (m_EntryText != stored && w(entryWordsOf(m_EntryText)) != stored)
        return true;
    // The kind counts when the combo can show the stored one.
    const int kind = storedEntryKind();
    // A stored kind that the combo lacks cannot be shown there, so a different combo row says
    // nothing about what the user wants.
    const bool listed = std::find(m_KindCodes.begin(), m_KindCodes.end(), kind) != m_KindCodes.end();
    return listed && m_KindIndex >= 0 && kindAt(m_KindCodes, m_KindIndex) != kind;
}

bool DictionaryEditorModel::LeaveEntry()
{
    // True lets the calling command go on. Callers return at once on false, which leaves the box
    // and its entry as they are.
    if (!EntryUnsaved())
        return true;
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("The entry holds words that \"Update Entry\" has not stored yet:\r\n") + m_EntryText +
            QStringLiteral("\r\n\r\nStore them in the entry?"),
        QStringLiteral("Store"), QStringLiteral("Drop them")};
    switch (tw::ui::askAboutTypedText(m_ParentWindow, question)) {
    case tw::ui::TypedText::Keep: return updateEntry();   // not stored (told why): the writer goes on editing
    case tw::ui::TypedText::KeepEditing: return false;
    case tw::ui::TypedText::Discard: break;
    }
    m_EntryText = storedEntryText();   // dropped: the box shows the entry as stored
    return true;
}

void DictionaryEditorModel::OnSelfReference()
{
    // The checks need a listed entry: one opened by "Find Biggest" has no head word for the new
    // entries to point to.
    if (m_HeadHash == 0 || m_SelectedEntry < 0 || m_HeadWord.empty() || !m_Dictionary || m_LexiconMode ||
        m_EntryText.isEmpty() || !tw::wordsCanBeStored(m_ParentWindow, m_EntryText))
        return;
    const int kind = kindAt(m_KindCodes, m_KindIndex);
    if (kind == kKindAntonym) {
        ask(m_ParentWindow, QStringLiteral("Don't use for antonyms flags!"), tw::ui::MB_OK);
        return;
    }
    // Plain references lead each word back to the head word, and cyclic ones lead each word to all
    // the others.
    const bool cyclic = ctrlHeld && ctrlHeld();
    const QString question = cyclic
        ? QStringLiteral("CYCLIC references, each entry will point to all other entries.\r\nUse with EXTREME caution. "
                         "Make sure the entry has NO generic terms or the dictionary would become TOO WILD and follow "
                         "up with Clean Up.\r\n\r\nContinue?")
        : QStringLiteral("This will take each word and create a new Entry pointing to the Head Word.\r\nUse with "
                         "caution and follow up with Clean Up.\r\n\r\nContinue?");
    if (ask(m_ParentWindow, question, tw::ui::MB_YESNO) != tw::ui::IDYES)
        return;
    UndoStep step(*this, QStringLiteral("Self Reference"));
    // The box is normalised too, so it shows the words that are used.
    m_EntryText = NormaliseEntryText(m_EntryText);
    CWordList words;
    words.AddOrCountCommaSeparated(n8(m_EntryText));
    // The head word joins the list so that it, too, points to the others; the head word of the
    // plain form is only a target.
    if (cyclic)
        words.AddOrCountNoCase(m_HeadWord);
    // Words shorter than three characters get no entry. The walk goes backwards because RemoveAt
    // moves the later words down.
    for (int i = words.GetSize() - 1; i >= 0; --i)
        if (words.GetWord(i).size() < 3)
            words.RemoveAt(i);
    CWordList added;
    for (int i = 0; i < words.GetSize(); ++i) {
        const std::string word = lower(words.GetWord(i));
        // With the head word huge and the entry "big, large", the plain form stores huge under big
        // and under large. The cyclic form stores large and huge under big, and big and large
        // under huge.
        const std::string target = cyclic ? words.JoinCommaExcept(words.GetWord(i)) : m_HeadWord;
        const std::vector<DictionaryEntry*> existing = EntriesOf(word);
        // Compared with the word's first entry, so running the command twice in a row does not add
        // the same text again.
        if (!existing.empty() && existing.front()->GetText() == target)
            continue;
        // A phrase with a blank in it does not become a head word. The target is empty when a
        // cyclic list has just one word left, and then nothing is added.
        if (!target.empty() && word.find(' ') == std::string::npos) {
            m_Dictionary->wordStore.AddEntry(word, target, int32_t(word.size()), 0, uint8_t(kind));
            added.Add(word, 1);
        }
    }
    m_Modified = 1;
    m_Status = QStringLiteral("Entries %1, Head Words added %2 (%3)")
                   .arg(m_Dictionary->GetEntryCount())
                   .arg(added.GetSize())
                   .arg(added.IsEmpty() ? QStringLiteral("..") : w(added.JoinComma()));
}

void DictionaryEditorModel::OnMarkUncountable()
{
    if (!m_LexiconMode || !m_Dictionary)
        return;
    // Works on the words in the entry box, each looked up as a lexicon word of its own; words the
    // lexicon lacks are passed over.
    UndoStep step(*this, QStringLiteral("Sp"));
    QString text = m_EntryText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(","));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    CWordList words;
    words.AddOrCountCommaSeparated(n8(text));
    for (int i = 0; i < words.GetSize(); ++i) {
        const std::vector<DictionaryEntry*> entries = EntriesOf(words.GetWord(i));
        if (entries.empty())
            continue;
        DictionaryEntry* e = entries.front();
        const int n = int(std::min<uint32_t>(e->flags, 5));
        // A word whose last tag is 49 already is left alone, so repeating the command does not add
        // it twice.
        if (n > 0 && e->tags[n - 1] == 49)
            continue;
        if (n < 5) {
            // The tag goes behind those in use and the count grows with it: with flags 2 it lands
            // in tags[2] and flags becomes 3.
            e->tags[n] = 49;
            e->flags = uint32_t(n + 1);
        } else {
            // All five places are taken, so 49 replaces the last tag and the count stays as it is.
            e->tags[4] = 49;
        }
    }
    m_Modified = 1;
}

void DictionaryEditorModel::MergeIntoEntry(const std::string& headWord, const std::string& words, int kind, int split)
{
    // Shows the head word afterwards; the quiet form below changes the store and leaves list and
    // graph alone.
    mergeIntoEntry(headWord, words, kind, split, false);
}

void DictionaryEditorModel::MergeIntoEntryQuiet(const std::string& headWord, const std::string& words, int kind,
                                                int split)
{
    mergeIntoEntry(headWord, words, kind, split, true);
}

void DictionaryEditorModel::mergeIntoEntry(const std::string& headWord, const std::string& words, int kind, int split,
                                           bool quiet)
{
    // Nothing to merge, or a lexicon, whose entries hold tags instead of words: returns before an
    // undo step is opened.
    if (!m_Dictionary || m_LexiconMode || words.empty())
        return;
    UndoStep step(*this, QStringLiteral("Merge Words"));
    m_HeadWord = headWord;
    if (m_KindIndex < 0)
        m_KindIndex = 0;
    if (m_HeadWord.empty())
        return;
    // With split each word becomes a head word that points back, without it the head word gets one
    // entry with all of them. For big with "large, huge", split stores big under large and under
    // huge; otherwise "large, huge" is stored under big.
    if (split) {
        CWordList list;
        list.AddOrCountCommaSeparatedNoCase(words);
        for (int i = 0; i < list.GetSize(); ++i) {
            // The index takes the word as it is spelt, before it is lower-cased for the store, and
            // takes phrases as well.
            if (m_RecursiveIndex)
                m_WordIndex.AddOrCount(list.GetWord(i));
            // m_HeadWord serves as the working word here, so after the loop it holds the last word
            // of the list.
            m_HeadWord = trim8(lower(list.GetWord(i)));
            if (m_HeadWord.find(' ') == std::string::npos) {
                m_Dictionary->wordStore.AddEntry(m_HeadWord, headWord, int32_t(m_HeadWord.size()), 0, uint8_t(kind));
                m_Modified = 1;
            }
        }
    } else {
        m_HeadWord = lower(m_HeadWord);
        // The words themselves go into the index, not the head word, so the index grows by what
        // was found.
        if (m_RecursiveIndex) {
            CWordList list;
            list.AddOrCountCommaSeparated(words);
            for (int i = 0; i < list.GetSize(); ++i)
                m_WordIndex.AddOrCount(list.GetWord(i));
        }
        m_Dictionary->wordStore.AddEntry(m_HeadWord, words, int32_t(m_HeadWord.size()), 0, uint8_t(kind));
        m_Modified = 1;
    }
    if (!quiet) {
        // After a split this is the last word of the list, so that word is shown rather than the
        // one passed in.
        const std::string head = m_HeadWord;
        ShowEntries(head, 1);
    }
}

// ---- head-word and navigation commands ----------------------------------------------------------

void DictionaryEditorModel::OnGraphClick(const QString& clicked)
{
    // In the lexicon the nodes are tag descriptions: a click adds one to the entry box on a line
    // of its own, and nothing is stored until "Update Entry".
    if (m_LexiconMode) {
        QString word = clicked;
        word.remove(u',');
        m_EntryText = trimEnd(m_EntryText);
        if (m_EntryText.isEmpty())
            m_EntryText = word;
        else
            m_EntryText += QStringLiteral("\r\n") + word;
        return;
    }
    if (!LeaveEntry())
        return;
    // Goes to ShowEntries rather than OnSearch, which would clear the graph's history and with it
    // the way back.
    ShowEntries(n8(clicked), 0);
    m_SearchText = clicked;
}

void DictionaryEditorModel::OnGoToStartEntry()
{
    // Takes the path of a typed search, so the history is cleared and the index place follows.
    // OnGoToRoot shows the same word but leaves the search box and the history as they are.
    m_SearchText = m_StartEntry;
    OnSearch();
}

void DictionaryEditorModel::OnUnlockStartEntry()
{
    // An open box needs no question.
    if (isEnabled(kStartEntryEdit))
        return;
    if (ask(m_ParentWindow,
            QStringLiteral("Start Entry needs to point to an existing word in the Dictionary.\r\nUnlock Start Entry?"),
            tw::ui::MB_YESNO) == tw::ui::IDYES)
        enable(kStartEntryEdit, true);
}

void DictionaryEditorModel::OnGoToRoot()
{
    if (!LeaveEntry())
        return;
    // Trimmed here, because ShowEntries looks the word up as it is given apart from its case.
    ShowEntries(n8(m_StartEntry.trimmed()), 0);
}

void DictionaryEditorModel::OnDeleteHeadWord()
{
    if (!m_Dictionary || !LeaveEntry())
        return;
    if (m_FoundEntryMode && m_FoundEntry.IsSet()) {
        // The entry "Find Biggest" opened has no head word to name: the
        // question shows its words, as "Delete Entry" does.
        const DictionaryEntry* found = foundEntry();
        // foundEntry has told the user already and ended the mode.
        if (!found)
            return;
        if (ask(m_ParentWindow, QStringLiteral("Delete the current entry:\r\n") + w(found->GetText()),
                tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
            return;
        UndoStep step(*this, QStringLiteral("Delete Head Word"));
        // Read before the entry is taken out of its bucket, as it is needed below to compare with
        // the graph's root.
        const uint32_t hash = found->hash;
        // The index is looked up from the key at the last moment, so it is the entry's place now,
        // not the one it had when it was found.
        m_Dictionary->wordStore.GetBucket(m_FoundEntry.slot)->TakeAt(m_FoundEntry.IndexIn(m_Dictionary->wordStore));
        m_FoundEntry = {};
        m_EntryText.clear();
        ++m_EntryShown;
        m_FoundEntryMode = 0;
        m_Modified = 1;
        // The graph still drawn around the head word of the entry shows it as it is now.
        const QString root = m_Graph.RootWord();
        // Only hashes are compared, since the found entry carries no spelling of its head word. On
        // a match the graph is drawn again without the deleted entry.
        if (!root.isEmpty() && HashWord(lower(n8(root))) == hash) {
            ShowEntries(n8(root), 0);
            m_Status = QStringLiteral("Number of entries %1").arg(m_Dictionary->GetEntryCount());
        }
        return;
    }
    // The word comes from the search box, not from the head word on show, and is lower-cased as it
    // is in the store.
    const std::string word = lower(trim8(n8(m_SearchText)));
    // Read before the history is changed below. It is where the graph goes after the deletion,
    // with the start entry when there is no previous word.
    QString back = m_Graph.GetPreviousWord();
    if (back.isEmpty())
        back = m_Dictionary->description;
    const std::string backWord = lower(n8(back));
    const bool hasEntries = !EntriesOf(word).empty();
    // Deleting the start entry is asked about in other words and empties the start entry below, so
    // that the dictionary does not point to a word it lacks.
    const bool isStart = hasEntries && w(word).compare(m_Dictionary->description, Qt::CaseInsensitive) == 0;
    if (hasEntries) {
        const QString question = isStart
            ? QStringLiteral("Do you want to delete the start entry head-word: '") + w(word) + QStringLiteral("'?")
            : QStringLiteral("Do you want to delete the Head Word: '") + w(word) + QStringLiteral("'?");
        if (ask(m_ParentWindow, question, tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
            return;
    }
    UndoStep step(*this, QStringLiteral("Delete Head Word"));
    int counted = 0, images = 0;
    if (hasEntries) {
        if (isStart) {
            m_Dictionary->description.clear();
            m_StartEntry.clear();
        }
        // The list is read again after each removal, since the old pointers no longer hold. A
        // failed removal ends the loop, which would otherwise never get empty.
        for (std::vector<DictionaryEntry*> left = EntriesOf(word); !left.empty(); left = EntriesOf(word)) {
            if (!m_Dictionary->wordStore.RemoveEntry(word, left.front()))
                break;
            ++counted;
        }
        // Run once after all entries are gone, so that pictures shared between them go too. The
        // main thesaurus and the lexicon are left out of this.
        images = m_MainThesaurusMode || m_LexiconMode ? 0 : m_Dictionary->RemoveUnusedImages();
    }
    m_Modified = 1;
    // The deleted word is taken out of the history, so that the back node does not lead to it
    // again.
    if (counted > 0) {
        m_Graph.PopHistory();
        m_Graph.ForgetWord(w(word));
    }
    if (!m_Dictionary->images.m_entries.empty())
        m_Status = QStringLiteral("Removed %1 entries and %2 images").arg(counted).arg(images);
    else
        m_Status = QStringLiteral("Number of entries %1").arg(m_Dictionary->GetEntryCount());
    // Saved because ShowEntries below puts the entry count into m_Status.
    const QString status = m_Status;
    // The graph never shows the word just deleted: when it was the only word
    // to go back to (the start entry reached directly), nothing is shown.
    if (counted > 0 && backWord == word)
        showNoEntries();
    else
        ShowEntries(backWord, 0);
    m_Status = status;
}

void DictionaryEditorModel::OnCopyHeadWord()
{
    if (!m_Dictionary)
        return;
    // The command takes two presses: the first shows the box for the new word and changes the
    // caption, the second makes the copy.
    if (m_CopyMode == 0) {
        if (m_HeadWord.empty() || m_LexiconMode)
            return;
        show(kNewHeadWordEdit, true);
        m_CopyCaption = QStringLiteral("OK ?");
        m_NewHeadWord.clear();
        m_CopyMode = 1;
        return;
    }
    if (!m_NewHeadWord.isEmpty() && (!tw::wordsCanBeStored(m_ParentWindow, m_NewHeadWord) || !LeaveEntry()))
        return;   // the new head word waits in its box
    // From here the copy mode ends whatever follows, so an empty box on the second press works as
    // a cancel.
    show(kNewHeadWordEdit, false);
    m_CopyCaption = QStringLiteral("Copy");
    m_CopyMode = 0;
    if (m_NewHeadWord.isEmpty())
        return;
    const std::string target = lower(n8(m_NewHeadWord));
    m_HeadWord = lower(m_HeadWord);
    // Copying a word onto itself would give it each of its entries twice.
    if (target == m_HeadWord)
        return;
    UndoStep step(*this, QStringLiteral("Copy"));
    const std::vector<DictionaryEntry*> sources = EntriesOf(m_HeadWord);
    struct Copy { std::string text; uint8_t kind; };
    // Texts and kinds are taken out first: the sources are pointers into the store, which the
    // AddEntry calls below change.
    std::vector<Copy> copies;
    for (const DictionaryEntry* e : sources)
        copies.push_back({e->GetText(), e->tags[0]});
    for (const Copy& c : copies)
        m_Dictionary->wordStore.AddEntry(target, c.text, int32_t(m_HeadWord.size()), 0, c.kind);
    m_Modified = 1;
    if (m_Dictionary->GetEntryCount() == 1 || m_StartEntry.isEmpty()) {
        m_StartEntry = w(m_HeadWord);
        lockStartEntryUnlessEmpty();
    }
    m_Status = QStringLiteral("Number of entries %1").arg(m_Dictionary->GetEntryCount());
    m_SearchText = w(target);
    // The count was set after the copies were added; it is kept over ShowEntries, which writes the
    // status line itself.
    const QString status = m_Status;
    ShowEntries(target, 0);
    m_Status = status;
}

void DictionaryEditorModel::OnDeleteChildren()
{
    if (m_HeadHash == 0 || m_SelectedEntry == -1 || m_HeadWord.empty() || !m_Dictionary || m_LexiconMode)
        return;
    if (m_KindIndex < 0)
        m_KindIndex = 0;
    // The words come from the box as it stands, typed changes included, and the question below
    // names how many there are.
    m_EntryText = NormaliseEntryText(m_EntryText);
    CWordList words;
    words.AddOrCountCommaSeparated(n8(m_EntryText));
    if (ask(m_ParentWindow,
            QStringLiteral("This will take all the current %1 entry words and find if they have Head word, then "
                           "delete it, potentionally messing up the dictionary. Are you sure?")
                .arg(words.GetSize()),
            tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
        return;
    UndoStep step(*this, QStringLiteral("Del Children"));
    int removed = 0;
    for (int i = 0; i < words.GetSize(); ++i) {
        // Each child loses its first entry only; one with several entries stays a head word.
        // Children without entries are passed over and not counted.
        const std::string word = lower(words.GetWord(i));
        const std::vector<DictionaryEntry*> entries = EntriesOf(word);
        if (!entries.empty() && m_Dictionary->wordStore.RemoveEntry(word, entries.front()))
            ++removed;
    }
    m_Modified = 1;
    m_Status = QStringLiteral("Entries %1, Removed %2").arg(m_Dictionary->GetEntryCount()).arg(removed);
}

void DictionaryEditorModel::OnAddSynonyms()
{
    // Both thesauri must be there, as the user's one is asked first and the main one is read when
    // it lacks the word. Their entries are not mixed.
    if (m_HeadHash == 0 || m_SelectedEntry < 0 || m_HeadWord.empty() || !m_Dictionary || !m_MainThesaurus ||
        !m_UserThesaurus || m_LexiconMode)
        return;
    // Read through cursors of our own: the main frame's dictionaries may be read
    // by its look-up worker at the same time.
    const CDictionary* source = m_UserThesaurus->wordStore.Lookup(m_HeadWord) ? m_UserThesaurus : m_MainThesaurus;
    std::string collected;
    WordCursor cursor;
    for (const DictionaryEntry* e = source->wordStore.FindFirst(m_HeadWord, cursor); e;
         e = source->wordStore.FindNext(cursor)) {
        const int kind = e->tags[0];
        // Antonyms are no synonyms, and notes and pictures are no word lists, so none of them goes
        // into the collected text.
        if (kind == kKindAntonym || kind == kKindNote || kind == kKindImage)
            continue;
        collected += e->GetText() + ", ";
    }
    // Each entry added ", " behind its text; this takes off the last one, and also leaves nothing
    // when the entries were all blank.
    while (!collected.empty() && (collected.back() == ',' || std::isspace(static_cast<unsigned char>(collected.back()))))
        collected.pop_back();
    if (collected.empty())
        return;
    // Only the entry box changes; the store follows with "Update Entry". The blank line sets the
    // new words apart, and the empty piece it makes is dropped when they are stored.
    if (m_EntryText.isEmpty())
        m_EntryText = w(collected);
    else
        m_EntryText += QStringLiteral("\r\n\r\n") + w(collected);
}

// ---- strips, "Find Biggest", "Add Date" ------------------------------------------------------------

void DictionaryEditorModel::OnToolsMenu(int code)
{
    // A code that is not listed does nothing.
    switch (code) {
    case kToolLowerCase: MakeEntryLowerCase(); break;
    case kToolPastForms: MakeEntryPastForms(); break;
    case kToolIngForms: MakeEntryIngForms(); break;
    case kToolBaseForms: MakeEntryBaseForms(); break;
    case kToolShuffle: ShuffleEntryWords(); break;
    case kToolSort: SortEntryWords(); break;
    case kToolSelfReference: OnSelfReference(); break;
    default: break;
    }
}

void DictionaryEditorModel::OnFindBiggest()
{
    // The typed text is settled first, because the found entry will replace it in the box.
    if (!m_Dictionary || m_LexiconMode || !LeaveEntry())
        return;
    m_FoundEntryMode = 0;
    m_FoundEntry = {};
    const DictionaryEntry* best = nullptr;
    int bestSlot = -1, bestIndex = -1;
    size_t bestLength = 0;
    // Each bucket yields its longest entry and the longest of those wins. Lengths are those of the
    // unpacked text.
    for (int slot = 2; slot < 16; ++slot) {
        const CWordBucket* b = m_Dictionary->wordStore.GetBucket(slot);
        int slotBest = -1;
        size_t slotLength = 0;
        for (int i = 0; i < b->GetSize(); ++i) {
            const size_t n = b->GetAt(i)->GetText().size();
            // The first entry counts even with an empty text, so a bucket that is not empty yields
            // a candidate. Of equally long ones the first stays, as only a longer one replaces it.
            if (slotBest < 0 || n > slotLength) {
                slotBest = i;
                slotLength = n;
            }
        }
        if (slotBest >= 0 && (!best || slotLength > bestLength)) {
            best = b->GetAt(slotBest);
            bestSlot = slot;
            bestIndex = slotBest;
            bestLength = slotLength;
        }
    }
    if (best) {
        const CWordBucket* b = m_Dictionary->wordStore.GetBucket(bestSlot);
        // The ordinal is counted from the first entry of the same hash, as ShowEntries does. With
        // the group starting at 40 and the entry at 43 it is 3.
        openFoundEntry(EntryKey::Of(*best, bestSlot, bestIndex - b->LowerIndexOf(best->hash)), *best);
    }
    if (m_KindIndex < 0)
        m_KindIndex = 0;
    OnSelectKind();
}

void DictionaryEditorModel::openFoundEntry(const EntryKey& key, const DictionaryEntry& entry)
{
    // The hash is set while the head word stays empty: commands that need a head word refuse, and
    // those that can handle a found entry test m_FoundEntryMode and the key.
    m_HeadHash = entry.hash;
    m_FoundEntry = key;
    m_FoundEntryMode = 1;
    m_HeadWord.clear();
    m_SearchText.clear();
    clearShownEntries();
    m_EntryText = w(entry.GetText());
    for (size_t i = 0; i < m_KindCodes.size(); ++i)
        if (m_KindCodes[i] == entry.tags[0]) {
            m_KindIndex = int(i);
            break;
        }
    // Only the text and its tools are opened here, as the update of a found entry stores the text
    // and not the kind.
    enable(kEntryEdit, true);
    enable(kUpdateEntry, true);
    enable(kToolsStrip, true);
    OnSelectKind();
}

void DictionaryEditorModel::OnAddDate()
{
    // Written at once, so the choice holds without a save of the dictionary.
    m_SettingsShown.setInt(QStringLiteral("Settings"), QStringLiteral("DictAddDate"), m_AddDate);
}

// ---- files --------------------------------------------------------------------------------------

void DictionaryEditorModel::showNoEntries()
{
    // Brings the editor to the state of no word at all. Unlike listEntries it draws no root node
    // and leaves the status line alone.
    m_FoundEntryMode = 0;
    m_FoundEntry = {};
    m_HeadHash = 0;
    m_HeadWord.clear();
    clearShownEntries();
    m_EntryText.clear();
    setEntryCommandsEnabled(false);
    m_Graph.Clear();
}

void DictionaryEditorModel::clearShownEntries()
{
    // The lists and the selection are emptied together: one left filled would no longer match the
    // others by index.
    ++m_EntryShown;
    m_ShownWord.clear();
    m_ListLines.clear();
    m_EntryTexts.clear();
    m_EntryKinds.clear();
    m_EntryKeys.clear();
    m_SelectedEntry = -1;
}

DictionaryEntry* DictionaryEditorModel::selectedEntry()
{
    if (!m_Dictionary || m_SelectedEntry < 0 || size_t(m_SelectedEntry) >= m_EntryKeys.size())
        return nullptr;
    // The key is resolved for each command, so the pointer is fresh. The way below is taken when
    // the entry was changed or removed since it was listed.
    if (DictionaryEntry* e = m_EntryKeys[size_t(m_SelectedEntry)].Resolve(m_Dictionary->wordStore))
        return e;
    // Shown again as it is now; what the writer typed stays in the entry box.
    const QString typed = m_EntryText;
    const std::string head = m_HeadWord;
    ask(m_ParentWindow,
        QStringLiteral("The entry is no longer in the dictionary as it was listed: a command since has changed or "
                       "removed it.\r\nThe head word is shown again; the text you typed is kept in the entry box."),
        tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    // Listing again renews the keys and empties the box, so the typed text is put back right after
    // it. Null tells the caller to give up, as no line is selected any more.
    ShowEntries(head, 0);
    m_EntryText = typed;
    enable(kEntryEdit, true);   // so that it can be copied
    return nullptr;
}

DictionaryEntry* DictionaryEditorModel::foundEntry()
{
    if (!m_Dictionary || !m_FoundEntryMode || !m_FoundEntry.IsSet())
        return nullptr;
    if (DictionaryEntry* e = m_FoundEntry.Resolve(m_Dictionary->wordStore))
        return e;
    ask(m_ParentWindow,
        QStringLiteral("The entry found by Find Biggest is no longer in the dictionary: a command since has changed "
                       "or removed it.\r\nThe text you typed is kept in the entry box."),
        tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    // Leaves the mode for good: with the hash at 0 further updates stop at their first test, while
    // the typed text stays in the box.
    m_FoundEntryMode = 0;
    m_FoundEntry = {};
    m_HeadHash = 0;
    enable(kUpdateEntry, false);
    return nullptr;
}

void DictionaryEditorModel::applyModeControls(bool lexicon)
{
    // The lexicon has tags instead of kinds and one entry for a word, so the kind combo and "Add
    // Entry" are off for it.
    enable(kKindCombo, !lexicon);
    enable(kAddEntry, !lexicon);
    // Turned on for either sort of file. OnLoad switches them off again for a second-format
    // dictionary, so it has to do that after this call.
    enable(kCleanUp, true);
    enable(kMerge, true);
    for (int id : {kRemove, kCopy, kAddImage, kAllImages})
        enable(id, !lexicon);
    m_ToolsStripShown = !lexicon;
}

void DictionaryEditorModel::refreshAfterLoad()
{
    // Undo steps belong to the dictionary that was just replaced and cannot be applied to the new
    // one.
    DiscardUndo();
    m_CleanUpAdvised = 0;
    show(kSaveAs, !m_LexiconMode && !m_MainThesaurusMode);
    m_Dictionary = &m_OwnDictionary;
    m_Status = EntryCountText();
    m_StartEntry = m_Dictionary->description;
    m_Description = m_Dictionary->name;
    m_Version = m_Dictionary->version;
    m_Modified = 0;
    // Takes in m_FileName along with the three boxes, so callers run SetOwnFile before this
    // method. In the other order the new name would count as a typed change.
    KeepFieldsAsStored();
    m_HeadHash = 0;
    m_HeadWord.clear();
    m_SearchText.clear();
    clearShownEntries();
    m_FoundEntryMode = 0;
    m_FoundEntry = {};
    m_Graph.Clear();
    m_Graph.ClearHistory();
    if (!m_StartEntry.isEmpty() && m_StartEntry != QStringLiteral("<none>"))
        m_SearchText = m_StartEntry;
    enable(kStartEntryEdit, m_StartEntry.isEmpty() && !m_TraitMode);
    // The search reads m_LexiconMode to decide about case, so callers set the mode before they
    // come here.
    if (!m_SearchText.isEmpty())
        OnSearch();
}

void DictionaryEditorModel::LoadDictionaryFile(const QString& fileName)
{
    // Names that come from project files must be single file names: nothing is
    // read or later written outside the "Dictionaries" folders.
    const QString name = tw::paths::fromStored(fileName);
    if (!tw::paths::isSafeComponent(name)) {
        ask(m_ParentWindow, QStringLiteral("The dictionary name is not a single file name:\r\n") + fileName,
            tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    // Finds the file for a bare name among the dictionary folders; an empty path or a missing file
    // is treated as a failed load below.
    const QString path = CUserDiffData(kProduct, kSubfolder).FindDataFile(name);
    if (path.isEmpty() || !FileExists(path) || !readDictionaryFile(m_OwnDictionary, path)) {
        // Nothing was read: nothing may be saved under that name either.
        if (!m_Dictionary) {
            m_FileName.clear();
            KeepFieldsAsStored();
        }
        m_Status = QStringLiteral("The dictionary could not be loaded: ") + name;
        return;
    }
    // Reached only after a good read, so a failed load keeps the old mode along with the old
    // dictionary.
    m_LexiconMode = 0;
    const bool lexicon = QFileInfo(path).suffix() == QStringLiteral("pos");
    applyModeControls(lexicon);
    if (lexicon) {
        m_LexiconMode = 1;
        m_Caption = QStringLiteral("POS Lexicon");
    }
    SetOwnFile(path);
    refreshAfterLoad();
}

bool DictionaryEditorModel::readDictionaryFile(CDictionary& into, const QString& path)
{
    // The dictionary reports a damaged file or one of another type itself; a
    // file it cannot open it passes over in silence.
    QFile file(path);
    // An empty reason means that the file can be opened; the checks go from missing to not a file
    // to the system's own error text.
    QString reason;
    const QFileInfo info(path);
    if (!info.exists())
        reason = QStringLiteral("The file does not exist.");
    else if (!info.isFile())
        reason = QStringLiteral("It is not a file.");
    else if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        tw::noteFileRead(path, false, reason, tw::ReadFailure::CallerSays);
    }
    if (!reason.isEmpty()) {
        ask(m_ParentWindow, QStringLiteral("The dictionary could not be read: ") + path + QStringLiteral("\r\n") + reason,
            tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return false;
    }
    // Opened just to learn whether it can be read; LoadInstead gets the path and reads the file
    // itself.
    file.close();
    // A file that does not load leaves `into` exactly as it was: what the
    // editor holds stays its own dictionary, standing in for no other file.
    return into.LoadInstead(path) == 1;
}

void DictionaryEditorModel::KeepFieldsAsStored()
{
    // The order must be that of the list in FieldsChanged, which compares the two as a whole.
    m_StoredFields = {m_FileName, m_StartEntry, m_Description, m_Version};
}

bool DictionaryEditorModel::FieldsChanged() const
{
    // Before the boxes were first filled nothing typed can be told apart.
    return !m_StoredFields.isEmpty() && QStringList{m_FileName, m_StartEntry, m_Description, m_Version} != m_StoredFields;
}

bool DictionaryEditorModel::askSaveChanges()
{
    // The open entry is settled before the dictionary is asked about: storing it can set
    // m_Modified, which is tested below.
    if (!LeaveEntry())
        return false;
    if (!m_Dictionary) {
        // No dictionary holds what was typed in its boxes: it goes only when the writer says so.
        const tw::ui::TypedTextQuestion question{
            QStringLiteral("No dictionary is loaded: what you typed in the File Name, Start Word, Description and "
                           "Version boxes cannot be kept.\r\n\r\nLet it go?"),
            QString(), QStringLiteral("Let it go")};
        // The keep action returns false, as without a dictionary there is nowhere to keep the
        // text.
        return tw::ui::mayDropTypedText(m_ParentWindow, FieldsChanged(), question, [] { return false; });
    }
    if (!m_Modified && !FieldsChanged())
        return true;
    const int answer = ask(m_ParentWindow,
                           QStringLiteral("The dictionary had been changed.\nDo you want to save the changes?"),
                           tw::ui::MB_YESNOCANCEL);
    // Cancel stops the command that asked. No lets it go on and gives the changes up.
    if (answer == tw::ui::IDCANCEL)
        return false;
    // A save that failed or was declined also stops the command, so that the changes are not lost
    // to the next dictionary.
    if (answer == tw::ui::IDYES)
        return SaveDictionary() != 0;
    return true;
}

std::vector<OfferedDictionary> OfferedDictionaries(const QString& extensions)
{
    const CUserDiffData data(kProduct, kSubfolder);
    QStringList paths;
    data.ListFiles(extensions, paths, QString(), true);
    // A path inside this folder marks the dictionary as shipped, which the chooser shows as its
    // origin.
    const QString shippedFolder = data.GetFactoryFolder();
    std::vector<OfferedDictionary> offered;
    for (const QString& path : paths)
        offered.push_back({tw::paths::lastComponent(path), path, tw::paths::isInside(shippedFolder, path)});
    // Sorted without regard to case, so that "animals" and "Birds" stand in the order a reader
    // expects.
    std::sort(offered.begin(), offered.end(), [](const OfferedDictionary& a, const OfferedDictionary& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return offered;
}

QString DictionaryEditorModel::chooseDictionary(const QString& caption, const QString& extensions,
                                                const QString& filter)
{
    DictionaryChoice choice;
    choice.caption = caption;
    choice.folder = CUserDiffData(kProduct, kSubfolder).GetUserFolder();
    choice.filter = filter;
    // Without a chooser set, the plain file dialog opens in the user's folder. Either way an empty
    // path means cancelled.
    if (!chooseDictionaryFile)
        return tw::ui::getOpenFileName(m_ParentWindow, caption, choice.folder, filter);
    choice.offered = OfferedDictionaries(extensions);
    return chooseDictionaryFile(choice);
}

void DictionaryEditorModel::OnLoad()
{
    // Changes are settled before a file is chosen, since the dictionary read next takes the place
    // of m_OwnDictionary.
    if (!askSaveChanges())
        return;
    const QString path = chooseDictionary(
        QStringLiteral("Load Dictionary"), QStringLiteral("*.dic;*.dcc;*.userdc;*.pos"),
        QStringLiteral("Tamblewick/Korrin Dictionary Files (*.dic *.dcc *.userdc);;"
                       "Tamblewick/Korrin Dictionary Files (*.dic);;"
                       "Tamblewick/Korrin Partial Dictionary Files (*.dcc);;User Thesaurus additions (*.userdc);;"
                       "Tamblewick/Korrin Lexicon Files (*.pos)"));
    if (path.isEmpty())
        return;
    // A file that cannot be read leaves the editor as it was: its dictionary,
    // its name and its modified flag. The status line says so, not what the
    // command before did.
    if (!readDictionaryFile(m_OwnDictionary, path)) {
        const QString name = tw::paths::lastComponent(path);
        m_Status = QStringLiteral("The dictionary could not be loaded: ") + name;
        // Only the graph shows the failure; list, name and modified flag still belong to the
        // dictionary that was open.
        ShowMessageGraph(name, QStringLiteral("Not Loaded"), QString());
        return;
    }
    m_LexiconMode = 0;
    // Before refreshAfterLoad, which records the file name as stored, and before the test of the
    // name below.
    SetOwnFile(path);
    if (m_FileName == QStringLiteral("en_thesaurus.userdc"))
        ask(m_ParentWindow,
            QStringLiteral("You are editing User Thesaurus file.\r\nEntries in User Thesaurus will display instead of "
                           "the entries in the General Thesaurus."),
            tw::ui::MB_OK);
    const bool lexicon = QFileInfo(path).suffix() == QStringLiteral("pos");
    // Sets the controls for the sort of file first; the second-format case below then takes three
    // of them back.
    applyModeControls(lexicon);
    if (lexicon) {
        m_LexiconMode = 1;
    } else if (m_OwnDictionary.secondFormat) {
        enable(kCleanUp, false);
        enable(kMerge, false);
        enable(kRemove, false);
    }
    refreshAfterLoad();
}

void DictionaryEditorModel::OnCreateNew()
{
    // An edited dictionary is not dropped without the question Load and Close ask.
    if (!askSaveChanges())
        return;
    const QString folder = CUserDiffData(kProduct, kSubfolder).CreateUserFolder();
    QString path = tw::ui::getSaveFileName(
        m_ParentWindow, QStringLiteral("Create New Dictionary"), folder + u'/',
        QStringLiteral("Tamblewick/Korrin Partial Dictionary (*.dcc);;Tamblewick/Korrin Dictionary (*.dic)"),
        QStringLiteral("dcc"));
    // Cancelling here leaves everything as it was, because the old dictionary is emptied only
    // after a file was chosen.
    if (path.isEmpty())
        return;
    m_LexiconMode = 0;
    for (int id : {kKindCombo, kAddEntry, kCleanUp, kMerge, kRemove})
        enable(id, true);
    m_ToolsStripShown = true;
    m_CleanUpAdvised = 0;
    // The editor's own dictionary is used again, so each part is reset by hand; a part left out
    // would carry over into the new file.
    m_OwnDictionary.wordStore.RemoveAll();
    m_OwnDictionary.images.RemoveAll();
    m_OwnDictionary.fileName.clear();
    m_OwnDictionary.description.clear();
    m_OwnDictionary.name.clear();
    m_OwnDictionary.version = QStringLiteral("1.0");
    m_OwnDictionary.secondFormat = 0;
    m_OwnDictionary.loaded = 0;
    m_Dictionary = &m_OwnDictionary;
    DiscardUndo();
    writeDictionary(path);
    SetOwnFile(path);
    m_Status = QStringLiteral("Number of entries 0");
    m_Modified = 0;
    m_HeadHash = 0;
    m_HeadWord.clear();
    m_SearchText.clear();
    // The boxes take the values of the empty dictionary before KeepFieldsAsStored records them, so
    // a fresh dictionary does not count as changed.
    m_StartEntry.clear();
    m_Description.clear();
    m_Version = QStringLiteral("1.0");
    KeepFieldsAsStored();
    // Open until the first entry is added; setStartEntryIfFirst then fills the box and locks it.
    enable(kStartEntryEdit, true);
    clearShownEntries();
    m_FoundEntryMode = 0;
    m_FoundEntry = {};
    m_Graph.Clear();
    m_Graph.ClearHistory();
}

int DictionaryEditorModel::writeDictionary(const QString& path)
{
    // After OnCloseButton has emptied the word store, a write would replace the file with an empty
    // dictionary.
    if (m_ClosedEmpty)
        return 0;
    // The main thesaurus, edited in place, is the language data's own: it
    // saves through its Save, so that one standing in for a file it could not
    // read puts what was changed meanwhile on that file once it reads whole
    // and never writes over it. The editor's own copy keeps the file it shows
    // (a failed Load leaves it as it was) and is written as it is.
    // Every write error ends here, reported; none leaves the command.
    QString error;
    int saved = 0;
    try {
        if (m_MainThesaurusMode) {
            saved = m_Dictionary->Save(path, &error);
        } else if (m_Dictionary->ReadOfFileFailed(path)) {
            // A file that failed to read is not written over, and the reason for that failure is
            // given as the error.
            error = tw::unreadFileReason(path);
        } else {
            // The dictionary is first written to memory and goes to the file as one piece, so an
            // exception in Write leaves the file as it was.
            tw::ArchiveWriter ar;
            m_Dictionary->Write(ar);
            saved = tw::saveFileAtomic(path, ar.data(), &error) ? 1 : 0;
        }
    } catch (const std::exception& e) {
        // Becomes the error text, so it is reported below like any other failed write.
        error = QString::fromLocal8Bit(e.what());
    }
    if (saved != 1) {
        // Messages that already open with one of these phrases are shown as they are; others get
        // the heading in front, so that it does not appear twice.
        const bool said = error.startsWith(QStringLiteral("File could not be saved")) ||
                          error.startsWith(QStringLiteral("The dictionary was not saved"));
        ask(m_ParentWindow, said ? error : QStringLiteral("File could not be saved: ") + error,
            tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return 0;
    }
    FileWritten(path);
    return 1;
}

void DictionaryEditorModel::FileWritten(const QString& path)
{
    ++m_Saves;
    ItemDictionaryWritten(path);
    // Only files in the user's folder are noted, each name once without regard to case.
    const QString name = tw::paths::lastComponent(path);
    if (tw::paths::isInside(CUserDiffData(kProduct, kSubfolder).GetUserFolder(), path) &&
        !m_WrittenFiles.contains(name, Qt::CaseInsensitive))
        m_WrittenFiles << name;
}

QString DictionaryEditorModel::SavedStatusText(const QString& path)
{
    const QFileInfo info(path);
    return QStringLiteral("Dictionary saved: %1 in %2").arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
}

namespace {

bool sameFile(const QString& a, const QString& b)
{
    // An empty path matches nothing, not even another empty one, so a dictionary without a file
    // does not count as the owner of one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Two existing files are compared by canonical path, which sees through links. When one does
    // not exist there is no canonical path, and the cleaned absolute paths are compared instead.
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

} // namespace

QString DictionaryEditorModel::ownPathOf(const QString& path)
{
    const CUserDiffData data(kProduct, kSubfolder);
    // A shipped file maps to the same name in the user's folder, so saving leaves the shipped one
    // alone. Any other file is its own target.
    if (tw::paths::isInside(data.GetFactoryFolder(), path))
        return UserDictionaryPath(tw::paths::lastComponent(path));
    return QFileInfo(path).absoluteFilePath();
}

QString DictionaryEditorModel::SaveTarget(bool mayAsk, QString* refusal)
{
    // An empty result with a text in refusal is a reason to tell; an empty one without a text
    // means that the user said no and needs no message.
    refusal->clear();
    if (m_FileName.trimmed().isEmpty()) {
        *refusal = QStringLiteral("The dictionary has no file name.\r\nType a file name before saving.");
        return {};
    }
    if (!tw::paths::isSafeComponent(m_FileName)) {
        *refusal = QStringLiteral("The file name must be a single name, without folders: ") + m_FileName;
        return {};
    }
    // A name typed into the File Name box goes beside the dictionary's own file.
    QString target = m_FilePath;
    // With a.dic open and "b.dic" typed in the box, the target is b.dic in the folder of a.dic.
    // Without an own file it is the user's folder.
    if (target.isEmpty() || tw::paths::lastComponent(target) != m_FileName) {
        const QString folder = m_FilePath.isEmpty() ? CUserDiffData(kProduct, kSubfolder).GetUserFolder()
                                                    : QFileInfo(m_FilePath).absolutePath();
        target = tw::paths::childPath(folder, m_FileName);
    }
    // Only a file can be written over: anything else there makes the write fail and say why.
    if ((m_FileIsOwn && sameFile(target, m_FilePath)) || !QFileInfo(target).isFile())
        return target;
    const QFileInfo info(target);
    const QString where = info.fileName() + QStringLiteral(" in ") + QDir::toNativeSeparators(info.absolutePath());
    // A caller that may not ask gets a refusal instead of a question, so a file other than the
    // dictionary's own is not replaced unasked.
    if (!mayAsk) {
        *refusal = QStringLiteral("Dictionary not saved: ") + where +
                   QStringLiteral(" is another file; Save asks before replacing it");
        return {};
    }
    const int answer = ask(m_ParentWindow,
                           QStringLiteral("%1 is another file than the dictionary you are editing.\r\n\r\n"
                                          "Replace it with this dictionary?")
                               .arg(where),
                           tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2 | tw::ui::MB_ICONWARNING);
    if (answer != tw::ui::IDYES)
        return {};
    return target;
}

void DictionaryEditorModel::SetOwnFile(const QString& path)
{
    // Used after a load and after a save. After a save outside the shipped folder the own file is
    // the one just written, so the next save replaces it without a question.
    m_FilePath = ownPathOf(path);
    // A shipped dictionary is saved as the user's copy: a copy that is there
    // already is not the file that was read.
    m_FileIsOwn = sameFile(m_FilePath, path);
    m_ReadFromShipped = tw::paths::isInside(CUserDiffData(kProduct, kSubfolder).GetFactoryFolder(), path);
    m_FileName = tw::paths::lastComponent(path);
}

int DictionaryEditorModel::SaveDictionary()
{
    // Nothing to save counts as saved, so a caller that waits for 1 can go on.
    if (!m_Dictionary)
        return 1;
    // The boxes go into the dictionary the crossed way OnInitDialog read them: Description into
    // name, the start entry into description.
    m_Dictionary->name = m_Description;
    m_Dictionary->description = m_StartEntry;
    m_Dictionary->version = m_Version;
    // The box shows the dated version only once it is written.
    if (m_AddDate)
        m_Dictionary->version = MakeVersionStamp(m_Dictionary->version);
    // A dictionary without a start entry is not saved. The box is unlocked before the message, so
    // the user can fill it in right away.
    if (!m_MainThesaurusMode && m_Dictionary->description.isEmpty()) {
        enable(kStartEntryEdit, true);
        ask(m_ParentWindow, kNoStartEntry, tw::ui::MB_OK);
        return 0;
    }
    // Nothing written must never be reported as saved.
    QString refusal;
    const QString path = SaveTarget(true, &refusal);
    if (path.isEmpty()) {
        if (!refusal.isEmpty())
            ask(m_ParentWindow, refusal, tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return 0;
    }
    if (!writeDictionary(path))
        return 0;
    m_Version = m_Dictionary->version;
    // Sets m_FileName, which KeepFieldsAsStored below records; the other order would leave the
    // dictionary looking changed after a save under a new name.
    SetOwnFile(path);
    m_Status = SavedStatusText(path);
    m_Modified = 0;
    KeepFieldsAsStored();
    return 1;
}

void DictionaryEditorModel::OnSave()
{
    if (!m_Dictionary)
        return;
    // The message graph replaces the word's graph, and the tip appears when listEntries has met a
    // head word with two entries of one kind.
    if (SaveDictionary() == 1)
        ShowMessageGraph(m_FileName, QStringLiteral("Dictionary Saved"),
                         m_CleanUpAdvised ? QStringLiteral("Tip: Run Clean-Up") : QString());
}

void DictionaryEditorModel::OnSaveAs()
{
    if (!m_Dictionary)
        return;
    // Set before the dialog, so a cancelled "Save As" leaves these in the dictionary; the boxes
    // and the modified flag are as before.
    m_Dictionary->version = m_Version;
    m_Dictionary->name = m_Description;
    m_Dictionary->description = m_StartEntry;
    if (m_AddDate)
        m_Dictionary->version = MakeVersionStamp(m_Version);
    if (m_MainThesaurusMode)
        return;
    if (m_Dictionary->description.isEmpty()) {
        enable(kStartEntryEdit, true);
        ask(m_ParentWindow, kNoStartEntry, tw::ui::MB_OK);
        return;
    }
    // Creates the user's folder if need be, so that the dialog has a place to open in.
    const QString folder = CUserDiffData(kProduct, kSubfolder).CreateUserFolder();
    QString path = tw::ui::getSaveFileName(
        m_ParentWindow, QStringLiteral("Save Dictionary"), folder + u'/' + m_FileName,
        QStringLiteral("Tamblewick/Korrin Dictionary File (*.dic);;Tamblewick/Korrin Partial Dictionary File (*.dcc)"),
        QStringLiteral("dic"));
    if (path.isEmpty())
        return;
    const QString name = tw::paths::lastComponent(path);
    if (name.isEmpty())
        return;
    // The new name is taken only when the file was written.
    if (!writeDictionary(path))
        return;
    SetOwnFile(path);
    m_Status = SavedStatusText(path);
    m_Modified = 0;
    KeepFieldsAsStored();
}

bool DictionaryEditorModel::OnCloseButton(const std::function<FetchProgress*()>& openProgress)
{
    // False keeps the window open: the user cancelled, went on editing, or the save did not
    // succeed.
    if (!askSaveChanges())
        return false;
    // The graph's layout is stopped before the entries go.
    m_Graph.StopLayout();
    // The progress window is optional; without one the same clearing runs unseen.
    FetchProgress* progress = openProgress ? openProgress() : nullptr;
    if (progress) {
        progress->SetCaption(QStringLiteral("Wait..."));
        progress->SetTitle(QStringLiteral("Cleaning up entries"));
        progress->SetMessage(QStringLiteral("Depending on the size of the dictionary, this may take a few seconds"));
        progress->SetPos(0);
        progress->Pump();
        progress->SetCloudText(QStringLiteral("Wat"), 0xFFD5C2);
        progress->Pump();
        progress->ClearCancelled();   // closing cannot be stopped
    }
    m_Graph.StopLayout();
    m_WordIndex.RemoveAll();
    // The fourteen steps are the buckets 2 to 15, one colour each. Clearing them one by one lets
    // the progress window repaint in between.
    for (int step = 0; step < 14; ++step) {
        if (progress) {
            progress->AddCloudText(QStringLiteral("  "), closeStepColour(step));
            progress->Pump();
            progress->ClearCancelled();
        }
        m_OwnDictionary.wordStore.GetBucket(2 + step)->RemoveAll();
    }
    // From here writeDictionary refuses, so that nothing can save the emptied store over the
    // user's file.
    m_ClosedEmpty = true;
    DiscardUndo();
    return true;
}

} // namespace dicted
