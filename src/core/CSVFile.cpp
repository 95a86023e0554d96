#include "core/CSVFile.h"

#include <string>

#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace {

// The length of the line break at pos: "\n", or carriage returns followed by
// "\n" or by the end of the text. 0 when there is none (a lone carriage return
// inside a line is an ordinary character).
qsizetype lineBreakAt(QStringView text, qsizetype pos)
{
    if (pos >= text.size())
        return 0;
    if (text[pos] == QLatin1Char('\n'))
        return 1;
    qsizetype end = pos;
    while (end < text.size() && text[end] == QLatin1Char('\r'))
        ++end;
    if (end == pos)
        return 0;
    if (end == text.size())
        return end - pos;
    return text[end] == QLatin1Char('\n') ? end - pos + 1 : 0;
}

// Parses one record starting at pos into fields and moves pos past its line
// break. The caller makes sure pos is before the end.
void parseRecord(QStringView text, qsizetype& pos, QStringList& fields)
{
    const QChar quote = QLatin1Char('"');
    const QChar comma = QLatin1Char(',');
    qsizetype index = 0;
    while (pos < text.size() && lineBreakAt(text, pos) == 0) {
        QString field;
        if (text[pos] == quote) {
            ++pos;
            // Where the field's own line ends: a quote that is never closed
            // ends the field there, so that it does not swallow the rest of the file.
            qsizetype lineEnd = -1;
            qsizetype lineEndLength = 0;
            for (;;) {
                if (pos >= text.size()) {
                    if (lineEnd >= 0) {
                        field.truncate(lineEndLength);
                        pos = lineEnd;
                    }
                    break;
                }
                const QChar c = text[pos];
                if (lineEnd < 0 && lineBreakAt(text, pos) > 0) {
                    lineEnd = pos;
                    lineEndLength = field.size();
                }
                if (c == quote) {
                    if (pos + 1 < text.size() && text[pos + 1] == quote) {
                        field += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    // The character after the closing quote is taken as the separator.
                    if (pos < text.size() && lineBreakAt(text, pos) == 0)
                        ++pos;
                    break;
                }
                field += c;
                ++pos;
            }
        } else {
            // A bare field runs to the next comma or line break, taken whole.
            const QChar* const data = text.data();
            const qsizetype start = pos;
            while (pos < text.size()) {
                const char16_t c = data[pos].unicode();
                if (c == u',' || c == u'\n' || (c == u'\r' && lineBreakAt(text, pos) > 0))
                    break;
                ++pos;
            }
            field = text.sliced(start, pos - start).toString();
            if (pos < text.size() && text[pos] == comma)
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
    std::string bytes;
    QString error;
    if (!tw::readWholeFile(path, bytes, &error))
        throw FileError(QStringLiteral("%1: %2").arg(path, error).toStdString());
    m_text = tw::cp::decodeText(bytes);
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
    if (m_mode != Mode::Read || m_pos >= m_text.size())
        return false;
    parseRecord(m_text, m_pos, fields);
    return true;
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
    if (const qsizetype br = lineBreakAt(text, 0); br > 0) {
        text.remove(0, br);
        return false;
    }
    qsizetype pos = 0;
    parseRecord(text, pos, fields);
    text.remove(0, pos);
    return true;
}

bool CCSVFile::ParseLineAt(QStringList& fields, QStringView text, qsizetype& pos)
{
    if (pos < 0 || pos >= text.size())
        return false;
    if (const qsizetype br = lineBreakAt(text, pos); br > 0) {
        pos += br;
        return false;
    }
    parseRecord(text, pos, fields);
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
