#include "ai/TextCell.h"

#include <QChar>

namespace tw {

TextCells toTextCells(const QString& text, uint8_t style)
{
    TextCells cells;
    cells.reserve(size_t(text.size()));
    for (QChar c : text)
        cells.push_back({c.unicode(), style});
    return cells;
}

TextCells toContentCells(const QString& text)
{
    TextCells cells = toTextCells(text, 0);
    cells.push_back({kEndMarker, 0});
    return cells;
}

QString textOf(const TextCells& cells)
{
    QString s(qsizetype(cells.size()), Qt::Uninitialized);
    for (size_t i = 0; i < cells.size(); ++i)
        s[qsizetype(i)] = QChar(cells[i].code);
    return s;
}

std::string encodeClipboardRecords(const TextCells& cells)
{
    std::string out(cells.size() * 4, '\0');
    for (size_t i = 0; i < cells.size(); ++i) {
        out[4 * i] = char(cells[i].code & 0xFF);
        out[4 * i + 1] = char(cells[i].code >> 8);
        out[4 * i + 2] = char(cells[i].style);
    }
    return out;
}

TextCells decodeClipboardRecords(std::string_view bytes)
{
    TextCells cells(bytes.size() / 4);
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * i);
        cells[i] = {char16_t(p[0] | (p[1] << 8)), p[2]};
    }
    return cells;
}

bool isSpaceCode(char16_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= 9 && c <= 13);
    return QChar::isSpace(char32_t(c));
}

bool isAlnumCode(char16_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return QChar::isLetterOrNumber(char32_t(c));
}

bool isDelimiterCode(char16_t c)
{
    switch (c) {
    case '!': case '"': case '\'': case '(': case ')': case ',': case '-': case '.':
    case ':': case ';': case '?': case kTagCode:
        return true;
    default:
        return isSpaceCode(c);
    }
}

} // namespace tw
