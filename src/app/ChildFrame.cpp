#include "app/ChildFrame.h"

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ShellServices.h"
#include "core/ShortTitle.h"
#include "navigation/DocumentView.h"
#include "project/DocumentWrites.h"

ShellDocument::ShellDocument(QString path, int kind, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_kind(kind)
{
}

void ShellDocument::SetTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}

QString ShellDocument::FolderName() const
{
    QString p = m_path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(p).dir().dirName().toLower();
}

QString MakeShortDocumentTitle(const QString& title)
{
    return tw::shortDocumentTitle(title);
}

void SetShortDocumentTitle(ShellDocument* document, const QString& title)
{
    if (document)
        document->SetTitle(MakeShortDocumentTitle(title));
}

CChildFrame::CChildFrame(ShellDocument* document, QWidget* view, QWidget* parent)
    : QWidget(parent), m_document(document), m_view(view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view) {
        view->setParent(this);
        layout->addWidget(view);
    }
    if (document)
        document->setParent(this);
}

DocumentView* CChildFrame::ActiveView() const
{
    return dynamic_cast<DocumentView*>(m_view.data());
}

bool CChildFrame::ShowsNotesIcon() const
{
    return m_document && m_document->IsManuscript() && m_document->FolderName() == QStringLiteral("notes");
}

QIcon CChildFrame::FrameIcon() const
{
    const QStyle* style = QApplication::style();
    return style->standardIcon(ShowsNotesIcon() ? QStyle::SP_FileDialogInfoView : QStyle::SP_FileIcon);
}

namespace {

// A tab bar that paints each tab on its own background colour (kept in the
// tab's data as a COLORREF); the current tab in full, the others paler.
class ColouredTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            const QVariant data = tabData(i);
            if (!data.isValid()) {
                p.drawControl(QStyle::CE_TabBarTab, opt);
                continue;
            }
            const uint32_t c = data.toUInt();
            QColor fill(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            if (i != currentIndex())
                fill = fill.lighter(112);
            p.fillRect(opt.rect.adjusted(0, 1, -1, 0), fill);
            p.setPen(fill.darker(140));
            p.drawRect(opt.rect.adjusted(0, 1, -1, -1));
            if (i == currentIndex())
                p.fillRect(QRect(opt.rect.left(), opt.rect.bottom() - 2, opt.rect.width(), 3), fill.darker(160));
            p.drawControl(QStyle::CE_TabBarTabLabel, opt);
        }
    }
};

class TabGroup : public QTabWidget {
public:
    explicit TabGroup(QWidget* parent) : QTabWidget(parent) { setTabBar(new ColouredTabBar(this)); }
};

} // namespace

CMdiTabHost::CMdiTabHost(QWidget* parent)
    : QWidget(parent), m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_heldFiles([this](const QString& path) { return TabFileAt(path); })
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    m_activeGroup = NewGroup();
}

QTabWidget* CMdiTabHost::NewGroup()
{
    auto* tabs = new TabGroup(m_splitter);
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    tabs->setDocumentMode(true);
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int) {
        m_activeGroup = tabs;
        emit activeChildChanged(ActiveChild());
    });
    connect(tabs, &QTabWidget::tabCloseRequested, this, [this, tabs](int index) {
        if (auto* child = qobject_cast<CChildFrame*>(tabs->widget(index)))
            CloseChild(child);
    });
    m_splitter->addWidget(tabs);
    return tabs;
}

QIcon CMdiTabHost::TabIcon(const CChildFrame* child)
{
    QIcon& icon = m_tabIcons[child->ShowsNotesIcon() ? 1 : 0];
    if (icon.isNull())
        icon = child->FrameIcon();
    return icon;
}

void CMdiTabHost::AddChild(CChildFrame* child, CChildFrame* behind)
{
    if (!m_activeGroup)
        m_activeGroup = Groups().isEmpty() ? NewGroup() : Groups().front();
    const QString title = child->Document() ? child->Document()->Title() : QString();
    QTabWidget* group = m_activeGroup;
    int before = -1;
    if (behind)
        for (QTabWidget* g : Groups())
            if (const int i = g->indexOf(behind); i >= 0) {
                group = g;
                before = i;
            }
    const int index = before < 0 ? group->addTab(child, TabIcon(child), title)
                                  : group->insertTab(before, child, TabIcon(child), title);
    if (ShellDocument* doc = child->Document()) {
        connect(doc, &ShellDocument::titleChanged, this, [this, child](const QString& t) {
            for (QTabWidget* g : Groups()) {
                const int i = g->indexOf(child);
                if (i >= 0)
                    g->setTabText(i, t);
            }
        });
    }
    if (before >= 0)
        return;   // the tab on the screen stays
    group->setCurrentIndex(index);
    emit activeChildChanged(child);
}

void CMdiTabHost::Activate(CChildFrame* child)
{
    for (QTabWidget* g : Groups()) {
        const int i = g->indexOf(child);
        if (i >= 0) {
            m_activeGroup = g;
            g->setCurrentIndex(i);
            emit activeChildChanged(child);
            return;
        }
    }
}

CChildFrame* CMdiTabHost::ActiveChild() const
{
    if (!m_activeGroup)
        return nullptr;
    return qobject_cast<CChildFrame*>(m_activeGroup->currentWidget());
}

QList<QTabWidget*> CMdiTabHost::Groups() const
{
    QList<QTabWidget*> groups;
    for (int i = 0; i < m_splitter->count(); ++i)
        if (auto* t = qobject_cast<QTabWidget*>(m_splitter->widget(i)))
            groups.append(t);
    return groups;
}

QString CMdiTabHost::TabFileAt(const QString& path) const
{
    for (CChildFrame* child : Children()) {
        const ShellDocument* document = child->Document();
        if (!document)
            continue;
        const QString named = QStringLiteral("the document \"%1\" open in a tab").arg(document->Title());
        switch (tw::matchHeldFile(document->Path(), path)) {
        case tw::HeldFileMatch::Same:
            return named;
        case tw::HeldFileMatch::Beside:
            return QStringLiteral("a side file of %1").arg(named);
        case tw::HeldFileMatch::None:
            break;
        }
    }
    return {};
}

QList<CChildFrame*> CMdiTabHost::Children() const
{
    QList<CChildFrame*> all;
    for (QTabWidget* g : Groups())
        for (int i = 0; i < g->count(); ++i)
            if (auto* c = qobject_cast<CChildFrame*>(g->widget(i)))
                all.append(c);
    return all;
}

bool CMdiTabHost::CanNewTabGroup() const
{
    return ActiveChild() && m_activeGroup && m_activeGroup->count() >= 2;
}

void CMdiTabHost::NewTabGroup()
{
    CChildFrame* child = ActiveChild();
    if (!child || !m_activeGroup || m_activeGroup->count() < 2)
        return;
    QTabWidget* from = m_activeGroup;
    const int i = from->indexOf(child);
    const QIcon icon = from->tabIcon(i);
    const QString text = from->tabText(i);
    const QVariant colour = from->tabBar()->tabData(i);
    from->removeTab(i);
    QTabWidget* group = NewGroup();
    m_activeGroup = group;
    const int at = group->addTab(child, icon, text);
    group->tabBar()->setTabData(at, colour);
    emit activeChildChanged(child);
}

bool CMdiTabHost::CloseChild(CChildFrame* child)
{
    // A question of the document runs an event loop: the tab may go meanwhile.
    QPointer<CChildFrame> guard(child);
    if (!SaveChildBeforeClose(child))
        return false;
    if (guard)
        RemoveChild(guard);
    return true;
}

bool CMdiTabHost::SaveChildBeforeClose(CChildFrame* child)
{
    DocumentView* view = child->ActiveView();
    if (!view)
        return true;
    if (view->IsModified())
        Activate(child);   // a report or a question is about the document on screen
    // A failed write of its own file tells a save that cannot succeed (a full
    // disk, a folder gone) from the user's choice to keep the window; the
    // question that follows says the failure, which the document does not.
    QPointer<CChildFrame> guard(child);
    const QString path = view->DocumentPath().isEmpty() && child->Document() ? child->Document()->Path()
                                                                             : view->DocumentPath();
    const tw::DocumentWrites::CloseWatch watch(path);
    if (view->SaveBeforeClose())
        return true;
    return watch.Failed() && guard && m_unsavedClose && m_unsavedClose(guard, watch.Reason());
}

void CMdiTabHost::RemoveChild(CChildFrame* child)
{
    for (QTabWidget* g : Groups()) {
        const int i = g->indexOf(child);
        if (i >= 0)
            g->removeTab(i);
    }
    child->deleteLater();
    Prune();
    emit activeChildChanged(ActiveChild());
}

void CMdiTabHost::Prune()
{
    const QList<QTabWidget*> groups = Groups();
    if (groups.size() < 2)
        return;
    for (QTabWidget* g : groups) {
        if (g->count() == 0 && Groups().size() > 1) {
            if (m_activeGroup == g)
                m_activeGroup = nullptr;
            g->deleteLater();
            g->setParent(nullptr);
        }
    }
    if (!m_activeGroup)
        m_activeGroup = Groups().front();
}

bool CMdiTabHost::SetTabColor(CChildFrame* child, uint32_t colorref)
{
    for (QTabWidget* g : Groups()) {
        const int i = g->indexOf(child);
        if (i < 0)
            continue;
        QTabBar* bar = g->tabBar();
        const QVariant old = bar->tabData(i);
        if (old.isValid() && old.toUInt() == colorref)
            return false;
        bar->setTabData(i, QVariant(uint(colorref)));
        ++m_colorChanges;
        // Painted with the rest of the window at the next turn of the event
        // loop: painting at once painted every part of the window that waited
        // (a newly opened manuscript's whole screen among them) in the middle
        // of the open.
        bar->update(bar->tabRect(i));
        return true;
    }
    return false;
}

bool CMdiTabHost::TabColor(CChildFrame* child, uint32_t& colorref) const
{
    for (QTabWidget* g : Groups()) {
        const int i = g->indexOf(child);
        if (i < 0)
            continue;
        const QVariant data = g->tabBar()->tabData(i);
        if (!data.isValid())
            return false;
        colorref = data.toUInt();
        return true;
    }
    return false;
}
