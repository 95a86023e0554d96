/*
 * Turns font metrics into whole-pixel sizes for layout. Heights and ascents are fixed at
 * construction; advances are measured on first request, then answered from a table or, for
 * surrogate pairs, a map. Label widths are measured on each call.
 */
#include "ai/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tw {

FontMeasurer::FontMeasurer(const QFont& text, const QFont& label)
    : m_text(text), m_label(label), m_widths(static_cast<uint16_t*>(std::calloc(0x10000, sizeof(uint16_t))))
{
    if (!m_widths)
        throw std::bad_alloc();
    m_lineHeight = int(std::ceil(m_text.height()));
    m_ascent = int(std::round(m_text.ascent()));
    m_labelHeight = int(std::ceil(m_label.height()));
    m_labelAscent = int(std::round(m_label.ascent()));
}

int FontMeasurer::charWidth(char16_t code)
{
    uint16_t& w = m_widths[code];
    if (w == 0) {
        // A lone surrogate has no glyph of its own: the pair is measured as one.
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        const long advance = surrogate ? 0 : std::lround(m_text.horizontalAdvance(QChar(code)));
        // Storing advance plus one lets a zero-width character be kept as 1 and not measured
        // again; the clamp holds the sum to 32768, within uint16_t.
        w = uint16_t(std::clamp<long>(advance, 0, 32767) + 1);
    }
    return w - 1;
}

void FontMeasurer::TakeWidths(const std::vector<int16_t>& widths)
{
    // Widths already measured here win; a -1 entry leaves 0, so charWidth still measures it later.
    for (size_t code = 0; code < widths.size() && code < 0x10000; ++code)
        if (m_widths[code] == 0 && widths[code] >= 0)
            m_widths[code] = uint16_t(widths[code] + 1);
}

int FontMeasurer::pairWidth(char16_t high, char16_t low)
{
    // 0xD83D with 0xDE00 gives the key 0xD83DDE00, so no two pairs collide.
    const uint32_t key = (uint32_t(high) << 16) | low;
    auto it = m_pairWidths.find(key);
    if (it != m_pairWidths.end())
        return it->second;
    const QChar pair[2] = {QChar(high), QChar(low)};
    const int w = int(std::lround(m_text.horizontalAdvance(QString(pair, 2))));
    m_pairWidths.emplace(key, w);
    return w;
}

int FontMeasurer::labelWidth(const QString& text)
{
    return int(std::lround(m_label.horizontalAdvance(text)));
}

} // namespace tw
