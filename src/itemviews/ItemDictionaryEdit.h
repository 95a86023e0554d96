#pragma once
// Browsing and editing an item dictionary as a tree of head words: the
// nodes shown around a head word, adding a head word or a sub-entry, deleting
// an entry from its parent, taking a dropped picture. The "Keywords" and
// "User Dictionary" dialogs are built on these; no windows here.
//
// Head words are narrow (Windows-1252) and lower case; an entry's text is a
// comma-separated list of sub-entries, a sub-entry being a word or a picture
// reference "<#IMG:n>" into the dictionary's own pictures.
#include <string>
#include <vector>

#include <QString>

#include "controls/DrawHelpers.h"
#include "language/Dictionary.h"

class QPushButton;
class QWidget;
namespace tw { class CFroceDirectedGraph; }

namespace tw::itemdict {

constexpr COLORREF kRootColor = 0xB2A9DC;

std::string narrowLower(const QString& word);
QString wide(const std::string& bytes);

struct GraphNode {
    QString text;
    COLORREF color = 0xFFFFFF;
    int id = 0;
    bool shaded = false;   // entries of kind 101
};

// The sub-entries of every entry of the word (looked up in lower case), in
// store order, coloured by the entry's kind.
std::vector<GraphNode> EntryNodes(CDictionary& dict, const QString& word);
// True when the word (in lower case) is a head word.
bool HasHeadWord(CDictionary& dict, const QString& word);

enum class AddResult { SameWord, Added, AlreadyThere, Refused };
// "Add Entry" while a word is shown: the trimmed text becomes a sub-entry of
// the shown word's first entry (made with kind 102 when there is none),
// unless it is there already ignoring case or is the shown word itself.
// Refused, with nothing stored, when the code page cannot hold a word of it
// (tw::unstorableWords: the dialogs say which first).
AddResult AddSubEntry(CDictionary& dict, const QString& shownWord, const QString& text);
// "Add Entry" with nothing shown: the trimmed, lower-cased text becomes a head
// word with an empty entry of kind 102, and the start entry when there is
// none. Returns the head word ("" for blank text, or text the code page
// cannot hold: nothing is stored).
QString AddHeadWord(CDictionary& dict, const QString& text);

struct DeleteOptions {
    bool pictureReferences = true;   // "#img:n" stands for "<#IMG:n>"; unused pictures go afterwards
    bool everyParentEntry = false;   // remove from every entry of the parent, not only the first holding it
    bool removeEmptiedEntries = true;
};
struct DeleteOutcome {
    bool foundInParent = false;
    bool ownEntryRemoved = false;
    bool changed() const { return foundInParent || ownEntryRemoved; }
};
// Deletes a word (trimmed, lower case) from its parent's entries and its own
// first entry. The word's sub-entries keep their own entries.
DeleteOutcome DeleteEntry(CDictionary& dict, const std::string& doomed, const std::string& parent,
                          const DeleteOptions& options);

// The size a dropped picture is stored at for items of the given height: at
// most 4h wide and h high, keeping its shape; sharpened when shrunk to less
// than half its width. ignore: narrower than 2 pixels.
struct PictureFit {
    int width = 0, height = 0;
    bool resize = false, sharpen = false, ignore = false;
};
PictureFit FitDroppedPicture(int width, int height, int itemHeight);
// Reads a picture file through the image engine (its limits apply), flattens
// transparency onto white, converts to 24 bits and fits it. false when the
// file gives no usable picture.
bool PrepareDroppedPicture(const QString& path, int itemHeight, CISImageEx& out);
// Stores the picture in the dictionary: as a new entry of kind 104 under the
// shown word, or, with no word shown, as a new head word (its reference in
// lower case) that becomes the start entry when there is none. Returns the
// head word to show; "" (nothing stored) when the dictionary's file has no
// room for the picture (FitsPictureBudget).
QString AddPictureEntry(CDictionary& dict, const QString& shownWord, const CISImageEx& picture);

// Shows a head word (already in lower case) in a word graph: the root, a node
// for every sub-entry (shaded for kind 101), the back node; starts the layout.
void ShowInGraph(CFroceDirectedGraph& graph, CDictionary& dict, const QString& word);
// A push button of the dictionary dialogs, named "button<id>", never default.
QPushButton* DialogButton(QWidget* parent, const QString& text, int id);

// "Parent, Word" mode: parent + ", " + word, unless the parent is empty or
// is the start entry (compared case-sensitively).
QString ComposeWithParent(const QString& word, const QString& parent, const QString& startEntry);
// The text colour an item of that fill gets (stored in its kind).
COLORREF ItemTextColor(COLORREF fill);

} // namespace tw::itemdict
