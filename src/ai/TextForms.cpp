// Text forms, blocks, the ".chat" file, marker conversion and the clipboard
// of the rich text control.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ai/TextRenderer.h"
#include "ai/UnicodeText.h"
#include "platform/FileIO.h"

namespace tw {
namespace {

// A marker is this opening, a style's name and a closing bracket, as in "[###User:]".
const QString kMarkerOpen = QStringLiteral("[###");
// Copy stores the styled cells under this format beside the plain text, and Paste prefers it.
const QString kClipboardFormat = QStringLiteral("QXStyledTextFormat");
// Counted in UTF-16 units: a name of 40 can still close as a marker, and the 41st unit turns it
// back into text.
constexpr qsizetype kMaxMarkerName = 40;

} // namespace

// mode 0 plain text (tags left out), 1 tags as their names, 2 tags as markers.
QString TextRenderer::CellsToText(int mode)
{
    // A tag is a single cell whose style number leads to its name. For a user tag named "User:"
    // followed by "Hi", mode 0 gives "Hi", mode 1 "User:Hi" and mode 2 "[###User:]Hi". A tag
    // without a name adds nothing in mode 2, since an empty marker could not be matched to a style
    // when read back.
    CellAccess access(*this);
    QString out;
    out.reserve(qsizetype(m_Cells.size()));
    const size_t n = textCellCount(m_Cells);
    for (size_t i = 0; i < n; ++i) {
        const Cell& c = m_Cells[i];
        if (IsTagCell(c)) {
            const QString& name = m_Styles[c.style].style.name;
            if (mode == 1)
                out += name;
            else if (mode == 2 && !name.isEmpty())
                out += kMarkerOpen + name + QLatin1Char(']');
            continue;
        }
        out += QChar(c.code);
    }
    return out;
}

QString TextRenderer::GetPlainText() { return CellsToText(0); }
QString TextRenderer::GetTextWithTagNames() { return CellsToText(1); }

QString TextRenderer::GetMarkedText()
{
    try {
        return CellsToText(2);
    } catch (const std::exception&) {
        return {};
    }
}

// Cells of style kind 1 give their style's name and a space, kinds 2 and 3 give nothing, and the
// rest give their character. There is no range check here: the callers keep end within the cell
// count and hold the CellAccess.
QString TextRenderer::ExpandForSelection(uint64_t start, uint64_t end) const
{
    QString out;
    for (uint64_t i = start; i < end; ++i) {
        const Cell& c = m_Cells[i];
        if (isEndMarkerAt(m_Cells, i))
            continue;
        const uint8_t kind = StyleKindOf(c.style);
        if (kind == 1)
            out += m_Styles[c.style].style.name + QLatin1Char(' ');
        else if (kind != 2 && kind != 3)
            out += QChar(c.code);
    }
    return out;
}

QString TextRenderer::GetSelectedText()
{
    CellAccess access(*this);
    const uint64_t count = m_Cells.size();
    if (!(m_SelStart < count && m_SelEnd <= count && m_SelStart < m_SelEnd))
        return {};
    return ExpandForSelection(m_SelStart, m_SelEnd);
}

QString TextRenderer::GetTextBeforeSelection()
{
    CellAccess access(*this);
    return ExpandForSelection(0, std::min<uint64_t>(m_SelStart, m_Cells.size()));
}

// Gives the whole text when there is no tag, and an empty string when the text starts with one. It
// covers just what GetBlocks leaves out.
QString TextRenderer::GetTextBeforeFirstTag()
{
    CellAccess access(*this);
    QString out;
    const size_t n = textCellCount(m_Cells);
    for (size_t i = 0; i < n && !IsTagCell(m_Cells[i]); ++i)
        out += QChar(m_Cells[i].code);
    return out;
}

// Each tag closes the block before it and opens its own; text ahead of the first tag is skipped.
// Words are counted as the characters arrive, which saves a second pass.
std::vector<ChatBlock> TextRenderer::GetBlocks()
{
    CellAccess access(*this);
    std::vector<ChatBlock> blocks;
    bool open = false;
    int lastKind = -1;
    ChatBlock current;
    WordCounter counter;
    const size_t n = textCellCount(m_Cells);
    for (size_t i = 0; i < n; ++i) {
        const Cell& c = m_Cells[i];
        if (IsTagCell(c)) {
            if (open) {
                current.count = counter.count();
                lastKind = current.kind;
                blocks.push_back(std::move(current));
            }
            counter.reset();
            // The block was moved into the list above, so it gets a fresh value before any text is
            // added to it.
            current = ChatBlock{c.style, {}, 0};
            open = true;
            continue;
        }
        if (open) {
            current.text += QChar(c.code);
            counter.add(c.code);
        }
    }
    // An empty last block is kept only if its kind differs from the block before. A user block
    // "Hi" followed by a bare user tag gives one block, while a bare assistant tag there gives
    // two. A lone tag counts too, as lastKind starts at -1. Empty blocks further up are kept
    // whatever their kind.
    if (open && (!current.text.isEmpty() || int(current.kind) != lastKind)) {
        current.count = counter.count();
        blocks.push_back(std::move(current));
    }
    return blocks;
}

// Splits by the same rules as GetBlocks, including the one for an empty last block, but without
// word counts; a change to one usually belongs in both.
std::vector<AiTemplateBlock> TextRenderer::GetTemplateBlocks()
{
    CellAccess access(*this);
    std::vector<AiTemplateBlock> blocks;
    bool open = false;
    int lastKind = -1;
    AiTemplateBlock current;
    const size_t n = textCellCount(m_Cells);
    for (size_t i = 0; i < n; ++i) {
        const Cell& c = m_Cells[i];
        if (IsTagCell(c)) {
            if (open) {
                lastKind = current.tag;
                blocks.push_back(std::move(current));
            }
            current = AiTemplateBlock{c.style, {}};
            open = true;
            continue;
        }
        if (open)
            current.text += QChar(c.code);
    }
    if (open && (!current.text.isEmpty() || int(current.tag) != lastKind))
        blocks.push_back(std::move(current));
    return blocks;
}

// ---------------------------------------------------------------- files

bool TextRenderer::SaveToFile(const QString& path, QString* error)
{
    if (!saveFileAtomic(path, SaveToBytes(), error))
        return false;
    // Reached only after a successful write, so a failed save leaves the changes marked as
    // unsaved.
    SetModified(false);
    return true;
}

// Builds the file's bytes: UTF-8 with a byte order mark, tags as markers, and marker-like text
// escaped so that DecodeCells can tell the two apart. An empty text gives no bytes at all, not
// even the mark.
std::string TextRenderer::SaveToBytes()
{
    NormalizeEndMarker();
    std::string bytes;
    {
        CellAccess access(*this);
        std::u16string units;
        units.reserve(m_Cells.size());
        const size_t n = textCellCount(m_Cells);
        for (size_t i = 0; i < n; ++i) {
            const Cell& c = m_Cells[i];
            if (IsTagCell(c)) {
                const QString& name = m_Styles[c.style].style.name;
                if (!name.isEmpty()) {
                    units += u"[###";
                    units.append(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
                    units += u']';
                }
                continue;
            }
            // The three "#" cells that follow are still written by the next rounds, so a typed
            // "[###User:]" becomes "[###]###User:]" in the file. On loading, the empty name
            // followed by "###" turns back into "[###".
            units += c.code;
            // Text such as "[###User:]" in a message must not come back as a tag.
            if (c.code == u'[' && i + 3 < n && m_Cells[i + 1].code == u'#' && m_Cells[i + 2].code == u'#' &&
                m_Cells[i + 3].code == u'#')
                units += u"###]";
        }
        if (!units.empty()) {
            // Room for one byte per unit, a quarter more for wider characters, and the three bytes
            // of the mark; assigning the mark keeps this capacity.
            bytes.reserve(units.size() + units.size() / 4 + 3);
            bytes = "\xEF\xBB\xBF";
            AppendUtf8(bytes, units.data(), units.size());
        }
    }
    return bytes;
}

void TextRenderer::ReplaceCells(CellArray cells)
{
    // The layout is invalidated before the cells change and TextReplaced follows after;
    // ConvertMarkers keeps the same order.
    InvalidateLayout();
    m_Cells = std::move(cells);
    TextReplaced();
}

bool TextRenderer::LoadFromFile(const QString& path, QString* error)
{
    std::string bytes;
    // A failed read returns here with the old text still in place. The failure mode depends on
    // whether the caller passed a string for the error.
    if (!readWholeFile(path, bytes, error, error ? ReadFailure::CallerSays : ReadFailure::Notice))
        return false;
    TakeLoadedCells(DecodeCells(std::move(bytes)));
    return true;
}

void TextRenderer::LoadFromBytes(std::string_view bytes)
{
    TakeLoadedCells(DecodeCells(std::string(bytes)));
}

// Pairs follow m_StyleOrder, and that order matters: when two styles share a name, the marker goes
// to the first.
TextRenderer::TagNames TextRenderer::MarkerTagNames() const
{
    TagNames tags;
    for (uint8_t id : m_StyleOrder)
        if (!m_Styles[id].style.name.isEmpty())
            tags.emplace_back(id, m_Styles[id].style.name);
    return tags;
}

// Works on its arguments alone and touches no member; the result becomes the renderer's text only
// through TakeLoadedCells.
CellArray TextRenderer::DecodeCells(std::string bytes, const TagNames& tags)
{
    QString text = DecodeUnicodeText(bytes);
    // Swapping frees the buffer at once, where clear() would keep its capacity. With the string
    // released below as well, a large file is not held in all its forms until the end.
    std::string().swap(bytes);
    CellArray cells;
    cells.reserve(size_t(text.size()) + 1);
    // One cell per UTF-16 unit, so a character outside the basic plane takes two cells.
    for (QChar unit : std::as_const(text))
        cells.push_back(Cell{0, 0, 0, unit.unicode(), 0, 0});
    text = QString();
    cells.push_back(Cell{0, 0, 0, kEndMarker, 0, 0});   // after the text, whatever its last character
    ConvertMarkersWith(cells, true, tags);
    return cells;
}

std::unique_ptr<HighlightBuffer> TextRenderer::CopyForHighlight(const CellArray& cells)
{
    const auto span = HighlightBuffer::LinesOf(cells.begin(), cells.size(), 0, cells.size());
    return std::make_unique<HighlightBuffer>(cells.begin(), cells.size(), span.first, span.second);
}

void TextRenderer::TakeLoadedCells(CellArray cells, const WrapSetup* laidOut, std::unique_ptr<HighlightBuffer> copy)
{
    {
        CellAccess access(*this);
        // Laid out as this renderer lays out now: nothing changed the width,
        // the measures or the text since the setup was taken.
        const bool stillLaidOut = laidOut && PreparedFor(*laidOut);
        // The layout check has to be made before this call, which invalidates the layout.
        ReplaceCells(std::move(cells));
        // A highlight copy of another length does not match this text and is dropped.
        if (copy && copy->count() == m_Cells.size())
            m_WholeCopy = std::move(copy);
        // The old positions pointed into the text just replaced and could lie past the end of the
        // new one.
        m_FirstLine = 0;
        m_Caret = m_SelStart = m_SelEnd = m_Anchor = 0;
        // The layout is marked as current only if the setup still fits; otherwise it stays
        // invalid.
        if (stillLaidOut) {
            m_LaidOutFor = CurrentLayoutKey();
            FinishLayout(true);
        }
    }
    m_bModified = false;
    ClearUndoHistory();
}

bool TextRenderer::SetTextWithMarkers(const QString& text)
{
    CellAccess access(*this);
    CellArray cells;
    cells.reserve(size_t(text.size()) + 1);
    for (QChar unit : text)
        cells.push_back(Cell{0, 0, 0, unit.unicode(), 0, 0});
    cells.push_back(Cell{0, 0, 0, kEndMarker, 0, 0});   // after the text, whatever its last character
    ReplaceCells(std::move(cells));
    // Strings are converted without the file escape, so "[###]###" has its special meaning only in
    // files.
    ConvertMarkersToTags();
    return true;
}

bool TextRenderer::LoadFromString(const QString& text)
{
    SetTextWithMarkers(text);
    m_FirstLine = 0;
    m_Caret = m_SelStart = m_SelEnd = m_Anchor = 0;
    // Clearing the history here during a compound edit would lose the steps that the edit is to be
    // undone with.
    if (m_bCompound)
        m_bModified = true;   // part of an edit that is undone as one step
    else
        ClearUndoHistory();
    return true;
}

void TextRenderer::ReplaceWithString(const QString& text)
{
    // Inside a compound edit the text becomes part of its one step.
    if (m_bCompound) {
        LoadFromString(text);
        return;
    }
    // The compound edit makes LoadFromString keep the undo history and mark the text as modified.
    BeginCompound();
    LoadFromString(text);
    EndCompound();
}

bool TextRenderer::ConvertMarkersToTags()
{
    ConvertMarkers(false);
    return true;
}

void TextRenderer::ConvertMarkers(bool fileEscapes)
{
    CellAccess access(*this);
    InvalidateLayout();
    ConvertMarkersIn(m_Cells, fileEscapes);
    TextReplaced();
}

void TextRenderer::ConvertMarkersWith(CellArray& cells, bool fileEscapes, const TagNames& tags)
{
    // The result is never longer than what it replaces, so it is written over
    // the cells as they are read.
    const size_t n = cells.size();
    // w is the write position and r the read position. Each case writes at most as many cells as
    // it has read, so w never overtakes r: "[###User:]" is ten cells read and one written. A new
    // case has to keep to this.
    size_t w = 0;
    bool inMarker = false;
    QString name;
    auto emitPlain = [&](const QString& text) {
        for (QChar ch : text)
            cells[w++] = Cell{0, 0, 0, ch.unicode(), 0, 0};
    };
    const size_t textEnd = textCellCount(cells);
    for (size_t r = 0; r < textEnd; ++r) {
        // Taken as a copy, because the cell may be overwritten before the round is over.
        const Cell c = cells[r];
        if (!inMarker) {
            if (c.code == u'[' && r + 4 < n && cells[r + 1].code == u'#' && cells[r + 2].code == u'#' &&
                cells[r + 3].code == u'#') {
                inMarker = true;
                name.clear();
                // Skips the three "#"; the loop's own step passes the bracket.
                r += 3;
                continue;
            }
            cells[w++] = c;
            continue;
        }
        if (c.code == u']') {
            inMarker = false;
            // The file escape: eight cells, "[###]###", become the four of "[###", and the text
            // after them is read as usual.
            if (fileEscapes && name.isEmpty() && r + 3 < n && cells[r + 1].code == u'#' &&
                cells[r + 2].code == u'#' && cells[r + 3].code == u'#') {
                emitPlain(kMarkerOpen);
                r += 3;
                continue;
            }
            int found = -1;
            if (!name.isEmpty())
                for (const auto& [id, tagName] : tags)
                    if (tagName == name) {
                        found = id;
                        break;
                    }
            // A name that no style has stays as text without the "###": "[###Foo]" becomes
            // "[Foo]".
            if (found >= 0)
                cells[w++] = Cell{0, 0, 0, kTagCode, uint8_t(found), 0};
            else
                emitPlain(QLatin1Char('[') + name + QLatin1Char(']'));
            continue;
        }
        name += QChar(c.code);
        // A line feed also ends the attempt, so a marker has to stand on one line.
        if (name.size() > kMaxMarkerName || c.code == kLineFeed) {
            // Not a marker after all: every character read stays text.
            inMarker = false;
            emitPlain(kMarkerOpen + name);
        }
    }
    // The text ended inside an unclosed marker; what was held back in name is written out.
    if (inMarker)
        emitPlain(kMarkerOpen + name);
    // The old end marker lay beyond the range read and was not carried over, so a new one closes
    // the shortened array.
    cells.resize(w);
    cells.push_back(Cell{0, 0, 0, kEndMarker, 0, 0});
}

// Wraps each occurrence of the names of this kind in a marker, then lets SetTextWithMarkers turn
// the markers into tags. Returns false with the cells untouched when there is no such name or none
// occurs.
bool TextRenderer::AutoTagNames(uint8_t kind)
{
    std::vector<QString> names;
    for (uint8_t id : m_StyleOrder)
        if (m_Styles[id].style.kind == kind && !m_Styles[id].style.name.isEmpty())
            names.push_back(m_Styles[id].style.name);
    if (names.empty())
        return false;
    // Tags already there come out as bare names, so those of this kind are wrapped along with the
    // typed ones.
    QString text = GetTextWithTagNames();
    bool replaced = false;
    for (const QString& name : names) {
        const QString marker = kMarkerOpen + name + QLatin1Char(']');
        qsizetype pos = 0;
        for (;;) {
            const qsizetype at = text.indexOf(name, pos);
            if (at < 0)
                break;
            text.replace(at, name.size(), marker);
            // Continues after the marker; otherwise the name inside it would be found again
            // without end.
            pos = at + marker.size();
            replaced = true;
        }
    }
    if (!replaced)
        return false;
    // Read before the text is replaced, since the caret is worked out from the old count.
    const int64_t oldCount = int64_t(m_Cells.size());
    const int64_t oldFirst = m_FirstLine;
    const int64_t oldCaret = int64_t(m_Caret);
    SetTextWithMarkers(text);
    // Steps recorded before would point into the old text; inside a compound
    // edit the whole change becomes one step of its own.
    if (!m_bCompound)
        ClearUndoHistory();
    Layout(0, true, 0);
    // Keeps the caret's distance from the end. In "User:Hi" with the end marker there are 8 cells
    // and the caret stands at 7; after tagging there are 4, and 7 + 4 - 8 = 3 is again just behind
    // "Hi".
    const int64_t caret = std::max<int64_t>(0, oldCaret + int64_t(m_Cells.size()) - oldCount);
    SetCaret(uint64_t(caret));
    SetFirstLine(oldFirst);
    UpdateCaretPosition();
    RequestHighlight(0, m_Cells.size());
    NoteChanged();
    return true;
}

// ---------------------------------------------------------------- clipboard

bool TextRenderer::Copy()
{
    if (!HasSelection())
        return false;
    QString text = GetSelectedText();
    if (text.isEmpty())
        return false;
    // The clipboard needs a QGuiApplication; under a plain QCoreApplication, or with none, the
    // cast gives null and nothing is copied.
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    if (!clipboard)
        return false;
    // Only the plain text gets Windows line ends; the records are made from the cells themselves.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const std::string records = encodeClipboardRecords(GetTextRange(m_SelStart, m_SelEnd));
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(kClipboardFormat, QByteArray(records.data(), qsizetype(records.size())));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    clipboard->setMimeData(mime);
    return true;
}

void TextRenderer::CollapseSelection()
{
    m_SelStart = m_SelEnd = m_Anchor = m_Caret;
}

bool TextRenderer::Paste()
{
    // While a request streams into the text nothing the user does may change it.
    if (m_bLocked)
        return false;
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime)
        return false;
    // The styled records come first, as they carry tags that plain text would lose.
    if (mime->hasFormat(kClipboardFormat)) {
        const QByteArray records = mime->data(kClipboardFormat);
        // Pasted over a selection: one step takes back both.
        ReplaceSelection(PastableCells(std::string_view(records.constData(), size_t(records.size()))));
        NormalizeEndMarker();
        ScrollCaretIntoView();
        UpdateCaretPosition();
        return true;
    }
    if (!mime->hasText())
        return false;
    const QString text = mime->text();
    if (text.isEmpty())
        return false;
    if (m_bAutoTagOnPaste) {
        // Deleting, inserting and tagging share one compound edit, so a single undo takes back all
        // three.
        BeginCompound();
        if (HasSelection()) {
            DeleteRange(m_SelStart, m_SelEnd);
            // The deleted range no longer exists, so the selection is closed up at the caret,
            // where the text goes in.
            CollapseSelection();
        }
        InsertTextAt(m_Caret, text, 0);
        AutoTagRoleNames();
        EndCompound();
    } else {
        ReplaceSelection(toTextCells(text, 0));
    }
    ScrollCaretIntoView();
    UpdateCaretPosition();
    return true;
}

TextCells TextRenderer::PastableCells(std::string_view records) const
{
    TextCells cells = decodeClipboardRecords(records);
    // A tag this renderer has no tag style for is dropped.
    std::erase_if(cells, [this](const TextCell& c) {
        // Only tag cells are tested; ordinary characters pass whatever their style. Kinds 1 to 3
        // count as tag styles, and a tag cell of style 0 is kept.
        const uint8_t kind = StyleKindOf(c.style);
        return c.code == kTagCode && c.style != 0 && (kind < 1 || kind > 3);
    });
    return cells;
}

bool TextRenderer::Cut()
{
    // Checked before Copy, so that a refused cut leaves the clipboard as it was.
    if (m_bLocked)
        return false;
    // Nothing is deleted unless the copy succeeded, or the text would be gone from both places.
    if (!Copy())
        return false;
    DeleteRange(m_SelStart, m_SelEnd);
    CollapseSelection();
    return true;
}

} // namespace tw
