#include "editor/ManuscriptExport.h"

#include <algorithm>

#include <QFile>
#include <QSaveFile>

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

template <class Ch>
bool isBreakMark(Ch c)
{
    return c == Ch(' ') || c == Ch('.') || c == Ch(',') || c == Ch('?') || c == Ch('!');
}

// A hard cut at cut must not split a character: moves it back to the start of
// the character it falls in, or past that character when it starts the line.
size_t characterBoundary(std::string_view t, size_t pos, size_t cut)
{
    const auto continuation = [&](size_t i) { return i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80; };
    size_t c = cut;
    while (c > pos && continuation(c))
        --c;
    if (c > pos)
        return c;
    c = pos + 1;
    while (continuation(c))
        ++c;
    return c;
}

size_t characterBoundary(std::u16string_view t, size_t pos, size_t cut)
{
    const auto low = [&](size_t i) { return i < t.size() && t[i] >= 0xDC00 && t[i] <= 0xDFFF; };
    if (!low(cut))
        return cut;
    if (cut - 1 > pos)
        return cut - 1;
    return pos + 2;
}

// The line breaker on either width of character. The text is walked with an
// offset, never re-sliced, so a long body costs one pass over it.
template <class Ch>
std::basic_string<Ch> breakLines(std::basic_string_view<Ch> t, int column)
{
    std::basic_string<Ch> result;
    if (column <= 0)
        return std::basic_string<Ch>(t);
    const size_t n = t.size();
    const size_t width = size_t(column);
    result.reserve(n + n / width * 2 + 16);
    const Ch crlf[] = {Ch('\r'), Ch('\n')};
    size_t pos = 0;
    const auto skipWhite = [&] {
        while (pos < n && isWhite(t[pos]))
            ++pos;
    };
    while (n - pos > width) {
        const size_t end = pos + width;   // the window is [pos, end)
        constexpr size_t kNone = size_t(-1);
        size_t lf = kNone;
        // A window ending inside a CR LF takes its LF too: a line end is never split.
        const size_t last = t[end - 1] == Ch('\r') && t[end] == Ch('\n') ? end + 1 : end;
        for (size_t i = last; i > pos; --i) {
            if (t[i - 1] == Ch('\n')) {
                lf = i - 1;
                break;
            }
        }
        if (lf != kNone) {
            result.append(t.substr(pos, lf + 1 - pos));
            pos = lf + 1;
            skipWhite();
            continue;
        }
        size_t mark = 0;
        for (size_t i = end - 1; i > pos; --i) {
            if (isBreakMark(t[i])) {
                mark = i;
                break;
            }
        }
        if (mark == 0) {
            const size_t cut = characterBoundary(t, pos, end);
            result.append(t.substr(pos, cut - pos));
            // A cut right before the text's own line end leaves that one to
            // end the line: a second would make a blank line.
            const bool lineEndFollows =
                cut < n && (t[cut] == Ch('\n') || (t[cut] == Ch('\r') && cut + 1 < n && t[cut + 1] == Ch('\n')));
            if (!lineEndFollows)
                result.append(crlf, 2);
            pos = cut;
            continue;
        }
        size_t lineEnd = mark + 1;
        while (lineEnd > pos && isWhite(t[lineEnd - 1]))
            --lineEnd;
        result.append(t.substr(pos, lineEnd - pos));
        result.append(crlf, 2);
        pos = mark + 1;
        skipWhite();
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

// The text of a document file up to its first zero byte; false when it cannot be read.
bool readDocumentText(const QString& path, std::string& text, QString* error = nullptr)
{
    if (!tw::readWholeFile(path, text, error))
        return false;
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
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

std::vector<ExportLeftOut> FindUnreadableExportDocuments(const ProjectModel& project,
                                                         const TraitsItemList& included)
{
    std::vector<ExportLeftOut> leftOut;
    forEachExportDocument(project, included, [&](const TraitsItem& folder, const ProjectItem& document) {
        QString problem;
        const QString path = project.ExistingItemPath(document.id, &problem);
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                return true;
            problem = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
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
                           bool leaveOutUnreadable)
{
    QSaveFile file(path);
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const auto put = [&](const std::string& bytes) {
        return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    };
    if (!put(FormatTitlePageForExport(settings)))
        return fail(file.errorString());

    QString failure;
    int counter = 0;
    const TraitsItem* counted = nullptr;
    const bool written = forEachExportDocument(project, included, [&](const TraitsItem& folder,
                                                                      const ProjectItem& document) {
        if (&folder != counted) {
            counted = &folder;
            counter = 1;   // every folder counts from 1
        }
        QString problem;
        const QString documentPath = project.ExistingItemPath(document.id, &problem);
        std::string text;
        if (documentPath.isEmpty() || !readDocumentText(documentPath, text, &problem)) {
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
        if (!put(text)) {
            failure = file.errorString();
            return false;
        }
        return true;
    });
    if (!written)
        return fail(failure);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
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
