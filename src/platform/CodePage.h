#pragma once
// The program's 8-bit code page is Windows-1252, whatever the locale.
// Narrow (8-bit) text is converted to and from UTF-16 only through these calls,
// and 8-bit letter case is mapped with the same table everywhere.
#include <string>
#include <string_view>

#include <QString>

namespace tw::cp {

// Windows-1252 bytes to UTF-16. The five undefined bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same value, so every byte round-trips.
QString fromCp1252(std::string_view bytes);
// UTF-16 to Windows-1252. A character the code page cannot hold becomes '?';
// when lossless is given it is set to false in that case.
std::string toCp1252(const QString& text, bool* lossless = nullptr);
// The code-page byte for one UTF-16 unit, or -1 when it has none.
int toCp1252Byte(char16_t c);

unsigned char toUpper8(unsigned char c);
unsigned char toLower8(unsigned char c);
bool isUpper8(unsigned char c);
bool isLower8(unsigned char c);
bool isAlpha8(unsigned char c);
std::string upper8(std::string_view s);
std::string lower8(std::string_view s);

bool isValidUtf8(std::string_view bytes);
// Outside 8-bit text (e-books, CSV, word lists): UTF-8 when it is valid UTF-8
// (a leading byte-order mark is dropped), Windows-1252 otherwise.
QString decodeText(std::string_view bytes);
// The same text brought to the 8-bit form used by the language engine.
std::string readText8(std::string_view bytes);

} // namespace tw::cp
