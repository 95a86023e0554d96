#include "sheets/SheetPalette.h"

#include "controls/DrawHelpers.h"
#include "items/TraitsItemList.h"
#include "itemviews/TraitsWnd.h"

namespace SheetPalette {

void Load(TraitsItemList& list, const QString& fileName, const uint32_t* colors, int count)
{
    if (!list.LoadSettingsPalette(fileName)) {
        list.RemoveAll();
        for (int i = 0; i < count; ++i)
            list.AddColorSwatch(colors[i], int(colors[i]));
        list.AddColorSwatch(0xFFFFFF, 0xFFFFFF);
    }
    list.paletteAsRead = list.items;
    list.modified = 0;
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
