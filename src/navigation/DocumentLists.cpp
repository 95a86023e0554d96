#include "navigation/DocumentLists.h"

#include <algorithm>

#include "core/RandMT.h"
#include "items/TraitsItemList.h"
#include "navigation/TagPalette.h"
#include "project/ProjectItem.h"

namespace {

int channel(int base, uint32_t draw)
{
    const int offset = int(double(draw) / 32767.0 * 10.0 - 5.0);   // truncated towards zero
    return std::clamp(base + offset, 0, 255);
}

} // namespace

uint32_t RandomLightColor(uint32_t r1, uint32_t r2, uint32_t r3)
{
    const int red = channel(215, r1);
    const int green = channel(215, r2);
    const int blue = channel(224, r3);
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
}

uint32_t RandomLightColor()
{
    const uint32_t r1 = CRandMT::NextUInt32() >> 17;
    const uint32_t r2 = CRandMT::NextUInt32() >> 17;
    const uint32_t r3 = CRandMT::NextUInt32() >> 17;
    return RandomLightColor(r1, r2, r3);
}

bool BuildDocumentTagList(ProjectItemArray& items, TraitsItemList& list, bool force, int64_t* savedStamp,
                          const std::function<uint32_t()>& randomColor)
{
    const int64_t stamp = int64_t(items.m_ChangeStamp);
    if (!force && savedStamp && *savedStamp == stamp)
        return false;
    for (int i = 0; i < items.GetSize(); ++i) {
        ProjectItem* rec = items.GetAt(i);
        if (!rec || rec->isFolder)
            continue;
        if (rec->linkKey == 0)
            rec->linkKey = ProjectItemArray::ComputeLinkKey(rec->folderName, rec->fileName);
        list.AddItem(rec->title, 0xE0D7D7, rec->kind, rec->linkKey, rec->colorTag);
    }
    for (TraitsItem& item : list.items)
        item.color = item.colorTag != 0 ? TagPaletteColor(item.colorTag)
                                        : (randomColor ? randomColor() : RandomLightColor());
    if (savedStamp)
        *savedStamp = stamp;
    return true;
}
