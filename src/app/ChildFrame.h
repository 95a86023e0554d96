#pragma once
// Documents, their child frames and the tabbed document area of the main
// frame: tab groups side by side in a splitter, each tab a child frame that
// holds one document's view.
#include <functional>

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/HeldFiles.h"

class QSplitter;
class QTabWidget;
class DocumentView;

// One open document.
class ShellDocument : public QObject {
    Q_OBJECT
public:
    ShellDocument(QString path, int kind, QObject* parent = nullptr);
    QString Path() const { return m_path; }
    // The file the document shows after a reused tab read another one.
    void SetPath(const QString& path) { m_path = path; }
    int Kind() const { return m_kind; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title);
    // The lower-cased name of the folder that holds the file.
    QString FolderName() const;
    bool IsManuscript() const { return m_kind == 2 || m_kind == 7 || m_kind == 14; }

signals:
    void titleChanged(const QString& title);

private:
    QString m_path;
    int m_kind;
    QString m_title;
};

// The short title of a document tab: "<Text>" for an empty title, the first 20
// characters and "..." for a longer one.
QString MakeShortDocumentTitle(const QString& title);
void SetShortDocumentTitle(ShellDocument* document, const QString& title);

class CChildFrame : public QWidget {
    Q_OBJECT
public:
    CChildFrame(ShellDocument* document, QWidget* view, QWidget* parent = nullptr);
    ShellDocument* Document() const { return m_document; }
    QWidget* ViewWidget() const { return m_view; }
    DocumentView* ActiveView() const;
    // The tab's icon: the notes icon for a manuscript in a folder named "notes".
    QIcon FrameIcon() const;
    bool ShowsNotesIcon() const;

private:
    QPointer<ShellDocument> m_document;
    QPointer<QWidget> m_view;
};

// The document area.
class CMdiTabHost : public QWidget {
    Q_OBJECT
public:
    explicit CMdiTabHost(QWidget* parent = nullptr);
    // The child's tab becomes the active one; with behind, it goes just
    // before that tab instead, which stays active.
    void AddChild(CChildFrame* child, CChildFrame* behind = nullptr);
    void Activate(CChildFrame* child);
    CChildFrame* ActiveChild() const;
    QList<CChildFrame*> Children() const;
    // What path is to the open tabs, for a question ("the document "One" open
    // in a tab", "a side file of ..."); "" when it is no tab's file.
    QString TabFileAt(const QString& path) const;
    QList<QTabWidget*> Groups() const;
    // Moves the active tab into a new group to the right.
    void NewTabGroup();
    // Whether NewTabGroup would do anything: the active group holds another tab.
    bool CanNewTabGroup() const;
    // Closes the child's tab: its document is asked to save first
    // (DocumentView::SaveBeforeClose); false keeps the tab and the document
    // as they are (the document said why, or the user kept it).
    bool CloseChild(CChildFrame* child);
    // Asks the child's document to save before it closes (a modified one is
    // brought to the front first, so that a report or a question is about the
    // document on screen); false when it could not be saved or the user kept
    // it. When its file could not be written, the unsaved-close question
    // decides (close without saving, a recovery copy kept, or keep the
    // window). Nothing closes here.
    bool SaveChildBeforeClose(CChildFrame* child);
    // The question for a document whose save failed on a close path; true to
    // close it unsaved. Without one, such a window always stays open.
    void SetUnsavedCloseQuestion(std::function<bool(CChildFrame*, const QString& reason)> question)
    {
        m_unsavedClose = std::move(question);
    }
    // Takes the child's tab down without asking its document (its file is
    // being deleted, or the caller has saved it).
    void RemoveChild(CChildFrame* child);
    // Gives the child's tab a background colour (COLORREF); the tab repaints
    // only when the colour changes. True when it changed.
    bool SetTabColor(CChildFrame* child, uint32_t colorref);
    // The tab's background colour; false when it has none.
    bool TabColor(CChildFrame* child, uint32_t& colorref) const;
    // How often a tab's colour changed (each change repainted one tab).
    int TabColorChanges() const { return m_colorChanges; }

signals:
    void activeChildChanged(CChildFrame* child);

private:
    QTabWidget* NewGroup();
    void Prune();
    // The tab's icon (CChildFrame::FrameIcon), read from the style's files
    // once, not for every tab opened.
    QIcon TabIcon(const CChildFrame* child);

    QSplitter* m_splitter;
    QPointer<QTabWidget> m_activeGroup;
    int m_colorChanges = 0;
    QIcon m_tabIcons[2];   // a document's, a note's
    std::function<bool(CChildFrame*, const QString& reason)> m_unsavedClose;
    // The tabs' files (and the files beside them under their names) are named
    // to a save dialog that would replace one.
    tw::HeldFiles m_heldFiles;
};
