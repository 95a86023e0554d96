/*
 * Turns the raw bytes of a text file into a QString, choosing the encoding by the byte order mark,
 * and adapts chat transcripts for use as context.
 */
#include "navigation/ItemText.h"

#include "platform/FileIO.h"

QString DecodeUnicodeText(const std::string& bytes)
{
    // Unsigned bytes are needed: as a signed char 0xEF would be negative and match none of the
    // marks.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.data() + 3, qsizetype(n - 3));
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool little = b[0] == 0xFF;
        QString text;
        text.reserve(qsizetype((n - 2) / 2));
        // The bound keeps each pair inside the buffer: FF FE 41 00 42 gives "A", and the lone 42
        // is never read as half a character.
        for (size_t i = 2; i + 1 < n; i += 2)
            text.append(QChar(char16_t(little ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1]))));
        return text;
    }
    return QString::fromUtf8(bytes.data(), qsizetype(n));
}

QString ReadUnicodeTextFile(const QString& path)
{
    std::string bytes;
    if (path.isEmpty() || !tw::readWholeFile(path, bytes))
        return {};
    return DecodeUnicodeText(bytes);
}

QString ChatTranscriptAsContext(QString text)
{
    text.replace(QStringLiteral("[###"), QStringLiteral("["));
    return text;
}
