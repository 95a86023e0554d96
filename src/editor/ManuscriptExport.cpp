#include "editor/ManuscriptExport.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "items/TraitsItemList.h"
#include "platform/FileIO.h"
#include "project/ExportSettings.h"
#include "project/ProjectModel.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";
// Counts of empty lines and tabs come from the project file; a damaged one
// must not make the export write gigabytes of line ends.
constexpr int kMaxRepeat = 10000;

int repeatCount(int count)
{
    return std::clamp(count, 0, kMaxRepeat);
}

template <class Ch>
bool isWhite(Ch c)
{
    return c == Ch(' ') || c == Ch('\t') || c == Ch('\n') || c == Ch('\r') || c == Ch('\v') || c == Ch('\f');
}

// Characters are walked by code unit: a UTF-8 continuation byte or a UTF-16
// low surrogate continues the character before it.
bool continues(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool continues(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

template <class Ch>
size_t nextChar(std::basic_string_view<Ch> t, size_t i)
{
    ++i;
    while (i < t.size() && continues(t[i]))
        ++i;
    return i;
}

template <class Ch>
size_t previousChar(std::basic_string_view<Ch> t, size_t i)
{
    --i;
    while (i > 0 && continues(t[i]))
        --i;
    return i;
}

// The character starting at i (U+FFFD for a broken sequence, 0 past the end).
char32_t charAt(std::string_view t, size_t i)
{
    if (i >= t.size())
        return 0;
    const auto b = static_cast<unsigned char>(t[i]);
    if (b < 0x80)
        return b;
    const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length == 1 || i + length > t.size())
        return 0xFFFD;
    char32_t c = b & (0x3F >> (length - 1));
    for (size_t k = 1; k < length; ++k) {
        if (!continues(t[i + k]))
            return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    }
    return c;
}

char32_t charAt(std::u16string_view t, size_t i)
{
    if (i >= t.size())
        return 0;
    const char16_t u = t[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < t.size() && continues(t[i + 1]))
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(t[i + 1]) - 0xDC00);
    return u;
}

// Marks a line may end after.
bool isBreakMark(char32_t c)
{
    switch (c) {
    case U'.': case U',': case U'?': case U'!':
    case U'\u3002': case U'\u3001': case U'\uFF0C': case U'\uFF0E': case U'\uFF01': case U'\uFF1F':
    case U'\uFF1B': case U'\uFF1A':
        return true;
    default:
        return false;
    }
}

// Characters that close what stands before them: a line never starts with one.
bool isClosing(char32_t c)
{
    switch (c) {
    case U'"': case U'\'': case U')': case U']': case U'}': case U'\u2019': case U'\u201D': case U'\u00BB':
    case U'\u203A': case U'\u3001': case U'\u3002': case U'\u3009': case U'\u300B': case U'\u300D':
    case U'\u300F': case U'\u3011': case U'\u3015': case U'\u3017': case U'\uFF09': case U'\uFF0C':
    case U'\uFF0E': case U'\uFF01': case U'\uFF1F': case U'\uFF1B': case U'\uFF1A': case U'\uFF3D':
    case U'\uFF5D': case U'\u30FC': case U'\u2026':
        return true;
    default:
        return false;
    }
}

// Characters that open what follows them: a line never ends with one.
bool isOpening(char32_t c)
{
    switch (c) {
    case U'(': case U'[': case U'{': case U'\u2018': case U'\u201C': case U'\u00AB': case U'\u2039':
    case U'\u3008': case U'\u300A': case U'\u300C': case U'\u300E': case U'\u3010': case U'\u3014':
    case U'\u3016': case U'\uFF08': case U'\uFF3B': case U'\uFF5B':
        return true;
    default:
        return false;
    }
}

// Writing without spaces between words (Chinese and Japanese): a line may
// break between any two of its characters.
bool breaksAnywhere(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Plain text shows a tab up to the next multiple of this many columns.
constexpr int kTabWidth = 8;

// The line breaker on either width of character, counting characters (a tab
// as the columns it spans). The
// text is walked with an offset, never re-sliced, so a long body costs one
// pass over it.
template <class Ch>
std::basic_string<Ch> breakLines(std::basic_string_view<Ch> t, int column)
{
    std::basic_string<Ch> result;
    if (column <= 0)
        return std::basic_string<Ch>(t);
    const size_t n = t.size();
    result.reserve(n + n / size_t(column) * 2 + 16);
    const Ch crlf[] = {Ch('\r'), Ch('\n')};
    const auto lineEndAt = [&](size_t i) {
        return i < n && (t[i] == Ch('\n') || (t[i] == Ch('\r') && i + 1 < n && t[i + 1] == Ch('\n')));
    };
    size_t pos = 0;
    for (;;) {
        // The window is [pos, end): what fills column columns, a tab reaching
        // the next tab stop (its first character is taken whatever its width).
        size_t end = pos;
        for (int used = 0; used < column && end < n;) {
            const int width = t[end] == Ch('\t') ? kTabWidth - used % kTabWidth : 1;
            if (used + width > column && end > pos)
                break;
            used += width;
            end = nextChar(t, end);
        }
        if (end >= n)
            break;   // the rest fits
        size_t lf = pos;
        for (size_t i = end; i > pos; --i) {
            if (t[i - 1] == Ch('\n')) {
                lf = i;
                break;
            }
        }
        if (lf > pos) {
            // The document's own line ends stay, and so does what follows them.
            result.append(t.substr(pos, lf - pos));
            pos = lf;
            continue;
        }
        if (lineEndAt(end)) {
            // The line fits exactly: the text's own line end ends it.
            result.append(t.substr(pos, end - pos));
            pos = end;
            continue;
        }
        // The last place in the window (or right after it) where the line may
        // end: before a blank, after a mark, or between two characters of
        // unspaced writing; never before a closing quote or after an opening one.
        size_t lineEnd = 0, next = 0;
        for (size_t i = end; i > pos; i = previousChar(t, i)) {
            const size_t before = previousChar(t, i);
            const char32_t c = charAt(t, i), b = charAt(t, before);
            if (c == U' ') {
                size_t e = i;
                while (e > pos && isWhite(t[e - 1]))
                    --e;
                if (e == pos)
                    continue;
                lineEnd = e;
            } else if (isClosing(c) || isWhite(b) || isWhite(t[i])) {
                continue;
            } else if ((isBreakMark(b) && before > pos) ||
                       ((breaksAnywhere(b) || breaksAnywhere(c)) && !isOpening(b))) {
                lineEnd = i;
            } else {
                continue;
            }
            next = i;
            break;
        }
        if (lineEnd > pos) {
            result.append(t.substr(pos, lineEnd - pos));
            result.append(crlf, 2);
            pos = next;
            while (pos < n && isWhite(t[pos]) && !lineEndAt(pos))
                ++pos;
            continue;
        }
        // No place to break: the word is cut, though not before a closing mark.
        size_t cut = end;
        while (isClosing(charAt(t, cut)) && previousChar(t, cut) > pos)
            cut = previousChar(t, cut);
        result.append(t.substr(pos, cut - pos));
        // A cut right before the text's own line end leaves that one to end
        // the line: a second would make a blank line.
        if (!lineEndAt(cut))
            result.append(crlf, 2);
        pos = cut;
    }
    result.append(t.substr(pos));
    return result;
}

std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

std::string repeated(std::string_view piece, int count)
{
    std::string out;
    for (int i = repeatCount(count); i > 0; --i)
        out.append(piece);
    return out;
}

struct Tags {
    std::string numberOpen, numberClose, titleOpen, titleClose, pageBreak;
};

Tags exportTags(const ExportSettings& s)
{
    if (s.plainText)
        return {};
    return {utf8(s.chapterNumberOpenTag), utf8(s.chapterNumberCloseTag), utf8(s.titleOpenTag),
            utf8(s.titleCloseTag), utf8(s.endTag)};
}

// Every line end as CR LF, like the lines the export writes around the text:
// a lone LF (how the editor saves) or a lone CR becomes CR LF.
std::string withCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += kCrLf;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

bool hasNoText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return isWhite(c); });
}

// A document's text as the book takes it: up to its first zero byte, and
// without the byte-order mark an editor may have put at its start.
void takeAsDocumentText(std::string& text)
{
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
}

// The text of a document: the one on screen when the document is open with
// changes, else its file's; false when the file cannot be read.
bool readDocumentText(const QString& path, std::string& text, QString* error = nullptr,
                      const ExportTexts* onScreen = nullptr)
{
    if (onScreen) {
        if (const auto it = onScreen->find(ExportTextKey(path)); it != onScreen->end()) {
            text = it->second;
            takeAsDocumentText(text);
            return true;
        }
    }
    if (!tw::readWholeFile(path, text, error, error ? tw::ReadFailure::CallerSays : tw::ReadFailure::Notice))
        return false;
    takeAsDocumentText(text);
    return true;
}

// Walks the documents of the included folders in output order: visit(folder,
// document) for each; a false answer ends the walk (and the answer is false).
template <class Visit>
bool forEachExportDocument(const ProjectModel& project, const TraitsItemList& included, Visit visit)
{
    const ProjectItemArray& items = project.m_Items;
    for (const TraitsItem& folder : included.items) {
        const int at = items.IndexOfId(folder.linkId);
        if (at < 0 || !items.GetAt(at)->isFolder)
            continue;
        for (int i = at + 1; i < items.GetSize() && !items.GetAt(i)->isFolder; ++i)
            if (!visit(folder, *items.GetAt(i)))
                return false;
    }
    return true;
}

QString documentName(const TraitsItem& folder, const ProjectItem& document)
{
    return folder.text + QStringLiteral(" \u203A ") + document.title;
}

std::string headingText(const ExportSettings& s, const std::string& text)
{
    return s.allCapsTitle ? utf8(QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper()) : text;
}

} // namespace

std::string BreakLines(std::string_view text, int column)
{
    return breakLines<char>(text, column);
}

QString BreakLines(const QString& text, int column)
{
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    const std::u16string broken = breakLines<char16_t>(view, column);
    return QString::fromUtf16(broken.data(), qsizetype(broken.size()));
}

std::string FormatTitlePageForExport(const ExportSettings& s)
{
    const Tags tags = exportTags(s);
    const std::string indent = repeated("\t", s.indentTitle);
    std::string page = repeated(kCrLf, s.emptyLinesBeforeTitle);
    page += indent + headingText(s, utf8(s.title)) + "\r\n";
    page += indent + headingText(s, utf8(s.author)) + "\r\n";
    page += repeated(kCrLf, s.emptyLinesAfterTitle);
    if (!s.plainText)
        page += "\r\n" + tags.pageBreak;
    page += "\r\n";
    return page;
}

void FormatChapterForExport(const ExportSettings& s, std::string& text, const std::string& title,
                            const std::string& label)
{
    const Tags tags = exportTags(s);
    const std::string indent = repeated("\t", s.indentTitle);
    std::string chapter = repeated(kCrLf, s.emptyLinesBeforeTitle);
    if (s.useChapterNumbering)
        chapter += indent + tags.numberOpen + label + tags.numberClose + "\r\n";
    if (s.useDocumentTitle)
        chapter += indent + tags.titleOpen + headingText(s, title) + tags.titleClose + "\r\n";
    chapter += repeated(kCrLf, s.emptyLinesAfterTitle);
    std::string body = repeated("\t", s.indentFirstLine);
    body += withCrLf(text);
    if (s.breakLines)
        body = BreakLines(body, s.breakColumn);
    chapter += body;
    chapter += "\r\n";
    chapter += tags.pageBreak;
    text = std::move(chapter);
}

std::string ReadDocumentForExport(const ExportSettings& settings, const QString& path, const std::string& title,
                                  const std::string& label)
{
    std::string text;
    if (!readDocumentText(path, text))
        return {};
    FormatChapterForExport(settings, text, title, label);
    return text;
}

QString ExportChapterLabel(int folderKind, const QString& folderTitle, int counter)
{
    if (folderKind == 2)
        return QStringLiteral("Chapter %1").arg(counter);
    return folderTitle + u' ' + QString::number(counter);
}

QString ExportTextKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

std::vector<ExportLeftOut> FindUnreadableExportDocuments(const ProjectModel& project,
                                                         const TraitsItemList& included,
                                                         const ExportTexts* onScreen)
{
    std::vector<ExportLeftOut> leftOut;
    forEachExportDocument(project, included, [&](const TraitsItem& folder, const ProjectItem& document) {
        QString problem;
        const QString path = project.ExistingItemPath(document.id, &problem);
        if (!path.isEmpty()) {
            if (onScreen && onScreen->contains(ExportTextKey(path)))
                return true;
            // Read whole now, as the export will: a file that opens may still
            // fail part-way, the first time as any other.
            std::string bytes;
            QString error;
            if (tw::readWholeFile(path, bytes, &error, tw::ReadFailure::CallerSays))
                return true;
            problem = QStringLiteral("it cannot be read (%1)").arg(error);
        }
        leftOut.push_back({documentName(folder, document), problem});
        return true;
    });
    return leftOut;
}

QString LeftOutQuestion(const std::vector<ExportLeftOut>& leftOut)
{
    QString list;
    for (const ExportLeftOut& d : leftOut)
        list += QStringLiteral("\n%1: %2").arg(d.document, d.reason);
    return QStringLiteral("These documents cannot be read and would be left out of the export:\n%1\n\n"
                          "Export the book without them?")
        .arg(list);
}

bool WriteManuscriptExport(const ExportSettings& settings, const ProjectModel& project,
                           const TraitsItemList& included, const QString& path, QString* error,
                           bool leaveOutUnreadable, const ExportTexts* onScreen)
{
    QString failure;
    const auto produce = [&](const tw::SaveBlockWriter& put) {
        if (!put(FormatTitlePageForExport(settings)))
            return false;
        int counter = 0;
        const TraitsItem* counted = nullptr;
        return forEachExportDocument(project, included, [&](const TraitsItem& folder, const ProjectItem& document) {
            if (&folder != counted) {
                counted = &folder;
                counter = 1;   // every folder counts from 1
            }
            QString problem;
            const QString documentPath = project.ExistingItemPath(document.id, &problem);
            std::string text;
            if (documentPath.isEmpty() || !readDocumentText(documentPath, text, &problem, onScreen)) {
                if (!leaveOutUnreadable) {
                    failure = QStringLiteral("%1 cannot be read: %2").arg(documentName(folder, document), problem);
                    return false;
                }
                ++counter;   // a missing document keeps its place in the numbering
                return true;
            }
            // A document without text (the empty one a new project starts with)
            // is no chapter and takes no number.
            if (hasNoText(text))
                return true;
            const std::string label = utf8(ExportChapterLabel(folder.kind, folder.text, counter++));
            FormatChapterForExport(settings, text, utf8(document.title), label);
            return put(text);
        });
    };
    // Through the save gate, like every file the program writes: a file that
    // could not be read whole is not replaced, and a failed write leaves the
    // old file whole.
    if (tw::saveFileAtomicInBlocks(path, produce, error))
        return true;
    if (error && !failure.isEmpty())
        *error = failure;
    return false;
}

const QString& ExportPreviewSample()
{
    static const QString sample = QString::fromLatin1(
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Sed do eiusmod tempor incididunt ut lab"
    "ore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris n"
    "isi ut aliquip ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate veli"
    "t esse cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, s"
    "unt in culpa qui officia deserunt mollit anim id est laborum. Sed ut perspiciatis unde omnis ist"
    "e natus error sit voluptatem accusantium doloremque laudantium, totam rem aperiam, eaque ipsa qu"
    "ae ab illo inventore veritatis et quasi architecto beatae vitae dicta sunt explicabo.\r\n\r\nNemo en"
    "im ipsam voluptatem quia voluptas sit aspernatur aut odit aut fugit, sed quia consequuntur magni"
    " dolores eos qui ratione voluptatem sequi nesciunt. Neque porro quisquam est, qui dolorem ipsum "
    "quia dolor sit amet, consectetur, adipisci velit, sed quia non numquam eius modi tempora incidun"
    "t ut labore et dolore magnam aliquam quaerat voluptatem. Ut enim ad minima veniam, quis nostrum "
    "exercitationem ullam corporis suscipit laboriosam, nisi ut aliquid ex ea commodi consequatur? Qu"
    "is autem vel eum iure reprehenderit qui in ea voluptate velit esse quam nihil molestiae consequa"
    "tur, vel illum qui dolorem eum fugiat quo"
    );
    return sample;
}

QString BuildExportPreviewText(const ExportSettings& s)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString tab = QString(8, u' ');
    const bool plain = s.plainText != 0;
    const QString indent = tab.repeated(repeatCount(s.indentTitle));
    QString text = crlf.repeated(repeatCount(s.emptyLinesBeforeTitle));
    if (s.useChapterNumbering)
        text += indent + (plain ? QString() : s.chapterNumberOpenTag) + QStringLiteral("Chapter 1") +
                (plain ? QString() : s.chapterNumberCloseTag) + crlf;
    if (s.useDocumentTitle)
        text += indent + (plain ? QString() : s.titleOpenTag) +
                (s.allCapsTitle ? QStringLiteral("LOREM IPSUM") : QStringLiteral("Lorem Ipsum")) +
                (plain ? QString() : s.titleCloseTag) + crlf;
    text += crlf.repeated(repeatCount(s.emptyLinesAfterTitle));
    QString body = tab.repeated(repeatCount(s.indentFirstLine)) + ExportPreviewSample();
    if (s.breakLines)
        body = BreakLines(body, s.breakColumn);
    text += body + crlf + (plain ? QString() : s.endTag);
    return text;
}
