#include "core/CSVFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <QStringDecoder>

#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace {

// What a record is parsed from: a text in UTF-16 (a pasted text), or a file's
// bytes in UTF-8 or Windows-1252, taken as they are and turned into text one
// field at a time. Every character the parser looks for (comma, double quote,
// carriage return, line feed) is a single byte in both encodings, and no byte
// of a longer UTF-8 sequence is one of them, so a field's text is the same
// whether the whole file or only the field is converted.
struct TextUnits {
    QStringView text;
    using Buffer = QString;

    qsizetype size() const { return text.size(); }
    char16_t operator[](qsizetype i) const { return text[i].unicode(); }
    void append(Buffer& buffer, qsizetype i) const { buffer += text[i]; }
    QString field(qsizetype from, qsizetype n) const { return text.sliced(from, n).toString(); }
    static QString field(Buffer&& buffer) { return std::move(buffer); }
};

struct ByteUnits {
    std::string_view bytes;
    bool utf8 = true;
    using Buffer = std::string;

    qsizetype size() const { return qsizetype(bytes.size()); }
    char16_t operator[](qsizetype i) const { return static_cast<unsigned char>(bytes[size_t(i)]); }
    void append(Buffer& buffer, qsizetype i) const { buffer += bytes[size_t(i)]; }
    QString field(qsizetype from, qsizetype n) const { return convert(bytes.substr(size_t(from), size_t(n))); }
    QString field(Buffer&& buffer) const { return convert(buffer); }

    QString convert(std::string_view piece) const
    {
        if (!utf8)
            return tw::cp::fromCp1252(piece);
        // QString::fromUtf8 drops a byte-order mark that starts what it
        // converts; inside a file such a mark is an ordinary character.
        if (piece.substr(0, 3) == "\xEF\xBB\xBF") {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            return decoder(QByteArrayView(piece.data(), qsizetype(piece.size())));
        }
        return QString::fromUtf8(piece.data(), qsizetype(piece.size()));
    }
};

// The length of the line break at pos: "\n", or carriage returns followed by
// "\n" or by the end of the text. 0 when there is none (a lone carriage return
// inside a line is an ordinary character).
template <typename Units>
qsizetype lineBreakAt(const Units& text, qsizetype pos)
{
    if (pos >= text.size())
        return 0;
    if (text[pos] == u'\n')
        return 1;
    qsizetype end = pos;
    while (end < text.size() && text[end] == u'\r')
        ++end;
    if (end == pos)
        return 0;
    if (end == text.size())
        return end - pos;
    return text[end] == u'\n' ? end - pos + 1 : 0;
}

// Parses one record starting at pos into fields and moves pos past its line
// break. The caller makes sure pos is before the end.
template <typename Units>
void parseRecord(const Units& text, qsizetype& pos, QStringList& fields)
{
    qsizetype index = 0;
    while (pos < text.size() && lineBreakAt(text, pos) == 0) {
        QString field;
        if (text[pos] == u'"') {
            ++pos;
            typename Units::Buffer units;
            // Where the field's own line ends: a quote that is never closed
            // ends the field there, so that it does not swallow the rest of the file.
            qsizetype lineEnd = -1;
            qsizetype lineEndLength = 0;
            for (;;) {
                if (pos >= text.size()) {
                    if (lineEnd >= 0) {
                        units.resize(lineEndLength);
                        pos = lineEnd;
                    }
                    break;
                }
                const char16_t c = text[pos];
                if (lineEnd < 0 && lineBreakAt(text, pos) > 0) {
                    lineEnd = pos;
                    lineEndLength = qsizetype(units.size());
                }
                if (c == u'"') {
                    if (pos + 1 < text.size() && text[pos + 1] == u'"') {
                        text.append(units, pos);
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    // The character after the closing quote is taken as the separator.
                    if (pos < text.size() && lineBreakAt(text, pos) == 0)
                        ++pos;
                    break;
                }
                text.append(units, pos);
                ++pos;
            }
            field = text.field(std::move(units));
        } else {
            // A bare field runs to the next comma or line break, taken whole.
            const qsizetype start = pos;
            while (pos < text.size()) {
                const char16_t c = text[pos];
                if (c == u',' || c == u'\n' || (c == u'\r' && lineBreakAt(text, pos) > 0))
                    break;
                ++pos;
            }
            field = text.field(start, pos - start);
            if (pos < text.size() && text[pos] == u',')
                ++pos;
        }
        if (index < fields.size())
            fields[index] = std::move(field);
        else
            fields.append(std::move(field));
        ++index;
    }
    fields.erase(fields.begin() + index, fields.end());
    pos += lineBreakAt(text, pos);
}

} // namespace

CCSVFile::CCSVFile(const QString& path, Mode mode) : m_path(path), m_mode(mode)
{
    if (mode == Mode::Write)
        return;
    QString error;
    if (!tw::readWholeFile(path, m_bytes, &error, tw::ReadFailure::CallerSays))
        throw FileError(QStringLiteral("%1: %2").arg(path, error).toStdString());
    // The text is decoded field by field as it is read: as UTF-8 when the
    // file is valid UTF-8, else as Windows-1252. A UTF-8 file is read from
    // past its byte-order mark, and past a second one right after it, as
    // decoding the whole file at once would.
    m_utf8 = tw::cp::isValidUtf8(m_bytes);
    for (int mark = 0; m_utf8 && mark < 2 && std::string_view(m_bytes).substr(size_t(m_pos), 3) == "\xEF\xBB\xBF"; ++mark)
        m_pos += 3;
}

CCSVFile::~CCSVFile()
{
    try {
        Close();
    } catch (const FileError&) {
    }
}

bool CCSVFile::ReadRow(QStringList& fields)
{
    if (m_mode != Mode::Read || m_pos >= TextLength())
        return false;
    parseRecord(ByteUnits{m_bytes, m_utf8}, m_pos, fields);
    return true;
}

namespace {

// The high bit of each byte of w that is c; the others 0.
uint64_t bytesEqual(uint64_t w, unsigned char c)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t x = w ^ (0x0101010101010101ULL * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

} // namespace

qsizetype CCSVFile::FilledFieldEstimate() const
{
    // Eight bytes at a time (a file of megabytes is read before its import
    // starts): the high bit of a byte marks a separator, and a run starts
    // where a byte that is none follows one.
    const size_t size = m_bytes.size();
    qsizetype n = 0;
    uint64_t before = 0x80;   // the text's start counts as a separator before the first byte
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, m_bytes.data() + i, 8);
        const uint64_t separators = bytesEqual(w, ',') | bytesEqual(w, '\n');
        const uint64_t others = ~(separators | bytesEqual(w, '\r')) & 0x8080808080808080ULL;
        const uint64_t starts = others & ((separators << 8) | before);
        n += qsizetype(((starts >> 7) * 0x0101010101010101ULL) >> 56);
        before = separators >> 56;
    }
    bool afterSeparator = before != 0;
    for (; i < size; ++i) {
        const char c = m_bytes[i];
        const bool separator = c == ',' || c == '\n';
        n += afterSeparator && !separator && c != '\r';
        afterSeparator = separator;
    }
    return n;
}

void CCSVFile::WriteRow(const QStringList& fields)
{
    if (m_mode != Mode::Write || m_closed)
        return;
    m_text += FormatRow(fields);
    m_text += QLatin1String("\r\n");
}

void CCSVFile::Close()
{
    if (m_mode != Mode::Write || m_closed)
        return;
    m_closed = true;
    const QByteArray body = m_text.toUtf8();
    std::string data("\xEF\xBB\xBF");
    data.append(body.constData(), static_cast<size_t>(body.size()));
    QString error;
    if (!tw::saveFileAtomic(m_path, data, &error))
        throw FileError(QStringLiteral("%1: %2").arg(m_path, error).toStdString());
}

QString CCSVFile::FormatRow(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        const QString& f = fields[i];
        // An empty last field is quoted: bare, the line would end in a comma
        // (or be empty) and read back one field short.
        const bool quoted = f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"'))
            || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))
            || (f.isEmpty() && i + 1 == fields.size());
        if (!quoted) {
            line += f;
            continue;
        }
        line += QLatin1Char('"');
        line += QString(f).replace(QLatin1String("\""), QLatin1String("\"\""));
        line += QLatin1Char('"');
    }
    return line;
}

bool CCSVFile::ParseLine(QStringList& fields, QString& text)
{
    if (text.isEmpty())
        return false;
    if (const qsizetype br = lineBreakAt(TextUnits{text}, 0); br > 0) {
        text.remove(0, br);
        return false;
    }
    qsizetype pos = 0;
    parseRecord(TextUnits{text}, pos, fields);
    text.remove(0, pos);
    return true;
}

bool CCSVFile::ParseLineAt(QStringList& fields, QStringView text, qsizetype& pos)
{
    if (pos < 0 || pos >= text.size())
        return false;
    if (const qsizetype br = lineBreakAt(TextUnits{text}, pos); br > 0) {
        pos += br;
        return false;
    }
    parseRecord(TextUnits{text}, pos, fields);
    return true;
}

QString CCSVFile::TakeFirstLine(QString& text)
{
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    QString line;
    if (nl < 0) {
        line = text;
        text.clear();
    } else {
        line = text.left(nl);
        text.remove(0, nl + 1);
    }
    while (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}
