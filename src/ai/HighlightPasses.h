#pragma once
// The colouring passes of the rich text control: listed words and phrases,
// quoted dialogue, *italic* and **bold** emphasis, "//" comments and web
// addresses. They colour whole lines of a copy of the text's codes (a
// HighlightBuffer) and never touch the renderer, so the highlighter thread
// runs them while the window thread edits; the window thread then puts the
// ids (and, in a quote mode, the rewritten quotes) into the cells. Each later
// pass paints only cells no earlier pass has coloured.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/TextCell.h"

namespace tw {

class TextRenderer;

// A quote character a pass rewrote: at index, expected, to become code.
struct CodeRewrite {
    uint64_t index = 0;
    char16_t expected = 0;
    char16_t code = 0;
};

class HighlightBuffer {
public:
    // The whole lines that cells first..last touch, widened as the line-wide
    // passes widen them; first > last when first >= last (last may lie beyond
    // the text) or first lies beyond the text.
    static std::pair<uint64_t, uint64_t> LinesOf(const Cell* cells, uint64_t count, uint64_t first, uint64_t last);
    HighlightBuffer() = default;
    // Room for the codes of lines first..last (from LinesOf) of a text of
    // count cells and the line breaks around them: the cells copyBegin() to
    // copyEnd(), copied by CopyCodes (in parts, on several threads if need be).
    HighlightBuffer(uint64_t count, uint64_t first, uint64_t last);
    // ... copied from cells at once.
    HighlightBuffer(const Cell* cells, uint64_t count, uint64_t first, uint64_t last);
    uint64_t copyBegin() const { return m_base; }
    uint64_t copyEnd() const { return m_base + m_size; }
    void CopyCodes(const Cell* cells, uint64_t from, uint64_t to);

    bool empty() const { return m_last < m_first; }
    uint64_t first() const { return m_first; }
    uint64_t last() const { return m_last; }
    uint64_t count() const { return m_count; }   // the text's cells when the copy was taken
    char16_t code(uint64_t i) const { return i - m_base < m_size ? m_codes[i - m_base] : char16_t(0); }
    uint8_t id(uint64_t i) const { return i - m_first < m_ids.size() ? m_ids[i - m_first] : uint8_t(0); }
    // Every id of the lines back to 0 (the passes start with it).
    void clearIds() { m_ids.assign(empty() ? 0 : m_last - m_first + 1, 0); }
    // Over cells a..b of the lines (clamped): every id, or those that are oldId.
    void fill(uint64_t a, uint64_t b, uint8_t id);
    void replace(uint64_t a, uint64_t b, uint8_t newId, uint8_t oldId);
    // A quote rewritten here and noted for the cells.
    void rewrite(uint64_t i, char16_t expected, char16_t code);
    const std::vector<uint8_t>& ids() const { return m_ids; }          // of first()..last()
    const std::vector<CodeRewrite>& rewrites() const { return m_rewrites; }

    const std::atomic<bool>* stop = nullptr;   // set: the passes end early
    bool stopRequested() const { return stop && stop->load(std::memory_order_relaxed); }

private:
    uint64_t m_first = 1;
    uint64_t m_last = 0;
    uint64_t m_count = 0;
    uint64_t m_base = 0;
    uint64_t m_size = 0;
    std::unique_ptr<char16_t[]> m_codes;   // not cleared first: a long text's copy is made once
    std::vector<uint8_t> m_ids;
    std::vector<CodeRewrite> m_rewrites;
};

// All passes in their order over the buffer's lines.
void RunHighlightPasses(const HighlightRules& rules, HighlightBuffer& buffer);

// On the window thread: colours the lines that first..last touch at once.
void RunHighlightPasses(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last);

} // namespace tw
