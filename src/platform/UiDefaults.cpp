/*
 * Supplies the Qt side of tw::ui: message boxes, file and colour dialogs, the beep and the short
 * reasons shown to the writer. installWidgetDefaults puts these functions into the default hooks,
 * which UiHooks turns to when no hook set through setHooks takes the request. Two event filters,
 * installed separately, watch dialogs come and go: one shrinks a dialog too large for its screen
 * as it is shown, the other hands the keyboard to the window below after one is hidden. The
 * filters belong to qApp, so the QApplication must exist before they are installed.
 */
#include "platform/UiDefaults.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

#include "platform/UiHooks.h"

namespace tw::ui {

namespace {
// The low four bits of type choose the buttons and the next four the icon. A background report
// returns at once; other requests block in exec() until the box is closed.
int showMessageBox(const MessageBoxRequest& req)
{
    QWidget* parent = req.parent ? req.parent : QApplication::activeWindow();
    const QString& text = req.text;
    const unsigned type = req.type;
    // Only a plain OK box can stay beside the work: with other buttons the caller needs the
    // answer, so the box is modal even when background is set.
    if (req.background && (type & 0x0F) == MB_OK) {
        // Beside the work: no modal loop, and the keyboard stays where the
        // writer is typing until the box is clicked. It belongs to a window
        // of the program, so that it stays above it when the writer works
        // there (a box of its own would go behind the main window at once).
        const auto programWindow = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->isWindow() && top->windowType() == Qt::Window)
                    return top;
            return static_cast<QWidget*>(nullptr);
        };
        if (!parent)
            parent = QApplication::activeModalWidget();
        if (!parent)
            parent = programWindow();
        auto* note = new QMessageBox(parent);
        // Above a dialog while it is open; when it closes (and takes its
        // children with it) the report moves to the program's window.
        if (auto* dialog = qobject_cast<QDialog*>(parent ? parent->window() : nullptr)) {
            // note is the context object, so the connection ends with it if the writer closes the
            // report before the dialog.
            QObject::connect(dialog, &QDialog::finished, note, [note, programWindow] {
                QWidget* stay = programWindow();
                if (!stay || stay == note->parentWidget())
                    return;
                // setParent hides the widget, hence the show() after it. Passing the flags again
                // keeps the report a window of its own instead of a child drawn inside stay.
                note->setParent(stay, note->windowFlags());
                note->show();
            });
        }
        // Nobody keeps a pointer to the box, so closing it has to delete it.
        note->setAttribute(Qt::WA_DeleteOnClose);
        note->setAttribute(Qt::WA_ShowWithoutActivating);
        note->setWindowModality(Qt::NonModal);
        note->setWindowTitle(req.caption);
        note->setText(text);
        // Unlike in the modal box below, an icon value not listed here shows as Critical.
        note->setIcon((type & 0xF0) == MB_ICONWARNING       ? QMessageBox::Warning
                      : (type & 0xF0) == MB_ICONINFORMATION ? QMessageBox::Information
                                                            : QMessageBox::Critical);
        note->setStandardButtons(QMessageBox::Ok);
        note->show();
        // Returned while the report is still open: it does not mean that the writer has read it.
        return IDOK;
    }
    QMessageBox box(parent);
    box.setWindowTitle(req.caption);
    box.setText(text);
    switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { QMessageBox::StandardButton b; int id; };
    // The order matters, because button texts and the default are matched by position. For
    // MB_YESNO with the texts "Discard them" and "Keep editing" and MB_DEFBUTTON2, Yes reads
    // "Discard them", No reads "Keep editing", and No is the default.
    std::vector<B> buttons;
    switch (type & 0x0F) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons)
        set |= b.b;
    box.setStandardButtons(set);
    // Buttons without a text of their own keep Qt's label, and surplus texts are ignored.
    for (size_t i = 0; i < buttons.size() && i < size_t(req.buttonTexts.size()); ++i)
        if (QAbstractButton* b = box.button(buttons[i].b))
            b->setText(req.buttonTexts[qsizetype(i)]);
    size_t def = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    // A third default on a two-button box fails this test (2 < 2), and the choice is left to Qt.
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].b);
    auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const B& b : buttons)
        if (b.b == answer)
            return b.id;
    // Closed with Escape or the title bar.
    for (const B& b : buttons)
        if (b.id == IDCANCEL || b.id == IDNO)
            return b.id;
    // Reached when the set has neither Cancel nor No: OK for a plain box, Abort for abort, retry
    // and ignore.
    return buttons.front().id;
}


// An empty list means that nothing was chosen. Open, Save and Folder give at most one path;
// OpenMany may give several.
QStringList showFileDialog(const FileDialogRequest& r)
{
    switch (r.kind) {
    case FileDialogRequest::Open: {
        QString s = QFileDialog::getOpenFileName(r.parent, r.caption, r.directory, r.filter);
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    case FileDialogRequest::OpenMany:
        return QFileDialog::getOpenFileNames(r.parent, r.caption, r.directory, r.filter);
    case FileDialogRequest::Save: {
        // The default suffix is the dialog's own, so that its question before
        // replacing a file names the file that is really written.
        QFileDialog dialog(r.parent, r.caption, r.directory, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(r.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() || files.front().isEmpty() ? QStringList() : QStringList{files.front()};
    }
    case FileDialogRequest::Folder: {
        QString s = QFileDialog::getExistingDirectory(r.parent, r.caption, r.directory);
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    }
    return {};
}

// colorref holds red in its lowest byte, then green, then blue: 0x0080FF is red 255, green 128,
// blue 0. It is written only when a colour was chosen, and its top byte is then zero.
bool showColorDialog(QWidget* parent, uint32_t& colorref)
{
    QColor initial(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
    QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid())
        return false;
    colorref = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    return true;
}

} // namespace

namespace {
// Acts on the Show event of a dialog that is a window; one embedded in another widget is left
// alone. Qt sends Show before it maps the window, so the dialog already appears at its new size.
class DialogsOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && dialog->screen())
                Fit(dialog, dialog->screen()->availableGeometry());
        }
        return false;
    }

private:
    // A dialog that fits is neither resized nor moved. With a free area of 1280 by 720 at 0,0 and
    // no frame known yet, the room is 1272 by 688, so a dialog of 900 by 800 becomes 900 by 688
    // and its y becomes 0.
    static void Fit(QDialog* dialog, const QRect& free)
    {
        // The frame the window manager adds is known only once the window is
        // mapped: a title bar's worth is kept free before that.
        const QSize frame = dialog->frameGeometry().size() - dialog->geometry().size();
        const QSize margin = frame.isEmpty() ? QSize(8, 32) : frame;
        const QSize room = free.size() - margin;
        const QSize size = dialog->size();
        if (size.width() <= room.width() && size.height() <= room.height())
            return;
        // The minimum size is applied last and wins, so such a dialog may still be larger than the
        // room.
        const QSize fitted = size.boundedTo(room).expandedTo(dialog->minimumSize());
        dialog->resize(fitted);
        QPoint at = dialog->pos();
        // The inner max keeps the upper bound from falling below the lower one, for which
        // std::clamp is undefined.
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - fitted.width() - margin.width())));
        at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() - fitted.height() - margin.height())));
        dialog->move(at);
    }
};
} // namespace

namespace {
// Watches for a dialog window being hidden. One without a parent is passed over, as there is no
// window below to return to.
class KeyboardBack : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->parentWidget())
            return false;
        // Guarded, because the window below may itself be deleted before the timer fires.
        QPointer<QWidget> below = dialog->parentWidget()->window();
        // At the loop's next turn, once whatever closes with it has closed.
        QTimer::singleShot(0, this, [below] {
            // If another window, dialog or popup of the program is already active, it keeps the
            // keyboard.
            if (!below || !below->isVisible() || QApplication::activeWindow() ||
                QApplication::activeModalWidget() || QApplication::activePopupWidget())
                return;
            below->activateWindow();
        });
        return false;
    }
};
} // namespace

void giveTheKeyboardBackAsDialogsClose()
{
    // Kept across calls, so that a second call does not install a second filter.
    static KeyboardBack* filter = nullptr;
    if (!filter) {
        filter = new KeyboardBack(qApp);
        qApp->installEventFilter(filter);
    }
}

void keepDialogsOnScreen()
{
    static DialogsOnScreen* filter = nullptr;
    if (!filter) {
        filter = new DialogsOnScreen(qApp);
        qApp->installEventFilter(filter);
    }
}

namespace {

// Long enough to be read after the eyes come back from the text.
constexpr int kReasonShownMs = 15000;

// The walk passes from a dialog to the window it was opened over, so a reason given in a dialog
// above a main window appears in that window's status bar. With a null where nothing is shown.
void showReasonOnScreen(QWidget* where, const QString& why)
{
    for (QWidget* w = where; w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<QMainWindow*>(w)) {
            frame->statusBar()->showMessage(why, kReasonShownMs);
            return;
        }
    }
    // A window outside every main window: beside the widget that asked.
    if (where && where->isVisible())
        QToolTip::showText(where->mapToGlobal(where->rect().center()), why, where);
}

} // namespace

// Replaces the whole set of defaults. Opening addresses and running processes are not set here,
// since UiHooks falls back to its own code for them.
void installWidgetDefaults()
{
    Hooks h;
    h.messageBox = showMessageBox;
    h.fileDialog = showFileDialog;
    h.colorDialog = showColorDialog;
    h.beep = [](unsigned) { QApplication::beep(); };
    h.showReason = showReasonOnScreen;
    setDefaultHooks(std::move(h));
}

} // namespace tw::ui
