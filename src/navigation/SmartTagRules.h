#pragma once
// The rules behind the smart tag, smart link and tag search dialogs, without
// windows: the web search template, how a tag's parameter changes with its
// action, the tabs of the project document clouds, the "timecolors.clr"
// palette, the list of project tags and the tag search with its colours, and
// the question before a tag of the same name is replaced. Window thread only
// (the palette touches files; the search touches records).
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

class ProjectHost;
class ProjectItemArray;
class QWidget;
class TraitsItemList;
struct TraitsItem;

// The web search template (WebSearchTemplate) is shared with the top bar's tag following.
#include "navigation/WebSearchTemplate.h"

// What "Open Web Page" makes of a parameter: an empty one becomes the web
// search template; one that does not begin with "http" gets "https://" in
// front (what the user typed is kept).
QString WebPageParameter(const QString& parameter);
// What "Enter Text at cursor" makes of it: an empty parameter, or the web
// search template, becomes the tag's name.
QString TextAtCursorParameter(const QString& parameter, const QString& tagName);
// A parameter as stored: every "," becomes a blank (tag lists are comma lists).
QString StoredTagParameter(QString parameter);
// The path "Create New Dictionary" writes: a file name typed without an
// extension gets ".dcc"; "" stays "".
QString NewDictionaryPath(const QString& chosenPath);

// A tab of the project document clouds: caption, colour (COLORREF), and the
// kind of the items it shows.
struct DocumentTab {
    const char* caption;
    uint32_t color;
    int key;
};
// The tabs of the smart link dialog and the tag picker: the document kinds,
// "User Tags" (key 0) and "General" (key 500).
extern const DocumentTab kLinkTabs[11];
// The tabs of the smart tags dialog: the document kinds and "User Defined Tags" (key 0).
extern const DocumentTab kSmartTagTabs[10];

inline constexpr uint32_t kPlainTagColor = 0xF8E1CF;   // a tag made in the dialogs
// The name a tag made by a dialog's add box gets.
inline constexpr char kNewTagName[] = "New Tag";
// A plain tag (no link) that still has the name its add box gave it: its name
// field shows the name as the program's text, which the writer's first text
// replaces whole.
bool IsGivenTagName(const TraitsItem& tag);
// The parameter an action puts in for a tag (the web search address, the
// tag's own name for the text at the cursor): shown as the program's text.
bool IsGivenTagParameter(int action, const QString& parameter, const QString& tagName);
inline constexpr uint32_t kTypedSearchTagColor = 0xC8DCDC;
inline constexpr char kTimeColorsFile[] = "timecolors.clr";
inline constexpr char kLinkedColorNotice[] = "Set by the linked item's Color Tag";

// Fills palette from "timecolors.clr" in the Settings data folders (the
// user's copy first); when it cannot be read, from the count default colours
// followed by white, each swatch holding its colour also as its kind. The
// palette is left unmodified.
void LoadTimeColors(TraitsItemList& palette, const uint32_t* defaults, int count);
// Writes a modified palette to the user's "timecolors.clr": the file as it
// is now with the colours this palette added or dropped since it was filled
// (SaveSettingsPalette), never the stand-in defaults over a file that could
// not be read. A file that cannot be written is said; the palette stays
// marked modified.
void SaveTimeColors(TraitsItemList& palette);

// Whether tag may go into list where it would replace the tag of the same
// name (TraitsItemList::SetOrAddItem): true when there is none, or when it
// holds what the writer set for it as tag does (SameTagContents). Else the
// writer is asked over parent, "Keep it" (No) the default, and true only for
// "Replace it".
bool MayReplaceSameNamedTag(QWidget* parent, const TraitsItemList& list, const TraitsItem& tag);
// Whether two tags of one name hold the same: the document they link to (none
// for both), the action, the trigger, the parameter, and the colour of a tag
// linked to nothing (a linked tag's colour follows its document).
bool SameTagContents(const TraitsItem& a, const TraitsItem& b);

// The smart tags of a side file that reads whole at last, after its document
// showed shown in their place (stand-ins: never stored as the writer's) and
// the writer made tags of them. What the writer did wins tag by tag: a tag
// taken away from what was shown goes, one added or set (a tag not shown as
// it is) stays; every other tag of the file stays as the file has it, in its
// order. Where the file holds a tag of the name of one the writer added or
// set, with other contents (another linked document too), neither is lost:
// the writer's keeps the name, the file's is kept beside it under a free one
// ("Anna (2)"; a name a merge numbered before gets a new number, not a second
// one), and one notice over parent says so, naming the side file at metaPath.
// Identical contents are one tag: a file's tag the writer holds already under
// a name a merge numbered is not kept twice, so a second merge of the same
// file changes nothing. tags then holds the merge, modified. Names are
// compared as TakenTagName compares them.
void MergeTagsReadAgain(TraitsItemList& tags, const std::vector<TraitsItem>& shown, const TraitsItemList& read,
                        const QString& metaPath, QWidget* parent);

// Why the tag at index of list (-1: a new one) cannot be named name: a blank
// name, or the name of another of its tags (two tags of one name could not be
// told apart). A null string when it can.
QString TakenTagName(const TraitsItemList& list, const QString& name, int index);

// Replaces out with the project's tags: one per document (a forced rebuild
// through the host), then copies of the project's user tags. out is left
// as it was when there are none.
void BuildProjectTags(ProjectHost& host, TraitsItemList& out);

// The tag search: the text documents (kinds 2, 7, 14) whose tags match the
// texts of searchTags (mode 0 all, 1 any, 2 none; whole: equal ignoring
// case, else contained ignoring case), appended to out in tree order, each
// in the tag palette colour of its colour tag, or randomColor() without one.
void SearchTaggedDocuments(ProjectItemArray& items, const TraitsItemList& searchTags, int mode, bool whole,
                           TraitsItemList& out, const std::function<uint32_t()>& randomColor);
