#pragma once
// Reading project documents as plain text (the AI context). No windows.
#include <string>

#include <QString>

// Text from the bytes of a text file, decoded by its first bytes: EF BB BF
// UTF-8 (mark skipped), FF FE UTF-16 little-endian, FE FF UTF-16 big-endian,
// otherwise UTF-8 without a mark. A trailing odd byte of UTF-16 is dropped.
QString DecodeUnicodeText(const std::string& bytes);
// The whole text file decoded as above; "" when it cannot be read.
QString ReadUnicodeTextFile(const QString& path);
// An AI chat transcript as context: every "[###" becomes "[".
QString ChatTranscriptAsContext(QString text);
