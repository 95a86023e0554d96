#pragma once
// How the rich text layout measures: advances of single code units and of
// surrogate pairs in the text font, and tag labels in the label font. The
// layout asks only this interface, so tests lay out with fixed advances and
// never depend on font pixels.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace tw {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int lineHeight() const = 0;        // the text font's character height
    virtual int ascent() const = 0;            // the text font's baseline from the line top
    virtual int charWidth(char16_t code) = 0;
    virtual int pairWidth(char16_t high, char16_t low) = 0;   // a character outside the BMP
    virtual int labelWidth(const QString& text) = 0;           // in the label font
    virtual int labelHeight() const = 0;
    virtual int labelAscent() const = 0;
    // The cached advances per code unit, each one more than the advance
    // (0: not measured yet), for the layout's loop over plain cells; null
    // when there is no such table.
    virtual const uint16_t* widthTable() const { return nullptr; }
};

// Every code unit `advance` pixels wide, pairs and label characters alike.
class FixedMeasurer : public TextMeasurer {
public:
    explicit FixedMeasurer(int advance = 8, int lineHeight = 14) : m_advance(advance), m_height(lineHeight) {}
    int lineHeight() const override { return m_height; }
    int ascent() const override { return m_height * 3 / 4; }
    int charWidth(char16_t) override { return m_advance; }
    int pairWidth(char16_t, char16_t) override { return m_advance; }
    int labelWidth(const QString& text) override { return m_advance * int(text.size()); }
    int labelHeight() const override { return m_height; }
    int labelAscent() const override { return m_height * 3 / 4; }

private:
    int m_advance;
    int m_height;
};

// Measures with real fonts; advances are rounded to whole pixels and cached
// per code unit, so a long text is laid out without asking the font again.
class FontMeasurer : public TextMeasurer {
public:
    FontMeasurer(const QFont& text, const QFont& label);
    int lineHeight() const override { return m_lineHeight; }
    int ascent() const override { return m_ascent; }
    int charWidth(char16_t code) override;
    int pairWidth(char16_t high, char16_t low) override;
    int labelWidth(const QString& text) override;
    int labelHeight() const override { return m_labelHeight; }
    int labelAscent() const override { return m_labelAscent; }
    const uint16_t* widthTable() const override { return m_widths.get(); }
    // Advances measured elsewhere with the same font (by index, -1: not
    // measured there), for the code units not measured here yet.
    void TakeWidths(const std::vector<int16_t>& widths);

private:
    struct Free {
        void operator()(uint16_t* p) const { std::free(p); }
    };

    QFontMetricsF m_text;
    QFontMetricsF m_label;
    int m_lineHeight;
    int m_ascent;
    int m_labelHeight;
    int m_labelAscent;
    // Per code unit, one more than its advance, 0 until measured. The table
    // comes zeroed from the system untouched: only the pages of the code
    // units a text uses are ever written, not 128 KB for each renderer made.
    std::unique_ptr<uint16_t[], Free> m_widths;
    std::unordered_map<uint32_t, int> m_pairWidths;
};

} // namespace tw
