/*
 * Looks up, adds and deletes the words of an item dictionary and shows them in a graph. A head
 * word is stored as lower-case bytes of code page 1252, and its entries hold their sub-items as
 * comma-separated text, so an edit splits that text into a word list, changes the list and joins
 * it again. Pictures live in the dictionary's image collection and are named from entries by a tag
 * with their id. Changes are made to the dictionary in memory; saving it is left to the caller.
 */
#include "itemviews/ItemDictionaryEdit.h"

#include <algorithm>

#include <QPushButton>

#include "controls/WordGraph.h"
#include "imaging/ISImageEx.h"
#include "imaging/PictureBudget.h"
#include "itemviews/ItemCanvas.h"
#include "language/WordList.h"
#include "platform/CodePage.h"
#include "platform/StorableWords.h"

namespace tw::itemdict {

namespace {

// Text made only of blanks, tabs and line ends becomes empty.
std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

// The key form of a word: lookups that go through it ignore case. It does not trim, so outer
// blanks stay part of the key.
std::string narrowLower(const QString& word)
{
    return cp::lower8(cp::toCp1252(word));
}

QString wide(const std::string& bytes)
{
    return cp::fromCp1252(bytes);
}

std::vector<GraphNode> EntryNodes(CDictionary& dict, const QString& word)
{
    std::vector<GraphNode> nodes;
    const std::string w = narrowLower(word);
    if (w.empty())
        return nodes;
    // One head word can have several entries. FindNextEntry continues the walk FindEntry began, so
    // no other search of the store may run inside this loop.
    for (DictionaryEntry* e = dict.wordStore.FindEntry(w); e; e = dict.wordStore.FindNextEntry()) {
        QStringList parts;
        SplitCommaListW(e->GetText(), parts);
        const int kind = e->tags[0];
        const COLORREF color = GetWordKindColor(kind, 0xFFFFFF);
        // Antonyms are shaded and carry the id 101; other nodes carry their kind as id.
        for (const QString& p : parts)
            nodes.push_back({p, color, kind == kKindAntonym ? 101 : kind, kind == kKindAntonym});
    }
    return nodes;
}

// An empty word is never a head word. The lookup uses FindEntry, so do not call this in the middle
// of a FindNextEntry walk.
bool HasHeadWord(CDictionary& dict, const QString& word)
{
    const std::string w = narrowLower(word);
    return !w.empty() && dict.wordStore.FindEntry(w) != nullptr;
}

AddResult AddSubEntry(CDictionary& dict, const QString& shownWord, const QString& text)
{
    // Checked before the conversion, since characters outside the code page would not survive it.
    if (!unstorableWords(text).isEmpty())
        return AddResult::Refused;
    const std::string t = trim(cp::toCp1252(text));
    if (cp::lower8(t) == narrowLower(shownWord))
        return AddResult::SameWord;
    const std::string head = narrowLower(shownWord);
    // A missing head word is created with an empty text and looked up again to get its entry. When
    // the word has several entries, the first one found takes the new text.
    DictionaryEntry* e = dict.wordStore.FindEntry(head);
    if (!e) {
        dict.wordStore.AddEntry(head, std::string(), int32_t(head.size()), 0, kKindDisplayFirst);
        e = dict.wordStore.FindEntry(head);
        if (!e)
            return AddResult::AlreadyThere;
    }
    CWordList list;
    list.AddOrCountCommaSeparatedNoCase(e->GetText());
    // A word already in the list is only counted, so the size tells the outcome: "red,blue" plus
    // "BLUE" stays at 2 and gives AlreadyThere.
    const int before = list.GetSize();
    list.AddOrCountNoCase(t);
    e->SetText(list.JoinComma());
    return list.GetSize() > before ? AddResult::Added : AddResult::AlreadyThere;
}

// Returns the word as stored, so " Red " comes back as "red"; an empty result means the text was
// refused or blank. The first word added also names a dictionary that has no description.
QString AddHeadWord(CDictionary& dict, const QString& text)
{
    if (!unstorableWords(text).isEmpty())
        return {};
    const std::string head = trim(narrowLower(text));
    if (head.empty())
        return {};
    dict.wordStore.AddEntry(head, std::string(), int32_t(head.size()), 0, kKindDisplayFirst);
    const QString word = wide(head);
    if (dict.description.isEmpty())
        dict.description = word;
    return word;
}

// Works in two steps: the word is taken out of the parent's lists, then its own entry is removed.
// An empty parent skips the first step. Both names are used as keys just as they come, so they
// must already be in lower-case form.
DeleteOutcome DeleteEntry(CDictionary& dict, const std::string& doomed, const std::string& parent,
                          const DeleteOptions& options)
{
    DeleteOutcome out;
    const bool picture = options.pictureReferences && doomed.rfind("#img:", 0) == 0;
    // The word "#img:7" is listed in entries as "<#img:7>". Pictures are matched by prefix, so an
    // item with more text after the tag is found too.
    const std::string reference = picture ? "<" + doomed + ">" : doomed;
    if (!parent.empty()) {
        // Collect the parent's entries first: removing one disturbs the walk.
        std::vector<DictionaryEntry*> entries;
        for (DictionaryEntry* e = dict.wordStore.FindEntry(parent); e; e = dict.wordStore.FindNextEntry())
            entries.push_back(e);
        for (DictionaryEntry* e : entries) {
            CWordList list;
            list.AddOrCountCommaSeparatedNoCase(e->GetText());
            const int removed = picture ? list.RemoveFirstWithPrefixNoCase(reference) : list.RemoveNoCase(reference);
            if (!removed)
                continue;
            if (options.everyParentEntry)
                while (list.RemoveNoCase(reference)) {}
            out.foundInParent = true;
            e->SetText(list.JoinComma());
            // The loop goes on with the pointers collected above, so removing one entry must leave
            // the others where they are.
            if (list.IsEmpty() && options.removeEmptiedEntries)
                dict.wordStore.RemoveEntry(parent, e);
            if (!options.everyParentEntry)
                break;
        }
    }
    if (DictionaryEntry* own = dict.wordStore.FindEntry(doomed)) {
        dict.wordStore.RemoveEntry(doomed, own);
        out.ownEntryRemoved = true;
    }
    // Has to follow the removals, because until then the deleted text still refers to the picture.
    if (options.pictureReferences)
        dict.RemoveUnusedImages();
    return out;
}

PictureFit FitDroppedPicture(int w, int ht, int itemHeight)
{
    PictureFit fit;
    if (w < 2 || ht < 1) {
        fit.ignore = true;
        return fit;
    }
    // The box is four items wide and one high. With an item height of 25, a 400 x 100 picture
    // becomes 100 x 25 and is sharpened, as 400 exceeds 2 * 100; a 200 x 50 one is resized only.
    const QSize size = FitPictureWithin(w, ht, 4 * itemHeight, itemHeight);
    fit.width = size.width();
    fit.height = size.height();
    fit.resize = fit.width < w;
    fit.sharpen = w > 2 * fit.width;
    return fit;
}

// Works on a picture of its own and hands it to out as the last step, so an earlier failure leaves
// out untouched.
bool PrepareDroppedPicture(const QString& path, int itemHeight, CISImageEx& out)
{
    CISImageEx img;
    // Set before Load, so that transparency is known when the picture is read.
    img.m_bPngAlpha = true;
    img.m_bBmpAlpha = true;
    if (img.Load(path, IMGTYPE_UNKNOWN) != IMG_OK || img.IsEmpty())
        return false;
    // Transparent pixels are laid over white here, because a plain conversion to 24 bits has no
    // place for the alpha channel.
    if (img.HasAlpha() && img.BitsPerPixel() == 32) {
        CISImageEx white;
        if (white.Create(img.Width(), img.Height(), 24) != IMG_OK)
            return false;
        white.Fill(0xFFFFFF);
        white.AlphaBlendAt(img, 0, 0, 1.0);
        img.TakeOver(white);
    }
    if (img.BitsPerPixel() != 24 && img.ConvertTo24Bit() != IMG_OK)
        return false;
    const PictureFit fit = FitDroppedPicture(int(img.Width()), int(img.Height()), itemHeight);
    if (fit.ignore)
        return false;
    if (fit.resize && img.Resize(QSize(fit.width, fit.height)) != IMG_OK)
        return false;
    if (fit.sharpen)
        img.Sharpen();
    return out.TakeOver(img) == IMG_OK;
}

QString AddPictureEntry(CDictionary& dict, const QString& shownWord, const CISImageEx& picture)
{
    // Tested before anything is added, so a refused picture leaves the dictionary as it was; the
    // empty result tells the caller.
    if (!tw::imaging::FitsPictureBudget(dict.images.StoredPixels(), picture))
        return {};
    const std::string head = narrowLower(shownWord);
    if (!head.empty()) {
        // The entry starts with a tag without number, since the id is known only after AddImage;
        // the text is then replaced, for example by "<#IMG:7>".
        dict.wordStore.AddEntry(head, "<#IMG>", int32_t(head.size()), 0, kKindImage);
        DictionaryEntry* e = dict.wordStore.FindEntry(head);
        const int id = dict.AddImage(picture);
        if (e)
            DictionaryEntry::SetTextUncompressed(*e, "<#IMG:" + std::to_string(id) + ">");
        return wide(head);
    }
    // Without a shown word the picture becomes a head word itself, with its tag in lower case like
    // other keys.
    const int id = dict.AddImage(picture);
    const std::string word = "<#img:" + std::to_string(id) + ">";
    dict.wordStore.AddEntry(word, std::string(), int32_t(word.size()), 0, kKindImage);
    const QString w = wide(word);
    if (dict.description.isEmpty())
        dict.description = w;
    return w;
}

void ShowInGraph(CFroceDirectedGraph& graph, CDictionary& dict, const QString& word)
{
    graph.Clear();
    // The graph holds a pointer to the dictionary's pictures, so the dictionary must outlive its
    // use there.
    graph.m_pImages = &dict.images;
    graph.AddRootNode(word, kRootColor, 0);
    for (const GraphNode& n : EntryNodes(dict, word)) {
        if (n.shaded)
            graph.AddShadedNode(n.text, n.color, n.id);
        else
            graph.AddNode(n.text, n.color, n.id);
    }
    graph.AddBackNode();
    graph.StartLayout();
}

QPushButton* DialogButton(QWidget* parent, const QString& text, int id)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // Qt makes buttons in a dialog auto-default, and Enter could then press one of them; this
    // turns that off.
    b->setAutoDefault(false);
    return b;
}

// The word "red" under "colour" gives "colour, red", but just "red" when "colour" is the start
// entry or there is no parent.
QString ComposeWithParent(const QString& word, const QString& parent, const QString& startEntry)
{
    if (!parent.isEmpty() && parent != startEntry)
        return parent + QStringLiteral(", ") + word;
    return word;
}

COLORREF ItemTextColor(COLORREF c)
{
    return ContrastColor(c);
}

} // namespace tw::itemdict
