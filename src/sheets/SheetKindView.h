#pragma once
// The view and form frame shared by the sheet, board and story kinds
// (wordsheet, image board, character, place, plot board, timeline). The view
// owns its document and shows a form: a top bar with the pin, the document
// icon, the title edit and the colour-tag stepper, the kind's main control
// under it, and the kind's toolbar at one edge. It carries the commands every
// kind shares (Save, Export As..., Close, printing); whoever closes it asks
// SaveBeforeClose first, which saves a modified document silently (a read-only
// file asks). Window thread only.
#include <map>
#include <memory>

#include <QList>
#include <QWidget>

#include "navigation/DocumentView.h"
#include "sheets/KindDocument.h"

class QAction;
class QMenu;
class QPrinter;
class QToolBar;
class CPNGImageWnd;
namespace tw { class CTitleEdit; class CRevCounterWnd; }

// The form: the top bar over the main control and an optional bar beneath.
class CKindForm : public QWidget {
    Q_OBJECT
public:
    explicit CKindForm(QWidget* parent = nullptr);

    // The kind's main control and the bar under it (may be null).
    void SetMainControl(QWidget* control);
    void SetBottomBar(QWidget* bar, int height);
    QWidget* MainControl() const { return m_main; }

    tw::CTitleEdit* TitleEdit() const { return m_title; }
    tw::CRevCounterWnd* Stepper() const { return m_stepper; }
    CPNGImageWnd* Pin() const { return m_pin; }
    CPNGImageWnd* DocumentIcon() const { return m_icon; }
    // The kind's icon from the shipped pictures ("chardoc.png", ...); a drawn
    // page stays when the picture is missing.
    void SetDocumentIcon(const QString& fileName);
    void SetPinned(bool pinned);
    void SetColorTag(int value, uint32_t color);

    int LineHeight() const { return m_nLineHeight; }
    int FontSize() const { return m_nFontSize; }
    // While set, changes of the title edit are not renames.
    int m_bTitleGuard = 0;

    // The positions of the layout for a client size.
    virtual void LayoutForm(int cx, int cy);
    // The least size the form is laid out for; a smaller view scrolls it (a
    // small screen, a large scale factor).
    virtual QSize MinimumFormSize() const { return {12 * m_nLineHeight, 7 * m_nLineHeight}; }

signals:
    void titleEdited(const QString& text);
    void pinClicked();
    void colorTagStepped(int value);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    int m_nLineHeight;
    int m_nFontSize;
    CPNGImageWnd* m_pin;
    CPNGImageWnd* m_icon;
    tw::CTitleEdit* m_title;
    tw::CRevCounterWnd* m_stepper;
    QWidget* m_main = nullptr;
    QWidget* m_bottom = nullptr;
    int m_nBottomHeight = 0;
};

class CSheetKindView : public QWidget, public DocumentView {
    Q_OBJECT
public:
    ~CSheetKindView() override;

    // --- DocumentView -----------------------------------------------------------
    int DocumentKind() const override { return m_doc->ProjectKind(); }
    QString DocumentPath() const override { return m_doc->PathName(); }
    bool IsPinned() const override { return m_bPinned; }
    bool IsModified() const override { return m_doc->IsModified(); }
    // A file that is read-only is never written: SaveModified is false without
    // a word, Save offers the export, and closing a changed document asks
    // whether to export the changes, close without them or keep it open.
    bool SaveModified() override;
    bool SaveBeforeClose() override;
    bool SaveDocument() override { return OnFileSave(); }
    bool ExportDocument() override { return OnExportAs(); }
    bool ReopenDocument(const QString& path) override;
    bool CaptureRecoveryCopy(std::vector<tw::recovery::File>& files) override;
    bool RestoreRecoveryCopy(const QString& path, QString* error) override;
    void SetTitleAndColorTag(const QString& title, int revision, int colorTag, const QString& path) override;
    QList<QMenu*> ViewMenus() const override { return m_menus; }
    // The main window's edit commands run the view's own command of each
    // (EditCommandId), enabled as the view enables it.
    bool CanRunEditCommand(EditCommand command) override;
    bool RunEditCommand(EditCommand command) override;

    // Opens the document's file; a file that cannot be read is reported and false returned.
    bool OpenDocument(const QString& path);
    // A new view of the kind View with the file open; null when the file could
    // not be read (reported). Each kind's Open is this.
    template <class View>
    static View* OpenNew(const QString& path, QWidget* parent)
    {
        auto* view = new View(parent);
        if (!view->OpenDocument(path)) {
            delete view;
            return nullptr;
        }
        return view;
    }
    KindDocument& Document() const { return *m_doc; }
    CKindForm* Form() const { return m_form; }

    // The frame's commands: "Save", "Export As..." (false when nothing was
    // written: cancelled or failed) and "Close".
    bool OnFileSave();
    bool OnExportAs();
    void OnClose();
    // "Print..." and "Print Preview".
    void OnFilePrint();
    void OnFilePrintPreview();
    // The stored page and the sheet's name (a print to a file is named after it).
    void SetUpPrinter(QPrinter& printer) const;
    // The document's and its item's new title (the title edit's change).
    void RenameViewDocument(const QString& title);

    // The colour shown for a colour tag: 0xF0F0F0 for 0, else the frame's palette entry.
    static uint32_t ColorTagColor(int tag);
    QAction* Command(int id) const;

protected:
    CSheetKindView(std::unique_ptr<KindDocument> document, QWidget* parent);

    // Builds the layout: the form filling the view (scrolled when the view is
    // smaller than the form's least size) and the toolbar at an edge
    // (Qt::BottomEdge or Qt::RightEdge).
    void SetupFrame(CKindForm* form, QToolBar* toolbar, Qt::Edge edge);
    // A command of the view: in its menus, reachable by its shortcut while the
    // view has the focus.
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key = {});
    // Adds "Save", "Export As..." and "Close" to a menu.
    void AddFrameCommands(QMenu* menu);
    void AddPrintCommands(QMenu* menu);
    QMenu* AddMenu(const QString& title);

    // The kind's own parts.
    virtual std::unique_ptr<KindDocument> CreateDocument() const = 0;
    // The document's record changed (opened or reopened): bind the controls to it.
    virtual void DocumentOpened() {}
    // After the title and colour tag were shown (the kind's further steps).
    virtual void TitleApplied(const QString& /*title*/) {}
    // The title edit changed.
    virtual void TitleEdited(const QString& text) { RenameViewDocument(text); }
    // Ends open editors and running work before the document is saved or closed.
    virtual void FinishPendingWork() {}
    // An in-place editor still open over the record (a cell, a card's title,
    // a lane's label) holds text the record does not have yet: puts it in
    // for as long as a recovery copy is taken and returns what takes it out
    // again, touching neither the modified state nor the undo. Empty when no
    // editor holds anything new.
    virtual std::function<void()> PutOpenEditForCopy() { return {}; }
    // Prints every page; false when nothing was printed.
    virtual bool PrintDocument(QPrinter& /*printer*/) { return false; }
    // The view's command that a main-window edit command runs; 0 when the kind
    // has none. The usual ids for Undo, Redo, Copy, Paste, Find, Print and
    // Print Preview (a view shows those commands in the main window's menus
    // only, not in its own).
    virtual int EditCommandId(EditCommand command) const;
    // Brings the commands' enabled and checked states up to date.
    virtual void UpdateCommandStates() {}

    // The derived view calls it first in its destructor: ends pending work and
    // takes the form down while the kind's parts still exist (nothing is saved).
    void CloseDown();

    std::unique_ptr<KindDocument> m_doc;
    CKindForm* m_form = nullptr;
    QToolBar* m_toolbar = nullptr;
    QList<QMenu*> m_menus;
    std::map<int, QAction*> m_commands;
    bool m_bPinned = false;

private:
    // Names the pictures the open file holds as placeholders, when there are any.
    void TellPlaceholders();

    bool m_closedDown = false;
};
