/*
 * Turns the text of an INI file into a map of full keys to values and back. Reading, parse has
 * readLine cut the bytes into logical lines, keeps the current section as a prefix, and decodes
 * the two sides of the "=" with unescapeKey and unescapeValue; stringToVariant then gives "@"
 * forms their type. Writing, serialize groups the keys by section and sends names through
 * escapeKey and values through variantToString and escapeString. The two directions mirror each
 * other, so a change to an escape on one side needs its counterpart on the other. Nothing is
 * shared between calls.
 */
#include "platform/IniFile.h"

#include <QDataStream>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace tw::ini {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isHexDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The -1 for a character that is no hex digit is what ends or rejects an escape in the callers.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- names ----

void escapeKey(const QString& key, QByteArray& out)
{
    // Works on UTF-16 units, so a character beyond U+FFFF becomes two %U escapes. A real backslash
    // comes out as %5C and is not mistaken for the "\" that stands for "/".
    for (QChar qc : key) {
        const uint c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            // A space (0x20) becomes "%20": 0x20 / 16 is 2 and the remainder 0.
            out += '%';
            out += kHex[c / 16];
            out += kHex[c % 16];
        } else {
            // Four digits from the highest down: U+20AC is shifted by 12, 8, 4 and 0 and gives
            // "%U20AC".
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xF];
        }
    }
}

QString unescapeKey(QByteArrayView key)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = key.size();
    while (i < n) {
        const char c = key[i];
        if (c == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        // A "%" as the last character cannot start an escape and is taken as text. The run up to
        // the next "%" or "\" is decoded in one call, so that a UTF-8 character of several bytes
        // is not split.
        if (c != '%' || i == n - 1) {
            qsizetype j = i + 1;
            while (j < n && key[j] != '%' && key[j] != '\\')
                ++j;
            out += QString::fromUtf8(key.sliced(i, j - i));
            i = j;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (key[first] == 'U') {
            ++first;
            digits = 4;
        }
        uint value = 0;
        // Checked before the digits are read, so a cut-off escape does not read past the end of
        // the name.
        bool ok = first + digits <= n;
        for (int d = 0; ok && d < digits; ++d) {
            const int h = hexValue(key[first + d]);
            ok = h >= 0;
            value = value * 16 + uint(h);
        }
        // A malformed escape keeps its "%" and reading goes on right after it: "a%zz" stays
        // "a%zz".
        if (!ok) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(char16_t(value));
        i = first + digits;
    }
    return out;
}

// ---- values ----

void escapeString(const QString& s, QByteArray& out)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // Raw text carries one byte per character, so from 0x7F up it is written as \x escapes, not as
    // UTF-8. An ordinary string that begins this way is not caught here, since variantToString has
    // doubled its "@".
    const bool raw = s.startsWith(QLatin1String("@ByteArray(")) || s.startsWith(QLatin1String("@Variant("));
    const qsizetype start = out.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const uint c = s[i].unicode();
        // Outside quotes the reader would take ";" as the start of a comment and "," as a list
        // separator.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // The reader takes as many digits as follow an escape, so a digit right after one must be
        // escaped too: U+0001 followed by "A" is written "\x1\x41", where "\x1A" would read as one
        // character. The flag stays set, because the new escape is just as greedy.
        if (escapeNextIfDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case '\0': out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && raw)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else if (!raw) {
                // A surrogate pair goes to the encoder in one piece.
                qsizetype len = 1;
                if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                    len = 2;
                out += toUtf8(QStringView(s).sliced(i, len));
                i += len - 1;
            } else {
                out += char(c);
            }
        }
    }
    // The reader drops spaces at either end of an unquoted value. The test and the insertion count
    // from start, since out already holds the key and any earlier list items.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString variantToString(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        // Latin-1 maps each byte to the character of the same number, so the bytes survive the
        // trip through a QString.
        return QLatin1String("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString: {
        const QString s = v.toString();
        // Doubling the "@" keeps a string such as "@Invalid()" from being read back as a special
        // form; stringToVariant takes the extra one off.
        return s.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + s : s;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
        // Written without a mark of their type: the number 42 becomes "42" and is read back as a
        // string.
        return v.toString();
    default: {
        QByteArray a;
        {
            QDataStream stream(&a, QIODevice::WriteOnly);
            // The stream version is part of the file format: stringToVariant sets the same one,
            // and the two must change together.
            stream.setVersion(QDataStream::Qt_4_0);
            stream << v;
        }
        return QLatin1String("@Variant(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    }
}

QVariant stringToVariant(const QString& s)
{
    if (s.startsWith(QLatin1Char('@'))) {
        if (s.endsWith(QLatin1Char(')'))) {
            // 11 is the length of "@ByteArray(" and chopped(1) drops the ")": "@ByteArray(abc)"
            // gives the bytes "abc". The 8 and 9 below are counted in the same way.
            if (s.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(QStringView(s).sliced(11).chopped(1).toLatin1());
            if (s.startsWith(QLatin1String("@String(")))
                return QVariant(s.sliced(8).chopped(1));
            if (s.startsWith(QLatin1String("@Variant("))) {
                const QByteArray a = QStringView(s).sliced(9).chopped(1).toLatin1();
                QDataStream stream(a);
                stream.setVersion(QDataStream::Qt_4_0);
                QVariant v;
                stream >> v;
                // Data that does not decode gives an invalid QVariant, not a half-read one.
                return stream.status() == QDataStream::Ok ? v : QVariant();
            }
            if (s == QLatin1String("@Invalid()"))
                return QVariant();
        }
        // "@@home" gives "@home". Text with a single "@" and no known form falls through and is
        // kept as it stands.
        if (s.startsWith(QLatin1String("@@")))
            return QVariant(s.sliced(1));
    }
    return QVariant(s);
}

// Characters before limit stay even when blank: they came from escapes, so they belong to the
// value and are not padding before a comma or line end.
void chopTrailingSpaces(QString& s, qsizetype limit)
{
    qsizetype n = s.size();
    while (n > limit && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QLatin1Char('\t')))
        --n;
    s.truncate(n);
}

// The value text of one line: a string, or a list when it holds commas outside quotes.
QVariant unescapeValue(QByteArrayView str)
{
    QString current;
    QStringList list;
    bool isList = false;
    bool inQuotes = false;
    // Set once the current item has held a quote, which spares its trailing spaces from trimming;
    // each comma that ends an item resets it.
    bool quoted = false;
    // A U+FEFF after an escape is a character of the value, not a mark to skip.
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    qsizetype i = 0;
    const qsizetype n = str.size();
    auto skipSpaces = [&] {
        while (i < n && (str[i] == ' ' || str[i] == '\t'))
            ++i;
    };
    auto appendCode = [&](char32_t code) {
        if (code > 0xFFFF)
            current += QString::fromUcs4(&code, 1);
        else
            current += QChar(char16_t(code));
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < n) {
        const char c = str[i];
        if (c == '\\') {
            ++i;
            // A lone backslash at the very end is dropped.
            if (i >= n)
                break;
            const char e = str[i++];
            static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                            {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                            {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool simple = false;
            for (const auto& code : codes)
                if (e == code[0]) {
                    current += QLatin1Char(code[1]);
                    simple = true;
                    break;
                }
            if (!simple) {
                if (e == 'x') {
                    char32_t value = 0;
                    // Stops as soon as the value passes 0x10FFFF, so it cannot overflow 32 bits;
                    // such a number becomes U+FFFD and digits left over are read as text.
                    while (i < n && hexValue(str[i]) >= 0 && value <= 0x10FFFF)
                        value = value * 16 + char32_t(hexValue(str[i++]));
                    appendCode(value > 0x10FFFF ? 0xFFFD : value);
                } else if (e >= '0' && e <= '7') {
                    // Octal: "\101" goes 1, 8, 65 and gives "A".
                    char32_t value = char32_t(e - '0');
                    while (i < n && str[i] >= '0' && str[i] <= '7' && value <= 0x10FFFF)
                        value = value * 8 + char32_t(str[i++] - '0');
                    appendCode(value > 0x10FFFF ? 0xFFFD : value);
                } else if (e == '\n' || e == '\r') {
                    // An escaped line break adds nothing to the value. CR LF or LF CR counts as
                    // one break, while two equal characters are two, of which only the first is
                    // taken here.
                    if (i < n && (str[i] == '\n' || str[i] == '\r') && str[i] != e)
                        ++i;
                }
            }
            // Everything up to here is out of reach of the trimming: in "a\t  " the tab stays and
            // the two spaces go.
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(current, chopLimit);
            // One comma is enough to make a list: "a," gives "a" and an empty string.
            isList = true;
            list.append(current);
            current.clear();
            chopLimit = 0;
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            qsizetype j = i + 1;
            // Inside quotes a comma is ordinary text and does not end the run.
            while (j < n && str[j] != '\\' && str[j] != '"' && (str[j] != ',' || inQuotes))
                ++j;
            current += fromUtf8(str.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        chopTrailingSpaces(current, chopLimit);
    if (!isList)
        return stringToVariant(current);
    list.append(current);
    QVariantList values;
    // Decides the type returned: a QStringList when each item came out as a string, otherwise a
    // QVariantList, as when one of them is a byte array.
    bool allStrings = true;
    for (const QString& s : list) {
        values.append(stringToVariant(s));
        allStrings = allStrings && values.back().typeId() == QMetaType::QString;
    }
    if (allStrings) {
        QStringList strings;   // as read: "@@" stands for "@"
        for (const QVariant& v : values)
            strings.append(v.toString());
        return QVariant(strings);
    }
    return QVariant(values);
}

void escapeValue(const QVariant& v, QByteArray& out)
{
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) {
        const QVariantList items = v.toList();
        // An empty text would read back as an empty string, so an empty list is stored as the
        // invalid value and comes back as such.
        if (items.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        // Each item is quoted on its own, so commas inside items stay apart from the separators. A
        // list of one item is written without a comma and is read back as a single value.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i)
                out += ", ";
            escapeString(variantToString(items[i]), out);
        }
        return;
    }
    escapeString(variantToString(v), out);
}

// One logical line from pos: [start, start + length), with the position of its
// first "=" outside quotes (-1 when none). Comments (";" at the line start or
// outside quotes) are skipped; a "\" before a line break joins the next line.
bool readLine(QByteArrayView data, qsizetype& pos, qsizetype& start, qsizetype& length, qsizetype& equals)
{
    const qsizetype n = data.size();
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < n && isSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < n) {
        const char c = data[i++];
        if (c == '=') {
            // Only the first "=" counts: "a=b=c" is the key "a" with the value "b=c".
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // Steps back so that the break is not counted in the line; the next call skips it
                // as leading space. Inside quotes a break does not end the line.
                --i;
                break;
            }
        } else if (c == '\\') {
            // The character after a backslash is passed over unseen, so that \" does not flip
            // inQuotes. An escaped CR LF is passed over as a pair, or its second half would end
            // the line.
            if (i < n) {
                const char c1 = data[i++];
                if (i < n) {
                    const char c2 = data[i];
                    if ((c1 == '\n' && c2 == '\r') || (c1 == '\r' && c2 == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < n && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < n && isSpace(data[i]))
                    ++i;
                // After a comment line the logical line begins anew at the next text, so one call
                // can pass several comments and blank lines.
                start = i;
            } else if (!inQuotes) {
                // Leaves pos on the ";", which is where the skip after the loop expects it.
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    // A comment after the value: the rest of its line is skipped.
    if (pos < n && data[pos] == ';')
        while (pos < n && data[pos] != '\n' && data[pos] != '\r')
            ++pos;
    return length > 0;
}

} // namespace

Entries parse(QByteArrayView data)
{
    Entries entries;
    // A byte-order mark at the start is not part of the first name.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QString section;
    qsizetype pos = 0, start = 0, length = 0, equals = -1;
    while (pos < data.size()) {
        if (!readLine(data, pos, start, length, equals)) {
            if (pos < data.size() && pos == start)
                ++pos;   // nothing taken: step over the character that stopped the line
            continue;
        }
        const QByteArrayView line = data.sliced(start, length);
        if (line[0] == '[') {
            qsizetype close = line.indexOf(']');
            // Without a "]" the name runs to the end of the line: "[Window" opens the section
            // "Window".
            if (close < 0)
                close = line.size();
            const QByteArrayView name = line.sliced(1, close - 1).trimmed();
            if (QString::fromUtf8(name).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
                // Keys under "[General]" get no prefix and land at the top level.
                section.clear();
            } else if (QString::fromUtf8(name).compare(QLatin1String("%general"), Qt::CaseInsensitive) == 0) {
                // "[%General]" is a real section of that name; serialize writes the "%" to tell it
                // from the top-level group.
                section = QString::fromUtf8(name.sliced(1)) + QLatin1Char('/');
            } else {
                section = unescapeKey(name);
                section = section.isEmpty() ? QString() : section + QLatin1Char('/');
            }
            continue;
        }
        if (equals < 0)
            continue;
        // readLine reports equals as a position in data, while line begins at start, hence the
        // subtraction here and at the value below.
        qsizetype keyEnd = equals - start;
        while (keyEnd > 0 && (line[keyEnd - 1] == ' ' || line[keyEnd - 1] == '\t'))
            --keyEnd;
        if (keyEnd == 0)
            continue;
        QString key = section + unescapeKey(line.first(keyEnd));
        // Names in the form the settings classes keep: no empty parts.
        key = key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
        if (key.isEmpty())
            continue;
        // A key that comes twice keeps its last value.
        entries[key] = unescapeValue(line.sliced(equals - start + 1));
    }
    return entries;
}

QByteArray serialize(const Entries& entries)
{
    // Sections by name; the top-level keys form "[General]".
    std::map<QString, std::vector<std::pair<QString, const QVariant*>>> sections;
    // Grouping comes first because in key order top-level keys can fall between sections:
    // "Apple/x", "Key", "Zoo/y". The groups hold pointers into entries, which stays unchanged
    // until the text is built. Only the first "/" splits: "A/B/C" becomes the key "B/C" in section
    // "A", written as "B\C".
    for (const auto& [key, value] : entries) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()].emplace_back(key, &value);
        else
            sections[key.left(slash)].emplace_back(key.mid(slash + 1), &value);
    }
    QByteArray out;
    bool first = true;
    for (const auto& [name, keys] : sections) {
        if (!first)
            out += '\n';
        first = false;
        out += '[';
        // The empty name sorts before the others, so the top-level group is written first.
        if (name.isEmpty())
            out += "General";
        else if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            out += '%' + name.toUtf8();
        else
            escapeKey(name, out);
        out += "]\n";
        for (const auto& [key, value] : keys) {
            escapeKey(key, out);
            out += '=';
            escapeValue(*value, out);
            out += '\n';
        }
    }
    return out;
}

} // namespace tw::ini
