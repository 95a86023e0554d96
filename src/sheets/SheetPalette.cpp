#include "sheets/SheetPalette.h"

#include "controls/DrawHelpers.h"
#include "items/TraitsItemList.h"
#include "itemviews/TraitsWnd.h"

namespace SheetPalette {

void Load(TraitsItemList& list, const QString& fileName, const uint32_t* colors, int count)
{
    std::vector<uint32_t> swatches(colors, colors + count);
    swatches.push_back(0xFFFFFF);
    list.LoadSettingsPaletteOr(fileName, swatches);
}

void Save(TraitsItemList& list, const QString& fileName)
{
    if (list.modified)
        list.SaveSettingsPalette(fileName);
}

tw::CTraitsWnd* CreateBar(QWidget* parent, TraitsItemList* list)
{
    auto* bar = new tw::CTraitsWnd(parent);
    bar->m_pList = list;
    bar->m_bPaletteMode = 1;
    bar->m_strCaption.clear();
    bar->m_crBack = tw::fromQColor(parent->palette().color(QPalette::Button));
    bar->SetTextSize(100);
    return bar;
}

uint32_t SwatchColor(const TraitsItemList& list, int index)
{
    if (index < 0 || index >= list.GetSize())
        return 0;
    return list.items[size_t(index)].color;
}

} // namespace SheetPalette
