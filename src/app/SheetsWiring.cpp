/*
 * Makes the grid view available as a document view and fills the sheet host's callbacks with
 * lambdas that forward to the main frame. A helper object follows the active tab: it takes the
 * previous view's menu entries out of the menu bar, then puts the new view's in, keeping guarded
 * pointers to what it must undo.
 */
#include "app/SheetsWiring.h"

#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/ChildFrame.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "platform/CodePage.h"
#include "project/ProjectModel.h"
#include "sheets/GridMetrics.h"
#include "sheets/GridLookupFetcher.h"
#include "sheets/GridView.h"
#include "sheets/GridWebFetcher.h"
#include "sheets/SheetHost.h"

namespace {

// Compares object identity; null when no tab holds the view, so callers test the result.
CChildFrame* frameOfView(CMainFrame* frame, QObject* view)
{
    for (CChildFrame* c : frame->TabHost()->Children())
        if (c->ViewWidget() == view)
            return c;
    return nullptr;
}

// The active view's menus in the menu bar: actions appended to the frame's
// menu of the same title, other menus added to the bar; undone when another
// view becomes active.
class ViewMenuMerger : public QObject {
public:
    // The frame is the parent and so deletes the merger. A tab already active now is merged only
    // when the signal next comes.
    explicit ViewMenuMerger(CMainFrame* frame) : QObject(frame), m_frame(frame)
    {
        connect(frame->TabHost(), &CMdiTabHost::activeChildChanged, this, &ViewMenuMerger::Show);
    }

private:
    void Show(CChildFrame* child)
    {
        // Comes before the early return, so that the last view's entries also go when no view is
        // active.
        Clear();
        DocumentView* view = child ? child->ActiveView() : nullptr;
        if (!view)
            return;
        QMenuBar* bar = m_frame->menuBar();
        for (QMenu* menu : view->ViewMenus()) {
            QMenu* existing = nullptr;
            // Titles must be equal to the letter, mnemonic ampersand included; of two equal ones
            // the last is taken.
            for (QAction* a : bar->actions())
                if (a->menu() && a->text() == menu->title())
                    existing = a->menu();
            if (existing) {
                // The separator is a child of the existing menu, while the view's actions are only
                // shared with it. A view menu of three actions leaves four records here.
                m_added.append(qMakePair(QPointer<QMenu>(existing), QPointer<QAction>(existing->addSeparator())));
                for (QAction* a : menu->actions()) {
                    existing->addAction(a);
                    m_added.append(qMakePair(QPointer<QMenu>(existing), QPointer<QAction>(a)));
                }
                // A merged menu does not pop up itself, so the signal is passed on for slots that
                // refresh its actions before showing.
                connect(existing, &QMenu::aboutToShow, menu, &QMenu::aboutToShow, Qt::UniqueConnection);
                m_hooked.append(qMakePair(QPointer<QMenu>(existing), QPointer<QMenu>(menu)));
            } else {
                // A null position appends at the end; the action returned is the menu's own, so
                // Clear removes it without deleting it.
                m_bar.append(bar->insertMenu(nullptr, menu));
            }
        }
    }

    void Clear()
    {
        for (auto& [menu, action] : m_added)
            if (menu && action) {
                menu->removeAction(action);
                // A view's menu can bring separators of its own: the parent test spares those and
                // deletes the one Show created.
                if (action->isSeparator() && action->parent() == menu)
                    delete action.data();
            }
        m_added.clear();
        for (auto& [menu, source] : m_hooked)
            if (menu && source)
                disconnect(menu, &QMenu::aboutToShow, source, &QMenu::aboutToShow);
        m_hooked.clear();
        for (QPointer<QAction>& a : m_bar)
            if (a)
                m_frame->menuBar()->removeAction(a);
        m_bar.clear();
    }

    CMainFrame* m_frame;
    QList<QPair<QPointer<QMenu>, QPointer<QAction>>> m_added;
    QList<QPair<QPointer<QMenu>, QPointer<QMenu>>> m_hooked;
    QList<QPointer<QAction>> m_bar;
};

} // namespace

void InstallSheetsWiring(CMainFrame* frame)
{
    // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() returns -1.
    GridMetrics::SetMenuFontHeight(QFontInfo(QApplication::font("QMenu")).pixelSize());

    auto& services = shell::services();
    // Copied before the assignment: other kinds go on to this earlier factory, and calling
    // services.createView inside the lambda would recurse without end.
    auto previous = services.createView;
    services.createView = [previous](int kind, const QString& path, QWidget* parent) -> QWidget* {
        if (kind == CGridDoc::kProjectKind)
            return CGridView::Open(path, parent);
        return previous ? previous(kind, path, parent) : nullptr;
    };

    QPointer<CMainFrame> f(frame);
    SheetHost& host = sheetHost();
    host.getItemInfo = [f](const QString& path, int& marker, int& colorTag, int& kind) {
        return f ? f->Model().GetItemInfo(path, marker, colorTag, kind) : QString();
    };
    // Through the frame, as for every other kind: the Folders tree shows the
    // new name or colour at once and the project file is written.
    host.renameProjectItem = [f](const QString& path, const QString& title) {
        if (f)
            f->RenameProjectItem(path, title);
    };
    host.setItemColorTag = [f](const QString& path, int, int colorTag) {
        if (!f)
            return;
        // The frame's setter takes revision and colour together, so the current revision is read
        // first: at revision 2, choosing colour 4 passes 2 and 4.
        int revision = 0, oldTag = 0, kind = 0;
        f->Model().GetItemInfo(path, revision, oldTag, kind);   // the revision stays as it is
        f->SetItemColorTag(path, revision, colorTag);
    };
    host.takeRecoveredSource = [f](const QString& path) { return f ? f->TakeOpenSource(path) : QString(); };
    host.tagColor = [](int tag) { return CMainFrame::TagColor(tag); };
    host.setDocumentTitle = [f](QObject* view, const QString& title) {
        if (CChildFrame* child = f ? frameOfView(f, view) : nullptr)
            SetShortDocumentTitle(child->Document(), title);
    };
    host.closeView = [f](QObject* view) {
        if (CChildFrame* child = f ? frameOfView(f, view) : nullptr)
            f->TabHost()->CloseChild(child);
    };
    host.thesaurusLookup = [f](const QString& text) {
        if (f)
            f->RequestThesaurusLookup(text, std::string(), true);
    };
    host.deepDiveDialog = [f](const QString& word) {
        if (f)
            f->ShowDeepDiveDialog(word, QString(), 0);
    };
    host.lexiconTopTag = [f](const std::string& word) {
        // 0 is also the answer while the lexicon is not ready.
        return f && f->LexiconReady() ? f->Lexicon().GetFirstTopTag(word) : 0;
    };
    host.deepDiveSynonyms = [f](const QString& word) {
        if (f)
            ShowAssistantDeepDive(f, word);
    };
    // The synonym crawl's look-ups run on the web look-up worker with the frame's lexicon.
    host.webFetcher = [f]() -> std::unique_ptr<GridWebFetcher> {
        return std::make_unique<GridLookupFetcher>(FrameLexicon(f));
    };

    new ViewMenuMerger(frame);
}
