/*
 * Connects a Qt widget to the canvas logic that does the planner's real work. Events go down as
 * plain calls with points, keys and wheel angles; the canvas answers through callbacks set in the
 * constructor, which repaint, show messages, open the lane editor and emit signals. The tool and
 * the lane being edited are kept in the canvas, while the widget holds just a guarded pointer to
 * the open editor. That editor has to be committed before an undo or redo.
 */
#include "documents/PlannerWnd.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include "controls/DrawHelpers.h"
#include "controls/InplaceEdit.h"
#include "controls/JobWait.h"
#include "documents/BrowserDrop.h"
#include "documents/Questions.h"
#include "platform/UiHooks.h"

CCalendarPlaner::CCalendarPlaner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("planner"));
    // Qt does not clear the background for this widget, so each paint has to cover its whole area;
    // paintEvent does so with one full-size image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    m_canvas.SetFontHeight(QFontMetrics(tw::menuFont()).height());
    m_canvas.callbacks.repaint = [this] { update(); };
    m_canvas.callbacks.notify = [this](int code, int index) {
        // Queued, so a receiver runs after the canvas has finished the call that raised it. The
        // mask turns an index of -1 into 0xFFFF, the value for no selection.
        QMetaObject::invokeMethod(this, [this, code, index] { emit notify(code, index & 0xFFFF); },
                                  Qt::QueuedConnection);
    };
    m_canvas.callbacks.editLane = [this](int row, const QRect& rect, const QString& text) {
        EditLane(row, rect, text);
    };
    m_canvas.callbacks.cursorPos = [this] { return mapFromGlobal(QCursor::pos()); };
    m_canvas.callbacks.tell = [this](const QString& text) {
        tw::ui::messageBox(this, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    };
    m_canvas.callbacks.ask = [this](const QString& text) {
        return AskDefaultNo(this, text);
    };
    m_canvas.callbacks.readPictures = [this](const QString& label, const std::function<void(std::atomic<bool>&)>& job) {
        // The job is captured by reference, so it must have ended by the time this call returns.
        // The progress object's stop flag is what lets the job notice a cancel.
        return tw::RunJobWithProgress(this, {QStringLiteral("Insert Picture"), label},
                                      [&job](JobProgress& progress) { job(progress.stopRequested); });
    };

}

CCalendarPlaner::~CCalendarPlaner() = default;

void CCalendarPlaner::Bind(CPlannerData* data)
{
    m_canvas.Bind(data);
    // The offsets belong to the planner shown before and could point outside the new one.
    m_canvas.m_hBar.m_nOffset = 0;
    m_canvas.m_vBar.m_nOffset = 0;
    update();
}

void CCalendarPlaner::SetTool(int tool)
{
    m_canvas.SetTool(tool);
    UpdateCursor();
}

// Reading takes the flag: a second call returns 0 until the canvas sets it again.
int CCalendarPlaner::TakeFocusCaption()
{
    const int flag = m_canvas.m_bFocusCaption;
    m_canvas.m_bFocusCaption = 0;
    return flag;
}

void CCalendarPlaner::UpdateCursor()
{
    switch (m_canvas.m_nTool) {
    case PlannerCanvas::Connect:
    case PlannerCanvas::Connecting: setCursor(Qt::PointingHandCursor); break;
    case PlannerCanvas::PinTool:
    case PlannerCanvas::LabelTool: setCursor(Qt::UpArrowCursor); break;
    case PlannerCanvas::RangeTool:
    case PlannerCanvas::StartTool:
    case PlannerCanvas::DividerTool:
    case PlannerCanvas::NoteTool: setCursor(Qt::CrossCursor); break;
    default: unsetCursor(); break;
    }
}

void CCalendarPlaner::EditLane(int row, const QRect& rect, const QString& text)
{
    (void)row;
    auto* editor = new tw::CInplaceEdit(this);
    editor->m_bNumeric = false;
    editor->m_bSelectAll = true;
    QFont font = tw::menuFont();
    font.setPixelSize(m_canvas.m_nFontSize);
    font.setBold(false);
    // Runs when the editor finishes by itself. The pointer is cleared before the canvas gets the
    // text, so an EndLaneEdit reached from there finds nothing left to commit.
    connect(editor, &tw::CInplaceEdit::finished, this, [this](int, const QString& t) {
        m_laneEditor = nullptr;
        m_canvas.LaneEdited(t);
        repaint();
    });
    m_laneEditor = editor;
    editor->BeginEdit(rect, this, text, font);
}

// Commits the editor from outside, without its finished signal; does nothing when none is open.
void CCalendarPlaner::EndLaneEdit()
{
    if (!m_laneEditor)
        return;
    tw::CInplaceEdit* editor = m_laneEditor;
    m_laneEditor = nullptr;
    const QString text = editor->text();
    // Cut off before hiding, since a finished signal raised by the hide would store the label a
    // second time. Deletion waits for the event loop because the editor may still be on the call
    // stack.
    editor->disconnect(this);
    editor->hide();
    editor->deleteLater();
    m_canvas.LaneEdited(text);
    update();
}

std::function<void()> CCalendarPlaner::PutOpenEditForCopy()
{
    if (!m_laneEditor || m_canvas.m_nEditedLane < 0)
        return {};
    // The editor stays open and the user can type on; the caller must run the returned function
    // once the copy is made, to take the text out again.
    return m_canvas.Data().PutLaneLabelForCopy(m_canvas.m_nEditedLane, m_laneEditor->text());
}

void CCalendarPlaner::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_RGB32);
    // An image is null for an empty widget or when its memory cannot be had; there is nothing to
    // draw into then.
    if (buffer.isNull())
        return;
    {
        // The inner scope ends this painter before the buffer is drawn to the widget.
        QPainter dc(&buffer);
        m_canvas.SetClientSize(width(), height());
        m_canvas.Paint(dc);
    }
    QPainter p(this);
    p.drawImage(0, 0, buffer);
}

void CCalendarPlaner::resizeEvent(QResizeEvent*)
{
    m_canvas.SetClientSize(width(), height());
}

void CCalendarPlaner::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_canvas.LButtonDown(e->position().toPoint());
    UpdateCursor();
}

void CCalendarPlaner::mouseMoveEvent(QMouseEvent* e)
{
    m_canvas.MouseMove(e->position().toPoint(), e->modifiers() & Qt::ControlModifier);
}

void CCalendarPlaner::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_canvas.LButtonUp();
    // The tool is read again because the canvas may have changed it while handling the release.
    UpdateCursor();
    emit changed();
}

void CCalendarPlaner::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_canvas.LButtonDblClk();
}

void CCalendarPlaner::wheelEvent(QWheelEvent* e)
{
    // The vertical angle wins; a purely horizontal turn is used in its place, so it moves the
    // canvas as well.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (delta != 0)
        m_canvas.MouseWheel(delta);
    e->accept();
}

void CCalendarPlaner::keyPressEvent(QKeyEvent* e)
{
    if (!m_canvas.KeyDown(e->key(), e->modifiers() & Qt::ControlModifier, e->modifiers() & Qt::ShiftModifier))
        QWidget::keyPressEvent(e);
    emit changed();
}

void CCalendarPlaner::Undo()
{
    // Committed first, or the open editor could later write its text over the restored labels.
    EndLaneEdit();
    m_canvas.UndoLast();
}

void CCalendarPlaner::Redo()
{
    EndLaneEdit();
    m_canvas.RedoLast();
}

void CCalendarPlaner::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CCalendarPlaner::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData() ? e->mimeData()->urls() : QList<QUrl>();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    e->acceptProposedAction();
    const QPoint at = e->position().toPoint();
    // For the length of the insert the canvas is told the drop point in place of the live pointer,
    // which may have moved on since the drop. The usual callback is put back before any message
    // box opens.
    auto previous = m_canvas.callbacks.cursorPos;
    m_canvas.callbacks.cursorPos = [at] { return at; };
    m_canvas.InsertPicture(urls.first().toLocalFile().left(520), false);
    m_canvas.callbacks.cursorPos = previous;
    // One picture goes in at a time: the others dropped with it are named.
    std::vector<LeftOutFile> others;
    for (qsizetype i = 1; i < urls.size(); ++i)
        others.push_back({QFileInfo(urls[i].toLocalFile()).fileName(),
                          QStringLiteral("Only the first of the files dropped together is inserted.")});
    if (!others.empty())
        tw::ui::messageBox(this, LeftOutFilesMessage(others), QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
}
