#include "editor/TopBarLayout.h"

#include <algorithm>

#include "platform/ColorRef.h"

using tw::GetBValue;
using tw::GetGValue;
using tw::GetRValue;
using tw::RGB;

TopBarGeometry LayoutTopBar(int width, const TopBarSizes& s)
{
    TopBarGeometry g;
    const int d = s.titleRowHeight;
    int iconX = d / 2;
    if (s.showPin) {
        g.pin = QRect(0, 0, d, d);
        iconX = d;
    }
    g.icon = QRect(iconX, 0, d, d);
    const int titleLeft = g.icon.x() + d;
    // The title keeps room to be read: on a narrow bar the revision stepper
    // goes first, then the colour-tag stepper.
    const int titleMinimum = std::min(kTopBarTitleMinimumRows * d, std::max(0, width - titleLeft));
    int revisionWidth = s.revisionWidth;
    int colorTagWidth = s.colorTagWidth;
    if (width - titleLeft - colorTagWidth - revisionWidth < titleMinimum)
        revisionWidth = 0;
    if (width - titleLeft - colorTagWidth - revisionWidth < titleMinimum)
        colorTagWidth = 0;
    g.revision = revisionWidth ? QRect(width - revisionWidth, 0, revisionWidth, d) : QRect();
    g.colorTag = colorTagWidth ? QRect(width - colorTagWidth - revisionWidth, 0, colorTagWidth, d) : QRect();
    g.title = QRect(titleLeft, 0, std::max(0, width - colorTagWidth - revisionWidth - titleLeft), d);
    const double scale = s.tagRowScale > 0 ? s.tagRowScale : 1.0;
    g.tagRow = QRect(0, d, width, int((s.tagRowHeight + 4) / scale));
    return g;
}

namespace {

int channel(float value)
{
    return std::clamp(int(value), 0, 255);
}

} // namespace

uint32_t TopBarShade(uint32_t background, float add)
{
    return RGB(channel(0.8f * float(GetRValue(background)) + add), channel(0.8f * float(GetGValue(background)) + add),
               channel(0.8f * float(GetBValue(background)) + add));
}

uint32_t TopBarInitialRowColor(uint32_t background)
{
    return TopBarShade(background, 33.199997f);
}

uint32_t TopBarRowColor(uint32_t background, int colorTag, uint32_t tagColor)
{
    if (colorTag <= 0)
        return TopBarShade(background, 35.999996f);
    const auto mix = [](int b, int t) { return channel(0.8f * float(b) + 0.19999999f * float(t)); };
    return RGB(mix(GetRValue(background), GetRValue(tagColor)), mix(GetGValue(background), GetGValue(tagColor)),
               mix(GetBValue(background), GetBValue(tagColor)));
}

uint32_t TopBarSwatchColor(int colorTag, uint32_t tagColor)
{
    return colorTag <= 0 ? 0xF0F0F0 : tagColor;
}
