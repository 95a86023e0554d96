/*
 * Puts the board canvas into a Qt widget: events and commands arrive here, are handed on in client
 * pixels, and the canvas answers through callbacks wired in the constructor. The canvas is laid
 * out at the widget's size on binding, resizing and painting, and again before a picture is added,
 * because positions only make sense against the current layout. The scroll offset is held by both
 * m_scroll and m_canvas, and each paint brings the two into agreement. Dropped files, picture
 * bytes, fetched addresses and clipboard images take separate routes that end in the canvas's add
 * calls. The changed signal follows a command once its undo step is closed, so a listener sees the
 * final undo state.
 */
#include "documents/ImageBoardWnd.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include "controls/JobWait.h"
#include "controls/PictureExport.h"
#include "core/UserDiffData.h"
#include "documents/BoardDialogs.h"
#include "documents/BrowserDrop.h"
#include "documents/Questions.h"
#include "imaging/ISImageEx.h"
#include "platform/UiHooks.h"
#include "sheets/SheetUi.h"

CImageBoardWnd::CImageBoardWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("boardCanvas"));
    // Qt does not erase the widget before a paint, which avoids flicker; in return paintEvent has
    // to cover the whole area, and it does so with one full-size buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and the scroll bar could not
    // follow the pointer for its hover state.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    m_scroll.m_bShowAlways = true;
    m_canvas.m_nBarWidth = tw::FlatScrollBarBase::evenThickness(m_scroll.m_nThickness);
    m_canvas.m_bWindowExists = true;
    m_stringTimer.setInterval(CBoardCanvas::kStringTimerMs);
    m_statusTimer.setInterval(CBoardCanvas::kStatusTimerMs);
    connect(&m_stringTimer, &QTimer::timeout, this, [this] { m_canvas.OnStringTimer(); });
    connect(&m_statusTimer, &QTimer::timeout, this, [this] { m_canvas.OnStatusTimer(); });
    m_canvas.callbacks.repaint = [this] {
        update();
        emit changed();
    };
    // A running timer is left alone: QTimer::start would restart its interval, and requests coming
    // faster than that interval would keep putting off the tick.
    m_canvas.callbacks.stringTimer = [this](bool on) {
        if (on && !m_stringTimer.isActive())
            m_stringTimer.start();
        else if (!on)
            m_stringTimer.stop();
    };
    // Here the restart is wanted: each new request counts the full interval again from now.
    m_canvas.callbacks.statusTimer = [this](bool on) {
        if (on)
            m_statusTimer.start();
        else
            m_statusTimer.stop();
    };
    m_canvas.callbacks.itemProperties = [this](BoardItemProperties& p) {
        CImagePropsDlg dlg(p, this);
        if (sheetui::runModal(dlg) != QDialog::Accepted)
            return false;
        p = dlg.m_props;
        return true;
    };
    m_canvas.callbacks.tell = [this](const QString& text) {
        tw::ui::messageBox(this, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    };
    m_canvas.callbacks.ask = [this](const QString& text) {
        return AskDefaultNo(this, text);
    };
    // The job is captured by reference, so it may run only while this call lasts. It gets the
    // progress window's stop flag to poll.
    m_canvas.callbacks.readPictures = [this](const QString& label, const std::function<void(std::atomic<bool>&)>& job) {
        return tw::RunJobWithProgress(this, {QStringLiteral("Add Image"), label},
                                      [&job](JobProgress& progress) { job(progress.stopRequested); });
    };

    m_canvas.callbacks.stringDialog = [this](uint32_t& color, int& size) {
        CImageRopeDlg dlg(color, size, this);
        if (sheetui::runModal(dlg) != QDialog::Accepted)
            return false;
        color = dlg.m_crColor;
        size = dlg.m_nSize;
        return true;
    };
}

// Raising the shared flags only asks the fetches to stop. A result that still arrives finds its
// QPointer null and is dropped, so no callback touches the destroyed widget.
CImageBoardWnd::~CImageBoardWnd()
{
    m_stringTimer.stop();
    m_statusTimer.stop();
    // Pictures still on their way are not waited for: each fetch ends on its own.
    for (const PictureFetcher::Cancel& cancel : m_fetchCancels)
        cancel->store(true);
}

void CImageBoardWnd::Bind(CImageBoardData* board)
{
    m_canvas.Bind(board);
    // Laid out at once, so that mouse input arriving before the next paint is measured against the
    // new board.
    m_canvas.Layout(width(), height());
    update();
}

void CImageBoardWnd::paintEvent(QPaintEvent*)
{
    // The image is null for a widget of zero size or when memory runs out, and a painter cannot be
    // opened on it.
    QImage buffer(size(), QImage::Format_RGB32);
    if (buffer.isNull())
        return;
    {
        // This painter lives in its own block so that it has finished with the buffer before the
        // buffer is drawn to the widget.
        QPainter dc(&buffer);
        m_canvas.Layout(width(), height());
        if (m_canvas.m_bScrollBar) {
            m_scroll.SetRange(height(), Board().m_nHeight);
            // Offsets run from m_nRange, which must be zero or negative, up to 0. With a range of
            // -300, an offset of -350 becomes -300 and one of 20 becomes 0.
            m_scroll.m_nOffset = std::clamp(m_canvas.m_nScrollOffset, m_scroll.m_nRange, 0);
        } else {
            m_scroll.SetRange(height(), height());
        }
        // The offset goes back to the canvas after clamping; otherwise a window that grew or a
        // board that shrank would be painted at a position the bar no longer allows.
        m_canvas.SetScrollOffset(m_scroll.m_nOffset);
        m_canvas.Paint(dc);
        if (m_canvas.m_bScrollBar)
            m_scroll.Draw(&dc, 0, width(), m_canvas.m_nBarWidth);
    }
    QPainter p(this);
    p.drawImage(0, 0, buffer);
}

void CImageBoardWnd::resizeEvent(QResizeEvent*)
{
    m_canvas.Layout(width(), height());
}

// The cursor follows m_nStringMode but does not watch it, so this has to be called after any input
// that may change the mode.
void CImageBoardWnd::UpdateCursor()
{
    if (m_canvas.m_nStringMode > 0)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

void CImageBoardWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    // The bar is asked first; a press it takes never reaches the items lying under it.
    if (m_canvas.m_bScrollBar && m_scroll.OnLButtonDown(pt, 0)) {
        m_canvas.SetScrollOffset(m_scroll.m_nOffset);
        // The press belongs to the bar, so the canvas must not go on holding one of its own.
        m_canvas.m_bMouseDown = 0;
        UpdateCursor();
        update();
        return;
    }
    m_canvas.LButtonDown(pt.x(), pt.y());
    UpdateCursor();
}

void CImageBoardWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (m_canvas.m_bScrollBar && m_scroll.OnMouseMove(pt, 0)) {
        m_canvas.SetScrollOffset(m_scroll.m_nOffset);
        update();
        return;
    }
    m_canvas.MouseMove(pt.x(), pt.y(), e->modifiers() & Qt::ControlModifier);
}

void CImageBoardWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Cleared wherever the button comes up. The canvas is told of the release as well, even when
    // the press went to the bar, so LButtonUp has to cope with having no gesture open.
    m_scroll.m_bDragging = false;
    m_canvas.LButtonUp();
    UpdateCursor();
    emit changed();   // the gesture's undo step is closed now
}

// Qt sends press, release, double click, release. The double click stands in for the second press,
// so LButtonDown is not called for it, and LButtonUp runs once more at the final release.
void CImageBoardWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The press before it has already selected.
    m_canvas.LButtonUp();
    m_canvas.LButtonDblClk();
}

// No further moves arrive once the pointer has left, so the bar's highlight has to be taken off
// here.
void CImageBoardWnd::leaveEvent(QEvent*)
{
    if (m_scroll.m_bHover) {
        m_scroll.m_bHover = false;
        update();
    }
}

// Names the keys that keyPressEvent handles; the two must be changed together. Copy and Paste use
// the platform's own bindings, the same ones that QKeyEvent::matches tests there.
QList<ViewKey> CImageBoardWnd::Keys()
{
    QList<ViewKey> keys{{QStringLiteral("Delete Item"), QKeySequence(QStringLiteral("Del"))},
                        {QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z"))},
                        {QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Y"))},
                        {QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}};
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Copy))
        keys.append({QStringLiteral("Copy"), k});
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Paste))
        keys.append({QStringLiteral("Paste"), k});
    return keys;
}

void CImageBoardWnd::keyPressEvent(QKeyEvent* e)
{
    // Other modifier bits, such as the keypad's, are masked out so that the comparisons can be
    // exact: Ctrl+Alt+Z is not taken for Undo.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_Delete) {
        DeleteSelected();
    } else if (e->key() == Qt::Key_Z && mods == Qt::ControlModifier) {
        Undo();
    } else if ((e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
               || (e->key() == Qt::Key_Y && mods == Qt::ControlModifier)) {
        Redo();
    } else if (e->matches(QKeySequence::Copy)) {
        CopySelected();
        update();
    } else if (e->matches(QKeySequence::Paste)) {
        Paste();
        update();
    } else {
        // The base class ignores the key, which lets it travel on to the parent widget; changed is
        // not emitted, as no command ran.
        QWidget::keyPressEvent(e);
        return;
    }
    emit changed();   // the command's undo step is closed now
}

void CImageBoardWnd::dragEnterEvent(QDragEnterEvent* e)
{
    // Qt delivers a drop only if the drag was accepted, so this test decides from the data on
    // offer, and the real reading waits for dropEvent.
    if (MayCarryPicture(e->mimeData()))
        e->acceptProposedAction();
}

void CImageBoardWnd::dropEvent(QDropEvent* e)
{
    if (DropFiles(e->mimeData(), e->position().toPoint()))
        e->acceptProposedAction();
}

// Tries what the drop carries in a fixed order: local files, picture bytes, an address to fetch,
// then the reason for a refusal. Returns true once the drop has been dealt with, even if only by a
// message, and false when it held nothing usable.
bool CImageBoardWnd::DropFiles(const QMimeData* data, const QPoint& clientPoint)
{
    const BrowserDrop drop = ReadBrowserDrop(data);
    if (!drop.files.isEmpty()) {
        AddImageFiles(drop.files, clientPoint);
    } else if (!drop.bytes.isEmpty()) {
        const DecodedPicture p = DecodePicture(drop.bytes);
        if (!p.picture) {
            tw::ui::messageBox(this, QStringLiteral("The dropped picture could not be read:\n%1").arg(p.error),
                               QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            return true;
        }
        if (AddPictureAt(drop.name, *p.picture, clientPoint))
            m_canvas.callbacks.repaint();
    } else if (!drop.address.isEmpty()) {
        FetchPictureAt(drop.address, drop.name, clientPoint);
    } else if (!drop.refused.isEmpty()) {
        tw::ui::messageBox(this, drop.refused, QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    } else {
        return false;
    }
    return true;
}

void CImageBoardWnd::FetchPictureAt(const QString& address, const QString& name, const QPoint& clientPoint)
{
    // Counted before the fetch begins, so that the callback's decrement has a count to take back.
    // With two fetches running, the first to end leaves 1 and the status text stays; the second
    // clears it.
    ++m_fetches;
    m_canvas.m_strStatus = QStringLiteral("Fetching the picture...");
    update();
    // The widget may be closed before the picture arrives; the QPointer then reads null, where a
    // plain this would dangle.
    QPointer<CImageBoardWnd> self(this);
    PictureFetcher::Cancel cancel = PictureFetcher::Begin(address, this, [self, name, clientPoint](DecodedPicture p) {
        if (!self)
            return;
        if (--self->m_fetches == 0)
            self->m_canvas.m_strStatus.clear();
        if (!p.picture) {
            self->update();
            tw::ui::messageBox(self, p.error, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            return;
        }
        // The point is the one in the window where the drop happened, applied to the layout and
        // scroll position at the time of arrival.
        self->AddPictureAt(name, *p.picture, clientPoint);
        self->m_canvas.callbacks.repaint();
    });
    // No callback will come without a worker, so the count and the status are taken back here.
    if (!cancel) {
        --m_fetches;
        m_canvas.m_strStatus.clear();
        tw::ui::messageBox(this, QStringLiteral("The picture could not be fetched: no worker could be started."),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    // Finished fetches are forgotten as new ones begin.
    std::erase_if(m_fetchCancels, [](const PictureFetcher::Cancel& c) { return c.use_count() == 1; });
    // A flag held by this list alone (use_count 1) belongs to a fetch that has ended. The new one
    // is kept so that the destructor can cancel it.
    m_fetchCancels.push_back(std::move(cancel));
}

bool CImageBoardWnd::AddPictureAt(const QString& name, CISImageEx& picture, const QPoint& clientPoint)
{
    // An export or a resize may have left another layout, and the client point would then land
    // elsewhere on the board.
    m_canvas.Layout(width(), height());
    return m_canvas.AddPictureAt(name, picture, clientPoint.x(), clientPoint.y());
}

// --- commands ---------------------------------------------------------------------------

void CImageBoardWnd::AddImageFiles(const QStringList& paths, const QPoint& clientPoint)
{
    m_canvas.Layout(width(), height());
    m_canvas.AddImageFiles(paths, clientPoint.x(), clientPoint.y());
}

void CImageBoardWnd::AddImageFilesAtCentre(const QStringList& paths)
{
    AddImageFiles(paths, QPoint(width() / 2, height() / 2));
}

void CImageBoardWnd::BeginAddString()
{
    m_canvas.BeginAddString();
    UpdateCursor();
}

void CImageBoardWnd::CopySelected()
{
    // With nothing selected the system clipboard keeps its contents.
    if (!Board().Selected())
        return;
    // An older clipboard picture must not win over the copied item at the next paste.
    QGuiApplication::clipboard()->clear();
    m_canvas.CopySelected();
}

void CImageBoardWnd::Undo()
{
    m_canvas.UndoLast();
    UpdateCursor();
    UpdateBackground();   // the board's background may have come back
    emit changed();
}

void CImageBoardWnd::Redo()
{
    m_canvas.RedoLast();
    UpdateCursor();
    // An undo step holds the corkboard flag and the colour but not the picture, which is loaded or
    // freed here to match.
    UpdateBackground();
    emit changed();
}

// A picture on the system clipboard wins over the board's own copy buffer, which is why
// CopySelected empties the clipboard.
void CImageBoardWnd::Paste()
{
    if (!PasteClipboardImage())
        m_canvas.PasteFromBuffer();
}

// Returns whether the clipboard offered an image, not whether one was added: after an unreadable
// one, Paste must not go on to paste the copy buffer as well.
bool CImageBoardWnd::PasteClipboardImage()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return false;
    const QImage image = QGuiApplication::clipboard()->image();
    CISImageEx picture;
    if (image.isNull() || picture.FromQImage(image) != IMG_OK) {
        m_canvas.callbacks.tell(LeftOutFilesMessage(
            {{QStringLiteral("Clipboard"), QStringLiteral("The picture on the clipboard could not be read.")}}));
        return true;
    }
    m_canvas.Layout(width(), height());
    if (m_canvas.AddPicture(QStringLiteral("Clipboard"), picture))
        update();
    return true;
}

void CImageBoardWnd::ShowCanvasSettings()
{
    CImageCanvasDlg dlg(Board().m_crBackground, Board().m_bCorkboard, this);
    if (sheetui::runModal(dlg) == QDialog::Accepted) {
        // Opened before the assignments, because it has to capture the old values, and closed
        // before changed is emitted.
        CImageBoardData::UndoStep step(Board());   // OK with nothing changed marks nothing
        Board().m_crBackground = dlg.m_crColor;
        Board().m_bCorkboard = dlg.m_nCorkboard;
        step.Close();
        UpdateBackground();
    }
    update();
    emit changed();
}

// Brings the loaded picture in line with the corkboard flag. One already loaded is kept and not
// read from disk again; a missing or unreadable file leaves it empty, so the next call tries once
// more.
void CImageBoardWnd::UpdateBackground()
{
    CISImageEx& picture = m_canvas.m_background;
    if (!Board().m_bCorkboard) {
        picture.Free();
    } else if (picture.IsEmpty()) {
        const QString path = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"))
                                 .FindDataFile(QStringLiteral("corkboard.jpg"));
        if (!path.isEmpty() && picture.Load(path) != IMG_OK)
            picture.Free();
    }
    update();
}

void CImageBoardWnd::ExportAsImage()
{
    QString name = Board().m_strTitle;
    // Takes out the characters Windows forbids in file names: "Case: A/B" becomes "Case AB".
    name.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")));
    ExportPictureAs(this, name + QStringLiteral(".png"), [this] { return m_canvas.RenderExport(2000); });
    // The board's layout goes back to the window at the next paint.
    update();
}
