/*
 * Gathers the rules for tags that the dialogs share: the tab tables, default parameters, name
 * checks, the palette file, the project's tag list and the search by tags. Two comparisons carry
 * most of it: names are equal when their trimmed texts are, and SameTagContents() tells whether
 * two tags do the same thing, whatever their names. MergeTagsReadAgain() builds on both to join a
 * list edited in memory with the one read from the side file. The functions keep no tag state
 * between calls; results go into the lists passed in.
 */
#include "navigation/SmartTagRules.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "items/TraitsItemList.h"
#include "navigation/DocumentLists.h"
#include "navigation/ProjectHost.h"
#include "navigation/TagPalette.h"
#include "platform/UiHooks.h"
#include "project/ProjectItem.h"
#include "project/ProjectModel.h"

// Caption, colour and key of each tab, added in this order by the Smart Link dialog. The keys, not
// the captions, tell the kinds apart.
const DocumentTab kLinkTabs[11] = {
    {"Characters", 0x9B5A44, 6}, {"Places", 0x9B446E, 12},   {"Plots", 0x9B448C, 16},
    {"Images", 0x9B448C, 3},     {"Manuscript", 0x76449B, 2}, {"Notes", 0x44759B, 7},
    {"AI Chat", 0x44759B, 17},   {"Timelines", 0x44989B, 8},  {"Wordsheets", 0x449B6F, 15},
    {"User Tags", 0x9B9044, 0},  {"General", 0x958071, 500},
};

// The same keys in the same order as the first ten above, with captions and colours of its own:
// key 12 is "Places" there and "Settings" here.
const DocumentTab kSmartTagTabs[10] = {
    {"Characters", 0x9B5A44, 6}, {"Settings", 0x9B444E, 12},   {"Plots", 0x9B446F, 16},
    {"Images", 0x9B4496, 3},     {"Manuscript", 0x7C449B, 2},  {"Notes", 0x45449B, 7},
    {"AI Chat", 0x45449B, 17},   {"Timelines", 0x446F9B, 8},   {"Wordsheets", 0x449B86, 15},
    {"User Defined Tags", 0x9B9044, 0},
};

QString WebPageParameter(const QString& parameter)
{
    if (parameter.isEmpty())
        return WebSearchTemplate();
    // The test ignores case, so an address typed in capitals gets no second prefix.
    if (!parameter.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return QStringLiteral("https://") + parameter;
    return parameter;
}

QString TextAtCursorParameter(const QString& parameter, const QString& tagName)
{
    // The search template is what WebPageParameter fills in for an empty field, so it counts as
    // empty here and the tag's name takes its place.
    if (parameter.isEmpty() || parameter == WebSearchTemplate())
        return tagName;
    return parameter;
}

bool IsGivenTagName(const TraitsItem& tag)
{
    return tag.linkId == 0 && tag.text == QLatin1String(kNewTagName);
}

// True when the parameter is the one filled in by default: the search template for action 2, the
// tag's own name for action 1. An empty parameter is not a given one.
bool IsGivenTagParameter(int action, const QString& parameter, const QString& tagName)
{
    if (parameter.isEmpty())
        return false;
    return (action == 2 && parameter == WebSearchTemplate()) || (action == 1 && parameter == tagName);
}

QString StoredTagParameter(QString parameter)
{
    // Each comma becomes one space, so "red, blue" is stored with two spaces between the words.
    parameter.replace(u',', u' ');
    return parameter;
}

QString NewDictionaryPath(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return chosenPath;
    const QFileInfo info(chosenPath);
    // Only the file name is searched for a dot, not the folders: "v1.2/names" becomes
    // "v1.2/names.dcc", while "names.txt" stays as it is.
    if (!info.fileName().contains(u'.'))
        return chosenPath + QStringLiteral(".dcc");
    return chosenPath;
}

// The defaults must hold at least count values. White is added after them, so a count of 5 gives 6
// swatches.
void LoadTimeColors(TraitsItemList& palette, const uint32_t* defaults, int count)
{
    std::vector<uint32_t> swatches(defaults, defaults + count);
    swatches.push_back(0xFFFFFF);
    palette.LoadSettingsPaletteOr(QString::fromLatin1(kTimeColorsFile), swatches);
}

void SaveTimeColors(TraitsItemList& palette)
{
    if (palette.modified)
        palette.SaveSettingsPalette(QString::fromLatin1(kTimeColorsFile));
}

// Returns the message to show, or an empty string when the name is free. The tag at index is
// skipped so that it may keep its own name; with -1 the whole list is checked.
QString TakenTagName(const TraitsItemList& list, const QString& name, int index)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A tag needs a name.");
    for (size_t i = 0; i < list.items.size(); ++i)
        if (int(i) != index && list.items[i].text.trimmed() == name.trimmed())   // spaces do not tell them apart
            return QStringLiteral("This document already has a tag \"%1\".").arg(name);
    return QString();
}

bool MayReplaceSameNamedTag(QWidget* parent, const TraitsItemList& list, const TraitsItem& tag)
{
    const auto same = std::find_if(list.items.begin(), list.items.end(),
                                   [&](const TraitsItem& t) { return t.text == tag.text; });
    if (same == list.items.end())
        return true;
    // Replacing a tag by one with the same contents loses nothing, so the question is left out.
    if (SameTagContents(*same, tag))
        return true;
    return tw::ui::messageBox(parent,
                              QStringLiteral("There is already a tag \"%1\" here, with a colour, action or text of "
                                             "its own.\r\n\r\nReplace it with this one?")
                                  .arg(tag.text),
                              QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2,
                              {QStringLiteral("Replace it"), QStringLiteral("Keep it")}) == tw::ui::IDYES;
}

bool SameTagContents(const TraitsItem& a, const TraitsItem& b)
{
    // Colour counts only between two plain tags. Two links to the same document that differ in
    // colour alone are the same, since a link's colour can come from its document's colour tag or
    // be picked at random. If just one of them is a link, the linkId test already tells them
    // apart.
    const bool plain = a.linkId == 0 && b.linkId == 0;
    return a.linkId == b.linkId && a.note == b.note && a.extra1 == b.extra1 && a.extra2 == b.extra2 &&
           (!plain || a.color == b.color);
}

namespace {

bool sameTagName(const QString& a, const QString& b)
{
    return a.trimmed() == b.trimmed();   // as TakenTagName: spaces do not tell them apart
}

// Gives the first match as a pointer into the vector, valid only until that vector changes.
const TraitsItem* findTag(const std::vector<TraitsItem>& tags, const QString& name)
{
    const auto at = std::find_if(tags.begin(), tags.end(), [&](const TraitsItem& t) { return sameTagName(t.text, name); });
    return at == tags.end() ? nullptr : &*at;
}

// A name without the number a merge gave it: "Anna (2)" is "Anna".
QString baseTagName(const QString& name)
{
    // Only the last number goes: "Anna (2) (3)" becomes "Anna (2)". The number needs a space and
    // some text before it, so "Anna(2)" and "(2)" stay whole.
    static const QRegularExpression numbered(QStringLiteral("^(.*\\S)\\s+\\(\\d+\\)$"));
    const QString trimmed = name.trimmed();
    const QRegularExpressionMatch m = numbered.match(trimmed);
    return m.hasMatch() ? m.captured(1) : trimmed;
}

// One tag under two names: the same contents, and names that differ only
// in the number a merge gave one of them.
bool sameTagUnderAnotherName(const TraitsItem& a, const TraitsItem& b)
{
    return baseTagName(a.text) == baseTagName(b.text) && SameTagContents(a, b);
}

} // namespace

// Joins three states: shown is the starting point, tags holds the writer's present list, and read
// is the file's. Changes by the writer win the name, and the file wins where the writer changed
// nothing. With nothing shown, a writer's "Anna" linked to 5 and a file's "Anna" linked to 9 give
// "Anna" (5) and "Anna (2)" (9).
void MergeTagsReadAgain(TraitsItemList& tags, const std::vector<TraitsItem>& shown, const TraitsItemList& read,
                        const QString& metaPath, QWidget* parent)
{
    // A copy, because tags is emptied at the end. The pointers in placed lead into it and are
    // compared by address, so it must not change during the merge.
    const std::vector<TraitsItem> writers = tags.items;
    // The writer's own: a tag not shown as it is now.
    const auto own = [&](const TraitsItem& tag) {
        const TraitsItem* was = findTag(shown, tag.text);
        return !was || !SameTagContents(*was, tag);
    };
    std::vector<TraitsItem> merged;
    std::vector<const TraitsItem*> placed;
    const auto isPlaced = [&](const TraitsItem* tag) { return std::find(placed.begin(), placed.end(), tag) != placed.end(); };
    // The writer's own tag that holds the file's under another name (one a
    // merge before this one kept beside the writer's): nullptr when none.
    const auto heldElsewhere = [&](const TraitsItem& file) -> const TraitsItem* {
        for (const TraitsItem& mine : writers)
            if (!sameTagName(mine.text, file.text) && own(mine) && sameTagUnderAnotherName(mine, file))
                return &mine;
        return nullptr;
    };
    QStringList renamed;
    for (const TraitsItem& file : read.items) {
        // Taken away by the writer from what was shown.
        if (findTag(shown, file.text) && !findTag(writers, file.text))
            continue;
        const TraitsItem* mine = findTag(writers, file.text);
        const bool conflict = mine && own(*mine) && !SameTagContents(*mine, file);
        if (!conflict) {
            // If the writer's own tag of this name is here, its contents equal the file's and no
            // search is needed. Otherwise the same tag may stand in the writer's list under a
            // numbered name.
            const TraitsItem* elsewhere = mine && own(*mine) ? nullptr : heldElsewhere(file);
            if (elsewhere) {
                // Identical contents are one tag: the writer's, where the file has it.
                if (!isPlaced(elsewhere)) {
                    merged.push_back(*elsewhere);
                    placed.push_back(elsewhere);
                }
                continue;
            }
            // A tag the writer left alone is taken from the file, which may hold newer contents.
            merged.push_back(mine && own(*mine) ? *mine : file);
            if (mine)
                placed.push_back(mine);
            continue;
        }
        // Two of one name: the writer's keeps it, the file's takes a free one,
        // unless the writer holds it already under another.
        merged.push_back(*mine);
        placed.push_back(mine);
        // Keeps repeated merges from piling up copies: if the writer already has the file's "Anna"
        // as "Anna (2)", that one is used and no "Anna (3)" is made.
        if (const TraitsItem* elsewhere = heldElsewhere(file)) {
            if (!isPlaced(elsewhere)) {
                merged.push_back(*elsewhere);
                placed.push_back(elsewhere);
            }
            continue;
        }
        TraitsItem kept = file;
        const QString base = baseTagName(file.text);
        for (int n = 2;; ++n) {
            kept.text = QStringLiteral("%1 (%2)").arg(base).arg(n);
            // The number must be free in all three lists, so that a tag still to come from the
            // file or the writer does not meet its own name already taken.
            if (!findTag(merged, kept.text) && !findTag(writers, kept.text) && !findTag(read.items, kept.text))
                break;
        }
        renamed << QStringLiteral("\"%1\", the side file's \"%2\"").arg(kept.text, file.text.trimmed());
        merged.push_back(kept);
    }
    // Added by the writer; shown tags left as they were are stand-ins.
    for (const TraitsItem& mine : writers)
        if (own(mine) && !isPlaced(&mine))
            merged.push_back(mine);
    // Refilled only now that merged is complete: the file's order first, then the tags the writer
    // added.
    tags.RemoveAll();
    for (const TraitsItem& tag : merged)
        tags.AppendItem(&tag);
    tags.modified = 1;
    if (!renamed.isEmpty())
        tw::ui::notice(parent,
                       QStringLiteral("The side file could be read again:\n%1\n\nIt holds smart tags named as "
                                      "ones added while it could not be read, with another linked document, action "
                                      "or text. Both are kept: the ones added keep their names, and the side file's "
                                      "are now named:\n%2")
                           .arg(QDir::toNativeSeparators(metaPath), renamed.join(QStringLiteral("\n"))),
                       tw::ui::MB_ICONINFORMATION);
}

void BuildProjectTags(ProjectHost& host, TraitsItemList& out)
{
    TraitsItemList tags;
    host.BuildDocumentTagList(tags, true, nullptr);
    if (ProjectModel* project = host.Project())
        tags.AppendItems(project->m_UserTags);
    // With no tags at all, out keeps what it held before.
    if (tags.GetSize() > 0)
        out.CopyFrom(&tags);
}

void SearchTaggedDocuments(ProjectItemArray& items, const TraitsItemList& searchTags, int mode, bool whole,
                           TraitsItemList& out, const std::function<uint32_t()>& randomColor)
{
    QStringList texts;
    searchTags.AppendTextsTo(texts);
    // New finds are appended, so colouring starts here and earlier entries keep their colours:
    // with 3 entries in out and 2 found, only indexes 3 and 4 are coloured.
    const int first = out.GetSize();
    items.FilterItemsByTags(texts, mode, whole, out);
    for (size_t i = size_t(first); i < out.items.size(); ++i) {
        TraitsItem& found = out.items[i];
        // A document's colour tag comes first. Without one the colour is random, from the caller's
        // function if it gave one, which lets a caller make the result repeatable.
        found.color = found.colorTag != 0 ? TagPaletteColor(found.colorTag)
                                          : (randomColor ? randomColor() : RandomLightColor());
    }
}
