#pragma once
// Decoding and encoding of the AI side's text files: ".chat" transcripts,
// prompt templates, "DefaultPrompt.txt" and exported block texts.
//
// Reading: EF BB BF selects UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16
// big-endian. In a marked file a sequence that does not decode becomes U+FFFD
// (an odd last byte of UTF-16 too). A file without a mark is UTF-8 when it is
// valid UTF-8 throughout, else Windows-1252 byte by byte. A file whose first
// character cannot be read (a mark alone, a bad start) is read byte by byte.
// Surrogates written as three-byte sequences each (files of earlier versions)
// read back as the pair they encode.
//
// Writing: UTF-8 with the mark before the first character (an empty text is an
// empty file); characters outside the basic plane take four bytes.
#include <string>
#include <string_view>

#include <QString>

namespace tw {

QString DecodeUnicodeText(std::string_view bytes);
// UTF-8 of the text; a lone surrogate keeps its three-byte form so it reads back.
std::string EncodeUtf8(const QString& text);
void AppendUtf8(std::string& out, const char16_t* units, size_t n);

// False when the file cannot be read; text is then left as it was.
bool ReadUnicodeTextFile(const QString& path, QString& text);
// Through a temporary file and a rename; false (the old file whole) on failure.
bool WriteUtf8TextFile(const QString& path, const QString& text, QString* error = nullptr);

} // namespace tw
