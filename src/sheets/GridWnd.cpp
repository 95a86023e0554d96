#include "sheets/GridWnd.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QImage>
#include <QPainter>

#include "controls/InplaceEdit.h"
#include "platform/UiHooks.h"
#include "sheets/GridCrawlDialog.h"
#include "sheets/GridDialogs.h"
#include "sheets/GridMetrics.h"
#include "sheets/SheetPictures.h"

namespace {

int clampInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

} // namespace

CGridWnd::CGridWnd(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The input method (dead keys, compose sequences, a composition) works on
    // the closed sheet too: its text starts editing the cursor cell.
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_search = GridSearchSettings::Load(m_searchShown);
    SetZoom(110);
}

CGridWnd::~CGridWnd()
{
    // A crawl writes into the model: it stops before anything goes away.
    StopCrawl();
    CloseFindDialog();
    if (m_pEditor)
        disconnect(m_pEditor, nullptr, this, nullptr);
}

// --- binding and zoom ------------------------------------------------------------

void CGridWnd::Bind(CGridData* model)
{
    if (EditorOpen())
        TakeFocus();
    StopCrawl();
    m_pModel = model ? model : &m_embedded;
    update();
}

void CGridWnd::SetZoom(int zoom)
{
    m_nCellFontSize = GridMetrics::CellFontSize(zoom);
    m_nRowHeight = GridMetrics::RowHeight(zoom);
}

QFont CGridWnd::CellFont() const
{
    QFont f = QApplication::font("QMenu");
    f.setPixelSize(m_nCellFontSize);
    f.setWeight(QFont::Normal);
    return f;
}

void CGridWnd::ScaleCheckboxBitmap()
{
    CGridData& g = Model();
    if (!g.m_checkImage.IsEmpty())
        return;
    CISImageEx mark;
    if (mark.FromQImage(SheetPictures::CheckMark()) != IMG_OK)
        return;
    g.m_checkImage.ScaleToFitFrom(mark, unsigned(std::max(1, 2 * m_nRowHeight)),
                                  unsigned(std::max(1, m_nRowHeight - 4)));
    g.m_tintedCheckImage.Free();
}

void CGridWnd::ResetScroll()
{
    m_hBar.m_nOffset = 0;
    m_vBar.m_nOffset = 0;
}

void CGridWnd::Refresh()
{
    update();
    emit changed();
    // A command that refused to move cells says why.
    if (const QString refusal = Model().TakeRefusal(); !refusal.isEmpty())
        tw::ui::messageBox(this, refusal, QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
}

// --- painting -----------------------------------------------------------------------

void CGridWnd::LayoutBars()
{
    const CGridData& g = Model();
    const int thickness = m_hBar.m_nThickness;
    m_vBar.SetRange(height() - thickness, clampInt(int64_t(g.m_nRowCount) * std::max(2, m_nRowHeight)));
    m_hBar.SetRange(width(), g.GetColumnEdge(g.m_nColumnCount, false));
}

void CGridWnd::ClampScroll()
{
    LayoutBars();
}

void CGridWnd::SnapToRows()
{
    const int r = std::max(2, m_nRowHeight);
    m_vBar.m_nOffset -= m_vBar.m_nOffset % r;
}

void CGridWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    Paint(dc, rect());
    m_painted = CurrentLayout();
}

CGridWnd::PaintedState CGridWnd::CurrentLayout() const
{
    const CGridData& g = Model();
    return {&g, g.Changes(), m_hBar.m_nOffset, m_vBar.m_nOffset, size(), m_nRowHeight};
}

void CGridWnd::LayOutBeforeInput()
{
    if (Model().DrawnCellsKnown() && m_painted == CurrentLayout())
        return;
    if (width() < 1 || height() < 1)
        return;
    // Painted away from the screen: the cells get their rectangles now, the
    // window shows them at its next paint.
    QImage scratch(size(), QImage::Format_RGB32);
    QPainter dc(&scratch);
    Paint(dc, rect());
    m_painted = CurrentLayout();
}

void CGridWnd::Paint(QPainter& dc, const QRect& client)
{
    CGridData& g = Model();
    dc.fillRect(client, tw::toQColor(kBackground));
    dc.setFont(CellFont());
    dc.setPen(Qt::black);
    g.m_nRowHeight = m_nRowHeight;
    LayoutBars();

    const int columns = std::max(0, g.m_nColumnCount);
    std::vector<int> edges(size_t(columns) + 1);
    int64_t x = m_hBar.m_nOffset;
    edges[0] = clampInt(x);
    for (int c = 0; c < columns; ++c) {
        x += g.GetColumnWidth(c);
        edges[size_t(c) + 1] = clampInt(x);
    }
    // The columns that reach into the window.
    const int right = client.x() + client.width(), left = client.x();
    int first = 0, last = -1;
    for (int c = 0; c < columns; ++c) {
        if (edges[size_t(c)] < right && edges[size_t(c) + 1] > left) {
            if (last < 0)
                first = c;
            last = c;
        }
    }
    g.ClearScreenRects();

    const int R = m_nRowHeight > 0 ? m_nRowHeight : 2;
    const int V = m_vBar.m_nOffset, T = client.y(), bottom = client.y() + client.height();
    auto drawRow = [&](int row, int top) {
        for (int c = last; c >= first; --c)
            g.DrawCell(dc, c, row, {edges[size_t(c)], top, edges[size_t(c) + 1], top + R});
    };
    if (last >= 0) {
        for (int64_t i = std::max(0, (T - R - V) / R); i < g.m_nRowCount; ++i) {
            const int64_t top = V + i * R;
            if (top + R <= T)
                continue;
            if (top > bottom)
                break;
            drawRow(int(i), int(top));
        }
        if (g.m_bHeaderRowFrozen)
            drawRow(0, 0);
    }
    const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    g.DrawSelectionOverlay(dc, m_hBar.m_nOffset, V, {client.x(), client.y(), right, bottom}, ctrl);
    m_vBar.Draw(&dc, client.y(), right);
    m_hBar.Draw(&dc, client.x(), bottom);
}

// --- scrolling and the cursor -------------------------------------------------------

void CGridWnd::ScrollCellIntoView(int column, int row)
{
    const CGridData& g = Model();
    LayoutBars();
    const auto [cl, cr] = g.GetColumnSpan(column);
    const int top = row * m_nRowHeight, bottom = (row + 1) * m_nRowHeight;
    if (top + m_vBar.m_nOffset < 0 || bottom + m_vBar.m_nOffset > height()) {
        m_vBar.m_nOffset = height() - m_vBar.m_nThickness - bottom;
        LayoutBars();
    }
    if (cl + m_hBar.m_nOffset < 0 || cr + m_hBar.m_nOffset > width()) {
        m_hBar.m_nOffset = width() - m_hBar.m_nThickness - cr;
        LayoutBars();
    }
}

void CGridWnd::MoveCursor(int dx, int dy)
{
    CGridData& g = Model();
    if (g.m_nCursorColumn >= 0)
        g.m_nCursorColumn += dx;
    if (g.m_nCursorRow >= 0)
        g.m_nCursorRow += dy;
    if (g.m_nCursorRow < 1)
        g.m_nCursorRow = 1;
    if (g.m_nCursorColumn < 1)
        g.m_nCursorColumn = 1;
}

int CGridWnd::Modifiers() const
{
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    int out = kModNone;
    if (m & Qt::ShiftModifier)
        out |= kModShift;
    if (m & Qt::ControlModifier)
        out |= kModCtrl;
    return out;
}

// --- mouse ------------------------------------------------------------------------

namespace {

int modifiersOf(Qt::KeyboardModifiers m)
{
    int out = kModNone;
    if (m & Qt::ShiftModifier)
        out |= kModShift;
    if (m & Qt::ControlModifier)
        out |= kModCtrl;
    return out;
}

GridPoint pointOf(const QPointF& p)
{
    return {int(std::floor(p.x())), int(std::floor(p.y()))};
}

} // namespace

void CGridWnd::mousePressEvent(QMouseEvent* e)
{
    LayOutBeforeInput();
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        TakeFocus();
        const int originY = pt.y() < m_nRowHeight ? 0 : m_vBar.m_nOffset;
        Model().RightMouseDown(pointOf(e->position()), m_hBar.m_nOffset, originY, modifiersOf(e->modifiers()));
        m_bDragging = 0;
        Refresh();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    TakeFocus();
    m_bDragging = 1;
    LayoutBars();
    m_vBar.Layout(0, width());
    m_hBar.Layout(0, height());
    if (m_vBar.OnLButtonDown(pt, 0)) {
        SnapToRows();
        m_bDragging = 0;
        update();
        return;
    }
    if (m_hBar.OnLButtonDown(pt)) {
        m_bDragging = 0;
        update();
        return;
    }
    Model().MouseDown(pointOf(e->position()), m_hBar.m_nOffset, m_vBar.m_nOffset, modifiersOf(e->modifiers()));
    Refresh();
}

void CGridWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton)
        LayOutBeforeInput();
    const QPoint pt = e->position().toPoint();
    if (m_vBar.OnMouseMove(pt, 0)) {
        SnapToRows();
        update();
        return;
    }
    if (m_hBar.OnMouseMove(pt)) {
        update();
        return;
    }
    if (m_bDragging) {
        const int R = m_nRowHeight;
        bool scrolled = false;
        if (pt.y() > height() + R) {
            m_vBar.m_nOffset -= 2 * R;
            scrolled = true;
        } else if (pt.y() < -R) {
            m_vBar.m_nOffset += 2 * R;
            scrolled = true;
        }
        if (pt.x() > width() + R) {
            m_hBar.m_nOffset -= 5 * R;
            scrolled = true;
        } else if (pt.x() < -R) {
            m_hBar.m_nOffset += 5 * R;
            scrolled = true;
        }
        if (scrolled) {
            ClampScroll();
            repaint();
        }
    }
    if (Model().MouseMove(pointOf(e->position()), m_hBar.m_nOffset, m_vBar.m_nOffset, modifiersOf(e->modifiers())))
        Refresh();
}

void CGridWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bDragging = 0;
    m_vBar.m_bDragging = m_hBar.m_bDragging = false;
    Model().MouseUp(modifiersOf(e->modifiers()));
    Refresh();
}

void CGridWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    LayOutBeforeInput();
    CGridData& g = Model();
    if (g.CursorValid()) {
        const CGridCell* c = g.FindCell(g.m_nCursorColumn, g.m_nCursorRow);
        if (c && c->m_nType != kCellText)
            return;
        OpenEditor(EditStart::DoubleClick, nullptr, e->position().toPoint());
        return;
    }
    if (!g.m_bSelection)
        return;
    const GridRect s = g.NormalizedSelection();
    if (g.m_rcSelection.top == 0 && s.left >= 1)
        OpenHeaderEditor(s.left, 0);
    else if (g.m_rcSelection.left == 0 && (e->modifiers() & Qt::ControlModifier) && s.top >= 1)
        OpenHeaderEditor(0, s.top);
}

void CGridWnd::wheelEvent(QWheelEvent* e)
{
    TakeFocus();
    const QPoint d = e->angleDelta();
    const int delta = d.y() != 0 ? d.y() : d.x();
    if (delta == 0)
        return;
    int rows = 5;
    if (e->modifiers() & Qt::ControlModifier)
        rows = 1;
    else if (e->modifiers() & Qt::ShiftModifier)
        rows = 50;
    m_vBar.m_nOffset += (delta > 0 ? 1 : -1) * rows * m_nRowHeight;
    ClampScroll();
    update();
    e->accept();
}

// --- keyboard -------------------------------------------------------------------------

bool CGridWnd::focusNextPrevChild(bool)
{
    return false;   // Tab moves the cursor
}

void CGridWnd::DeleteKey()
{
    CGridData& g = Model();
    CGridData::UndoStep step(g);
    if (g.m_bSelection) {
        g.MarkSelectedCells();
        g.DeleteSelectedCells();
    } else {
        g.DeleteCell(g.m_nCursorColumn, g.m_nCursorRow);
    }
}

QList<ViewKey> CGridWnd::Keys()
{
    static const struct { const char* command; const char* key; } keys[] = {
        {"Next Cell", "Tab"}, {"Cell Below", "Down"}, {"Cell Above", "Up"}, {"Cell Left", "Left"},
        {"Cell Right", "Right"}, {"Clear Cells", "Del"}, {"Edit Cell", "Return"}, {"Edit Cell", "Enter"},
        {"Page Up", "PgUp"}, {"Page Down", "PgDown"}, {"Find Next", "F3"}, {"Copy", "Ctrl+C"},
        {"Find...", "Ctrl+F"}, {"Paste", "Ctrl+V"}, {"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+Y"},
    };
    QList<ViewKey> out;
    for (const auto& k : keys)
        out.append({QString::fromLatin1(k.command), QKeySequence(QString::fromLatin1(k.key))});
    return out;
}

void CGridWnd::keyPressEvent(QKeyEvent* e)
{
    CGridData& g = Model();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Tab:
        MoveCursor(1, 0);
        Refresh();
        return;
    case Qt::Key_Down:
        MoveCursor(0, 1);
        Refresh();
        return;
    case Qt::Key_Up:
        MoveCursor(0, -1);
        Refresh();
        return;
    case Qt::Key_Left:
        MoveCursor(-1, 0);
        Refresh();
        return;
    case Qt::Key_Right:
        MoveCursor(1, 0);
        Refresh();
        return;
    case Qt::Key_Delete:
        DeleteKey();
        Refresh();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenEditor(EditStart::Enter);
        return;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Escape:
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int n = height() / std::max(1, m_nRowHeight);
        if (n >= 2) {
            const int step = m_nRowHeight * (n - 1);
            m_vBar.m_nOffset += e->key() == Qt::Key_PageUp ? step : -step;
            ClampScroll();
        }
        update();
        return;
    }
    case Qt::Key_F3:
        FindNextAgain();
        return;
    default:
        break;
    }
    if (ctrl) {
        switch (e->key()) {
        case Qt::Key_C: Copy(); return;
        case Qt::Key_F: ShowFindDialog(); return;
        case Qt::Key_V: Paste(); return;
        case Qt::Key_Z:
            if (e->modifiers() & Qt::ShiftModifier)
                Redo();
            else
                Undo();
            return;
        case Qt::Key_Y: Redo(); return;
        default: return;   // other shortcuts are not typing
        }
    }
    if (e->modifiers() & Qt::AltModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    OpenEditor(EditStart::Key, e);
    if (!EditorOpen() && !e->text().isEmpty() && e->text().at(0).isPrint())
        SayWhyNoCellTakesTyping();
}

void CGridWnd::SayWhyNoCellTakesTyping()
{
    const CGridData& g = Model();
    const CGridCell* c = g.CursorOnData() ? g.FindCell(g.m_nCursorColumn, g.m_nCursorRow) : nullptr;
    tw::ui::beep(this, c && c->m_nType != kCellText
                           ? QStringLiteral("This cell is a gauge or a checkbox: it takes no typed text.")
                           : QStringLiteral("What was typed went into no cell: click the cell to type into first."));
}

void CGridWnd::inputMethodEvent(QInputMethodEvent* e)
{
    if (QWidget* line = m_pEditor ? m_pEditor->editor() : nullptr) {
        QCoreApplication::sendEvent(line, e);
        return;
    }
    if (e->commitString().isEmpty() && e->preeditString().isEmpty()) {
        e->ignore();
        return;
    }
    OpenEditor(EditStart::Key, e);
    e->setAccepted(EditorOpen());
    if (!EditorOpen() && !e->commitString().isEmpty())
        SayWhyNoCellTakesTyping();
}

QVariant CGridWnd::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorRectangle: {
        // The cursor cell, where a composition's window belongs.
        const CGridData& g = Model();
        GridRect rc;
        g.GetCellTextAndRect(g.m_nCursorColumn, g.m_nCursorRow, m_hBar.m_nOffset, m_vBar.m_nOffset, rc);
        return QRect(rc.left, rc.top, std::max(1, rc.width()), std::max(1, rc.height()));
    }
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

bool CGridWnd::HandleEditorKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        TakeFocus();
        MoveCursor(1, 0);
        Refresh();
        return true;
    case Qt::Key_Down:
        TakeFocus();
        MoveCursor(0, 1);
        Refresh();
        return true;
    case Qt::Key_Up:
        TakeFocus();
        MoveCursor(0, -1);
        Refresh();
        return true;
    default:
        return false;
    }
}

bool CGridWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pEditor && watched == m_pEditor->editor() && event->type() == QEvent::KeyPress)
        if (HandleEditorKey(static_cast<QKeyEvent*>(event)))
            return true;
    return QWidget::eventFilter(watched, event);
}

// --- in-place editing --------------------------------------------------------------

bool CGridWnd::EditorOpen() const
{
    return !m_pEditor.isNull();
}

tw::CInplaceEdit* CGridWnd::Editor() const
{
    return m_pEditor.data();
}

void CGridWnd::TakeFocus()
{
    setFocus(Qt::MouseFocusReason);
    // An editor that did not lose the focus (the window is not active) ends here.
    if (m_pEditor && m_pEditor->editor() && m_pEditor->editor()->hasFocus())
        m_pEditor->editor()->clearFocus();
}

void CGridWnd::OpenEditor(EditStart how, QEvent* first, QPoint click)
{
    CGridData& g = Model();
    if (EditorOpen() || g.m_nCursorColumn < 1 || g.m_nCursorRow < 1)
        return;
    LayOutBeforeInput();
    const CGridCell* cell = g.FindCell(g.m_nCursorColumn, g.m_nCursorRow);
    if (cell && cell->m_nType != kCellText)
        return;
    g.ClearSelection();
    GridRect rc;
    const QString text = g.GetCellTextAndRect(g.m_nCursorColumn, g.m_nCursorRow, m_hBar.m_nOffset,
                                              m_vBar.m_nOffset, rc);
    if (rc.width() <= 0)
        return;
    m_nEditColumn = g.m_nCursorColumn;
    m_nEditRow = g.m_nCursorRow;
    auto* edit = new tw::CInplaceEdit(this);
    edit->m_bNumeric = false;
    edit->m_crBack = cell ? cell->m_crBack : 0xFFFFFF;
    edit->m_crText = cell ? cell->m_crText : 0;
    edit->m_nLimitText = 0;
    edit->m_bReportEnter = true;
    edit->m_bAutoGrow = true;
    edit->m_bSelectAll = how == EditStart::Key;
    if (how == EditStart::DoubleClick)
        edit->m_ptClick = click - QPoint(rc.left, rc.top);
    const QRect r(rc.left + 3, rc.top + 3, rc.width() - 5, rc.height() - 5);
    m_pEditor = edit;
    connect(edit, &tw::CInplaceEdit::finished, this, [this](int k, const QString& t) { OnEditEnded(k, t); });
    connect(edit, &tw::CInplaceEdit::widthChanged, this, [this](int, int w) { OnEditorWidened(w); });
    edit->BeginEdit(r, this, text, CellFont());
    if (QWidget* line = edit->editor())
        line->installEventFilter(this);
    if (how == EditStart::Key && first && edit->editor()) {
        // The text that opened the editor replaces the cell's selected text.
        if (first->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(first);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           ushort(key->count()));
            QCoreApplication::sendEvent(edit->editor(), &copy);
        } else if (first->type() == QEvent::InputMethod) {
            // A replacement the method asked for was of the closed sheet's
            // empty text, never of the editor's.
            const auto* im = static_cast<QInputMethodEvent*>(first);
            QInputMethodEvent copy(im->preeditString(), im->attributes());
            copy.setCommitString(im->commitString());
            QCoreApplication::sendEvent(edit->editor(), &copy);
        }
    }
    update();
}

void CGridWnd::OpenHeaderEditor(int column, int row)
{
    CGridData& g = Model();
    if (EditorOpen())
        return;
    LayOutBeforeInput();
    GridRect rc;
    const QString text = g.GetCellTextAndRect(column, row, m_hBar.m_nOffset, m_vBar.m_nOffset, rc);
    if (rc.width() <= 0)
        return;
    if (rc.top < 0) {
        rc.bottom -= rc.top;
        rc.top = 0;
    }
    m_nEditColumn = column;
    m_nEditRow = row;
    auto* edit = new tw::CInplaceEdit(this);
    edit->m_bNumeric = false;
    edit->m_crBack = 0xF5C5A1;
    edit->m_crText = 0;
    edit->m_bReportEnter = true;
    edit->m_bSelectAll = true;
    m_pEditor = edit;
    connect(edit, &tw::CInplaceEdit::finished, this, [this](int k, const QString& t) { OnEditEnded(k, t); });
    edit->BeginEdit(QRect(rc.left + 3, rc.top + 3, rc.width() - 5, rc.height() - 5), this, text, CellFont());
    if (QWidget* line = edit->editor())
        line->installEventFilter(this);
}

void CGridWnd::EndEditing()
{
    if (!m_pEditor)
        return;
    tw::CInplaceEdit* edit = m_pEditor;
    const QString text = edit->text();
    edit->disconnect(this);
    edit->hide();
    edit->deleteLater();
    OnEditEnded(0, text);
}

std::function<void()> CGridWnd::PutOpenEditForCopy()
{
    if (!m_pEditor || m_nEditColumn < 0 || m_nEditRow < 0)
        return {};
    return Model().PutTextForCopy(m_nEditColumn, m_nEditRow, m_pEditor->text());
}

void CGridWnd::OnEditEnded(int key, const QString& text)
{
    // The editor gives the focus it held back to the grid as it hides, so
    // that the keys go on moving and typing in the sheet.
    CGridData& g = Model();
    if (m_nEditColumn == 0 || m_nEditRow == 0) {
        g.SetHeaderText(m_nEditColumn, m_nEditRow, text);
    } else if (m_nEditColumn > 0 && m_nEditRow > 0) {
        // An editor closed empty on an empty position (Escape, or nothing
        // typed) leaves nothing there.
        if (!text.isEmpty() || g.FindCell(m_nEditColumn, m_nEditRow))
            g.SetCellText(m_nEditColumn, m_nEditRow, text);
        if (key == 13)
            MoveCursor(0, 1);
    }
    g.m_nEditWidth = 0;
    m_nEditColumn = m_nEditRow = -1;
    m_pEditor = nullptr;
    Refresh();
}

void CGridWnd::OnEditorWidened(int width)
{
    Model().m_nEditWidth = width + m_nCellFontSize / 2;
    update();
}

// --- text and selection commands -------------------------------------------------------

void CGridWnd::InsertText(const QString& text, int mode)
{
    CGridData& g = Model();
    std::optional<CGridData::UndoStep> step(std::in_place, g);   // the text may replace what the cells hold: one undo step
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (g.m_bSelection) {
        const GridRect s = g.NormalizedSelection();
        g.m_nCursorColumn = s.left;
        g.m_nCursorRow = s.top;
        g.ClearSelection();
    }
    const QStringList lines = t.split(u'\n', Qt::SkipEmptyParts);
    const int startColumn = g.m_nCursorColumn, startRow = g.m_nCursorRow;
    auto grow = [&g] {
        if (g.m_nCursorRow >= g.m_nRowCount - 1)
            g.m_nRowCount = g.m_nCursorRow + 2;
    };
    if (lines.isEmpty()) {
        g.InsertTextAtCursor(t, mode);
        MoveCursor(1, 0);
    } else {
        g.InsertTextAtCursor(lines.front(), mode);
        MoveCursor(1, 0);
        for (qsizetype k = 1; k < lines.size(); ++k) {
            g.m_nCursorColumn = startColumn;
            g.m_nCursorRow = startRow + int(k);
            grow();
            g.InsertTextAtCursor(lines[k], mode);
        }
    }
    if (g.m_nCursorColumn >= g.m_nColumnCount) {
        g.m_nCursorColumn = 1;
        ++g.m_nCursorRow;
        grow();
    }
    step.reset();
    ScrollCellIntoView(g.m_nCursorColumn, g.m_nCursorRow);
    Refresh();
}

bool CGridWnd::RowsSelected() const
{
    return Model().m_bSelection && Model().m_rcSelection.left == 0;
}

bool CGridWnd::ColumnsSelected() const
{
    return Model().m_bSelection && Model().m_rcSelection.top == 0;
}

void CGridWnd::SetCheckboxOnSelection()
{
    CGridData& g = Model();
    {
        CGridData::UndoStep step(g);
        if (g.m_bSelection) {
            const GridRect s = g.NormalizedSelection();
            const int last = g.m_rcSelection.top == 0 ? g.GetLastUsedRow() - 1 : s.bottom;
            for (int r = s.top; r <= last; ++r)
                for (int c = s.left; c <= s.right; ++c)
                    g.SetCheckbox(c, r, 0x4040EB);
        } else {
            g.SetCheckbox(g.m_nCursorColumn, g.m_nCursorRow, 0x4040EB);
        }
    }
    Refresh();
}

void CGridWnd::InsertRows()
{
    CGridData& g = Model();
    if (RowsSelected()) {
        CGridData::UndoStep step(g);
        const GridRect s = g.NormalizedSelection();
        const int first = std::max(1, s.top);
        g.ShiftRows(first, first + (s.bottom - first + 1));
    }
    Refresh();
}

void CGridWnd::DeleteRows()
{
    CGridData& g = Model();
    if (RowsSelected()) {
        CGridData::UndoStep step(g);
        const GridRect s = g.NormalizedSelection();
        g.RemoveRows(std::max(1, s.top), s.bottom + 1);
    }
    Refresh();
}

void CGridWnd::InsertColumns()
{
    CGridData& g = Model();
    if (ColumnsSelected()) {
        CGridData::UndoStep step(g);
        const GridRect s = g.NormalizedSelection();
        const int first = std::max(1, s.left);
        g.ShiftColumns(first, first + (s.right - first + 1));
    }
    Refresh();
}

void CGridWnd::DeleteColumns()
{
    CGridData& g = Model();
    if (ColumnsSelected()) {
        CGridData::UndoStep step(g);
        const GridRect s = g.NormalizedSelection();
        g.RemoveColumns(std::max(1, s.left), s.right + 1);
    }
    Refresh();
}

void CGridWnd::SetAlignment(int alignment)
{
    CGridData& g = Model();
    {
        CGridData::UndoStep step(g);
        if (g.m_bSelection) {
            const GridRect s = g.NormalizedSelection();
            for (int i = 0; i < g.GetCellCount(); ++i) {
                CGridCell* c = g.GetCellAt(i);
                if (c->m_nRow >= 1 && c->m_nColumn >= 1 && c->m_nColumn >= s.left && c->m_nColumn <= s.right
                    && c->m_nRow >= s.top && c->m_nRow <= s.bottom) {
                    c->m_nAlign = alignment;
                    g.SetModified();
                }
            }
            g.m_nCursorAlign = -1;
        } else if (CGridCell* c = g.CursorOnData() ? g.FindCell(g.m_nCursorColumn, g.m_nCursorRow) : nullptr) {
            c->m_nAlign = alignment;
            g.m_nCursorAlign = alignment;
            g.SetModified();
        }
    }
    Refresh();
}

void CGridWnd::SetBorder(int type, int on)
{
    CGridData& g = Model();
    {
        CGridData::UndoStep step(g);
        if (!g.m_bSelection) {
            g.SetCellBorder(g.m_nCursorColumn, g.m_nCursorRow, type, on != 0);
        } else if (type == 100) {
            g.SetBordersAroundSelection();
        } else {
            const GridRect s = g.NormalizedSelection();
            const int last = g.m_rcSelection.top == 0 ? g.GetLastUsedRow() - 1 : s.bottom;
            for (int r = std::max(1, s.top); r <= last; ++r)
                for (int c = std::max(1, s.left); c <= s.right; ++c)
                    g.SetCellBorder(c, r, type, on != 0);
            g.m_nCursorBorders = 0;
        }
    }
    Refresh();
}

void CGridWnd::SelectRow()
{
    TakeFocus();
    CGridData& g = Model();
    if (!g.m_bSelection) {
        if (g.m_nCursorRow < 1) {
            Refresh();
            return;
        }
        g.m_rcSelection.top = g.m_nCursorRow;
        g.m_rcSelection.bottom = g.m_nCursorRow;
    }
    g.m_rcSelection.left = 0;
    g.m_rcSelection.right = g.m_nColumnCount + 1;
    g.m_bSelection = 1;
    Refresh();
}

void CGridWnd::Undo()
{
    TakeFocus();
    if (EditorOpen() || CrawlRunning())
        return;
    Model().Undo();
    Refresh();
}

void CGridWnd::Redo()
{
    TakeFocus();
    if (EditorOpen() || CrawlRunning())
        return;
    Model().Redo();
    Refresh();
}
