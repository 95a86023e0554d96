#pragma once
// The content of the rich text control: cells of one UTF-16 code unit each,
// the exchange form of editing and undo (text cells), character and highlight
// styles and the rules of the background colouring. No windows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/ColorRef.h"

namespace tw {

constexpr char16_t kEndMarker = 26;         // the one cell that ends every content (its last: isEndMarkerAt)
constexpr char16_t kTagCode = u'~';         // a tag cell's code; its style's kind makes it a tag
constexpr char16_t kLineFeed = 10;
constexpr uint8_t kContinuationStyle = 255; // a line break typed with Shift+Enter

// One element of the content. x, y and width are written by the layout (pixels
// relative to the text origin; a line is never wider than 32,767 pixels and a
// cell's width is held to that); highlight only by the highlighting passes.
// Twelve bytes: a transcript of ten million cells is held and laid out whole.
struct Cell {
    int32_t y = 0;
    int16_t x = 0;
    int16_t width = 0;
    char16_t code = 0;
    uint8_t style = 0;
    uint8_t highlight = 0;
};
static_assert(sizeof(Cell) == 12);

// The exchange form: what undo commands, the clipboard records and
// GetTextRange carry.
struct TextCell {
    char16_t code = 0;
    uint8_t style = 0;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};
using TextCells = std::vector<TextCell>;

// Every code unit of the text one cell, all with the same style.
TextCells toTextCells(const QString& text, uint8_t style = 0);
// A whole content: the text's cells, then the end marker (so that a text
// ending in U+001A keeps it).
TextCells toContentCells(const QString& text);
QString textOf(const TextCells& cells);

// The private clipboard form: 4-byte records (code little-endian, style id,
// a zero byte); a trailing part shorter than a record is ignored.
std::string encodeClipboardRecords(const TextCells& cells);
TextCells decodeClipboardRecords(std::string_view bytes);

// One classification of characters for every word rule of the control.
bool isSpaceCode(char16_t c);        // white space
bool isAlnumCode(char16_t c);        // letter or digit
// Where word-wise moves, selection and re-layout stop: white space, one of
// ! " ' ( ) , - . : ; ? or the tag code.
bool isDelimiterCode(char16_t c);

enum class StyleKind : uint8_t { Plain = 0, Role = 1, Function = 2, Block = 3 };

// A value of the character or the highlight style table.
struct CharStyle {
    COLORREF background = 0;
    COLORREF textColor = 0;
    bool hasBackground = false;
    bool hasTextColor = false;
    uint8_t kind = 0;      // StyleKind
    QString name;          // tag name: markers, menus, selected text, blocks
    QString label;         // drawn instead of the name when set; never stored
    bool isTag() const { return kind >= 1 && kind <= 3; }
};

struct HighlightEntry {
    QString text;
    uint8_t id = 0;
};

// What the highlighting passes colour. An id of 0 switches its pass off.
struct HighlightRules {
    std::vector<HighlightEntry> words;     // whole words, letter case matters
    std::vector<HighlightEntry> phrases;   // anywhere in the text
    uint8_t quoteId = 0;
    uint8_t quoteMode = 0;                 // 0 keep, 1 curly double, 2 straight double, 3 curly single
    uint8_t commentId = 0;
    uint8_t urlId = 0;
    uint8_t italicId = 0;
    uint8_t boldId = 0;
};

} // namespace tw
