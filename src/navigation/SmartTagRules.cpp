#include "navigation/SmartTagRules.h"

#include <algorithm>

#include <QFileInfo>

#include "items/TraitsItemList.h"
#include "navigation/DocumentLists.h"
#include "navigation/ProjectHost.h"
#include "navigation/TagPalette.h"
#include "platform/UiHooks.h"
#include "project/ProjectItem.h"
#include "project/ProjectModel.h"

const DocumentTab kLinkTabs[11] = {
    {"Characters", 0x9B5A44, 6}, {"Places", 0x9B446E, 12},   {"Plots", 0x9B448C, 16},
    {"Images", 0x9B448C, 3},     {"Manuscript", 0x76449B, 2}, {"Notes", 0x44759B, 7},
    {"AI Chat", 0x44759B, 17},   {"Timelines", 0x44989B, 8},  {"Wordsheets", 0x449B6F, 15},
    {"User Tags", 0x9B9044, 0},  {"General", 0x958071, 500},
};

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
    if (!parameter.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return QStringLiteral("https://") + parameter;
    return parameter;
}

QString TextAtCursorParameter(const QString& parameter, const QString& tagName)
{
    if (parameter.isEmpty() || parameter == WebSearchTemplate())
        return tagName;
    return parameter;
}

QString StoredTagParameter(QString parameter)
{
    parameter.replace(u',', u' ');
    return parameter;
}

QString NewDictionaryPath(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return chosenPath;
    const QFileInfo info(chosenPath);
    if (!info.fileName().contains(u'.'))
        return chosenPath + QStringLiteral(".dcc");
    return chosenPath;
}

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
    const bool plain = same->linkId == 0 && tag.linkId == 0;
    if (same->note == tag.note && same->extra1 == tag.extra1 && same->extra2 == tag.extra2 &&
        (!plain || same->color == tag.color))
        return true;
    return tw::ui::messageBox(parent,
                              QStringLiteral("There is already a tag \"%1\" here, with a colour, action or text of "
                                             "its own.\r\n\r\nReplace it with this one?")
                                  .arg(tag.text),
                              QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2,
                              {QStringLiteral("Replace it"), QStringLiteral("Keep it")}) == tw::ui::IDYES;
}

void BuildProjectTags(ProjectHost& host, TraitsItemList& out)
{
    TraitsItemList tags;
    host.BuildDocumentTagList(tags, true, nullptr);
    if (ProjectModel* project = host.Project())
        tags.AppendItems(project->m_UserTags);
    if (tags.GetSize() > 0)
        out.CopyFrom(&tags);
}

void SearchTaggedDocuments(ProjectItemArray& items, const TraitsItemList& searchTags, int mode, bool whole,
                           TraitsItemList& out, const std::function<uint32_t()>& randomColor)
{
    QStringList texts;
    searchTags.AppendTextsTo(texts);
    const int first = out.GetSize();
    items.FilterItemsByTags(texts, mode, whole, out);
    for (size_t i = size_t(first); i < out.items.size(); ++i) {
        TraitsItem& found = out.items[i];
        found.color = found.colorTag != 0 ? TagPaletteColor(found.colorTag)
                                          : (randomColor ? randomColor() : RandomLightColor());
    }
}
