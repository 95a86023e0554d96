#pragma once
// What the main frame asks of the view of every open document, whatever its
// kind: its kind and file, the pin that keeps its tab from being reused, saving,
// taking another file into a reused tab, the title and colour tag shown in its
// form, and the text access of the frame's active-view commands. Each
// document kind's view derives from QWidget and from this class; the tab's
// child frame finds it with dynamic_cast. Window thread only.
#include <QKeySequence>
#include <QList>
#include <QString>

#include "project/RecoveryCopy.h"

class QMenu;
class QWidget;

// A key that a kind of document view answers while it has the focus: one of
// its commands, or one of its editing control's. Each kind lists its keys
// without a view being open, so that the main window's commands are kept off
// them (a main-window key on one of them would silence it in every such view).
struct ViewKey {
    QString command;
    QKeySequence key;
};

class DocumentView {
public:
    // The family of the view: the frame's active-view commands use it, and the
    // tab colours and tab reuse go by it (Grid is the wordsheet).
    enum Kind { Other, Manuscript, AiChat, Grid, Place, Character, ImageBoard, Timeline, PlotBoard };
    virtual ~DocumentView() = default;

    virtual Kind ViewKind() const = 0;

    // The project kind of the open document (2, 5, 7, 14 texts, snapshots and
    // notes; 3 image board; 6 character; 8 timeline; 12 place; 15 wordsheet;
    // 16 plot board; 17 AI chat); 0 when the view does not know it.
    virtual int DocumentKind() const { return 0; }
    virtual QString DocumentPath() const { return {}; }
    // A pinned tab is never reused for another document.
    virtual bool IsPinned() const { return false; }
    virtual bool IsModified() const { return false; }
    // Writes the document to its file when it is modified, without asking.
    // False (after telling the user) when that failed; the document stays modified.
    virtual bool SaveModified() { return true; }
    // Asked by whoever closes the document's window, before anything closes
    // (the tab's "x", Close, closing the project, reusing the tab, closing the
    // main window): saves a modified document. A document that cannot be
    // written in place may ask (export or discard). False keeps the window
    // open and the document modified: the save failed (the user was told why)
    // or the user chose to keep it; the path that asked stops. Never called
    // from a destructor: no view saves while it is destroyed.
    virtual bool SaveBeforeClose() { return SaveModified(); }
    // The "Save" command: writes the document now, telling the user when it
    // could not. False when it was not saved.
    virtual bool SaveDocument() { return SaveModified(); }
    // The "Export As..." command: a copy under a name the user chooses; the
    // document keeps its own file. False when nothing was written.
    virtual bool ExportDocument() { return false; }
    // Saves pending changes, reads the file at path and on success takes that
    // path. False when the file could not be read: the view keeps its document.
    virtual bool ReopenDocument(const QString& /*path*/) { return false; }
    // Shows the project item's title, revision and colour tag in the view's form.
    virtual void SetTitleAndColorTag(const QString& /*title*/, int /*revision*/, int /*colorTag*/,
                                     const QString& /*path*/) {}
    // Marks the document changed, so that a title given from the project tree
    // is written with it (the AI chat keeps its title in its file).
    virtual void MarkModified() {}

    // Recovery copies. The document's unsaved content as the files its own
    // saving code writes, taken now on the window thread without writing
    // anything or changing the document: the writing happens elsewhere. The
    // main file comes first. False when the view keeps no copies.
    virtual bool CaptureRecoveryCopy(std::vector<tw::recovery::File>& /*files*/) { return false; }
    // The memory the next capture takes its main file into, with the size it
    // needs now (the writer prepares it ahead of a round); none when the
    // view keeps none or has nothing unsaved.
    virtual std::shared_ptr<tw::recovery::SpareBytes> RecoverySpare(size_t& /*size*/) { return nullptr; }
    // Takes the content of a recovery copy (its main file at path, side files
    // beside it) as the document's own, modified; the document keeps its file,
    // which is not touched. False, with the reason, when it could not be read.
    virtual bool RestoreRecoveryCopy(const QString& /*path*/, QString* error)
    {
        if (error)
            *error = QStringLiteral("This kind of document keeps no recovery copies.");
        return false;
    }

    // Text access of the active view (manuscript and chat views).
    virtual void InsertText(const QString& /*text*/, int /*mode*/) {}
    virtual QString SelectedText() const { return {}; }
    virtual QString AllText() const { return {}; }
    virtual QString TextBeforeSelection() const { return {}; }
    // Clears and re-applies the view's highlighting over its whole text.
    virtual void Rehighlight() {}
    // The view on the screen still lays out or highlights its text on the
    // window thread, a step at each turn of the event loop: other work of
    // that thread that can wait gives way meanwhile.
    virtual bool WorksInSteps() const { return false; }

    // The view's own menus, shown by the main frame while the view is active
    // (merged into the frame's menu of the same title, else added to the bar).
    virtual QList<QMenu*> ViewMenus() const { return {}; }

    // The main window's editing, find and print commands (its Edit and File
    // menus) on the active view. Their keys stay the view's own: the menus
    // show them and hold none.
    enum class EditCommand { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll, Find, Replace, Print, PrintPreview };
    // Whether the command applies now; false for a command the kind does not have.
    virtual bool CanRunEditCommand(EditCommand) { return false; }
    // Runs it; false when it does not apply.
    virtual bool RunEditCommand(EditCommand) { return false; }
};

// The question every kind asks before a changed document whose file is
// read-only closes: IDYES exports the changes to another file, IDNO closes
// without them, IDCANCEL (or the box closed) keeps the document open.
int AskBeforeClosingReadOnly(QWidget* parent, const QString& path);
