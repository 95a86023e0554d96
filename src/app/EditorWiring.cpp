#include "app/EditorWiring.h"

#include <cstdlib>
#include <memory>

#include <QPointer>
#include <QTimer>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ManuscriptCommands.h"
#include "app/ShellServices.h"
#include "editor/CExportDlg.h"
#include "editor/CQuorvelWriterDoc.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/CSettingsKWdlg.h"
#include "editor/EditorHost.h"
#include "items/TraitsItemList.h"
#include "navigation/ProjectHost.h"
#include "navigation/DocumentLists.h"
#include "project/ProjectModel.h"

namespace {

uint32_t RandomPaleColor()
{
    return RandomLightColor();
}

CChildFrame* ChildFrameOf(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* child = qobject_cast<CChildFrame*>(w))
            return child;
    return nullptr;
}

CQuorvelWriterView* ManuscriptViewOf(CChildFrame* child)
{
    return child ? qobject_cast<CQuorvelWriterView*>(child->ViewWidget()) : nullptr;
}

QWidget* CreateManuscriptView(QPointer<CMainFrame> frame, int kind, const QString& path, QWidget* parent)
{
    auto* view = new CQuorvelWriterView(kind, parent);
    const QString source = frame ? frame->TakeOpenSource(path) : QString();
    if (source.isEmpty() ? !view->OpenDocument(path) : !view->OpenRecoveryCopy(path, source)) {
        delete view;
        return nullptr;
    }
    // The tab shows the project item's title once the view sits in its frame.
    const auto showTitle = [view] {
        if (CChildFrame* child = ChildFrameOf(view); child && child->Document())
            child->Document()->SetTitle(view->GetDocument()->GetTitle());
    };
    QTimer::singleShot(0, view, showTitle);
    QObject::connect(view, &CQuorvelWriterView::titleChanged, view, showTitle);
    // The view's Close asked its document already.
    QObject::connect(view, &CQuorvelWriterView::closeRequested, view, [frame, view] {
        if (CChildFrame* child = ChildFrameOf(view); child && frame)
            frame->TabHost()->RemoveChild(child);
    });
    return view;
}

// The frame's project services that the manuscript view uses, for as long as
// the frame installs no project host of its own: its project and the list of
// project documents.
class FrameProjectHost : public QObject, public ProjectHost {
public:
    FrameProjectHost(CMainFrame* frame, std::shared_ptr<bool> alive)
        : QObject(frame), m_frame(frame), m_alive(std::move(alive))
    {
    }
    ~FrameProjectHost() override
    {
        if (projectHost() == this)
            setProjectHost(nullptr);
    }
    ProjectModel* Project() override { return m_frame && *m_alive ? &m_frame->Model() : nullptr; }
    void BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* savedStamp) override
    {
        int64_t none = -1;
        if (ProjectModel* project = Project())
            ::BuildDocumentTagList(*project, list, force || !savedStamp, savedStamp ? *savedStamp : none);
    }
    uint32_t RandomLightColor() override { return RandomPaleColor(); }

private:
    QPointer<CMainFrame> m_frame;
    std::shared_ptr<bool> m_alive;
};

} // namespace

void BuildDocumentTagList(ProjectModel& project, TraitsItemList& list, bool force, int64_t& stamp)
{
    ::BuildDocumentTagList(project.m_Items, list, force, &stamp, RandomPaleColor);
}

void InstallEditorWiring(CMainFrame* frame)
{
    QPointer<CMainFrame> f(frame);
    // The frame's members (the project among them) go before its child
    // windows: views closing with the frame no longer reach the project.
    auto alive = std::make_shared<bool>(true);
    QObject::connect(&frame->Worker(), &QObject::destroyed, [alive] { *alive = false; });

    EditorHost host;
    host.requestThesaurusLookup = [f, alive](const QString& word, const std::string& context, bool forced) {
        if (f && *alive)
            f->RequestThesaurusLookup(word, context, forced);
    };
    editorHost() = host;
    // A project host the frame installed itself stays.
    auto* standIn = new FrameProjectHost(frame, alive);
    if (ProjectHost* installed = setProjectHost(standIn)) {
        setProjectHost(installed);
        delete standIn;
    }

    auto& services = shell::services();
    services.createView = [f, previous = services.createView](int kind, const QString& path,
                                                              QWidget* parent) -> QWidget* {
        if (kind == 2 || kind == 5 || kind == 7 || kind == 14)
            return CreateManuscriptView(f, kind, path, parent);
        return previous ? previous(kind, path, parent) : nullptr;
    };

    // "Define User Keywords" and "Export Manuscript..." on the frame's project.
    services.userKeywords = [f](QWidget* parent, ShellProject&) {
        if (!f)
            return false;
        CSettingsKWdlg dlg(parent);
        dlg.m_KeywordList = &f->Model().m_Keywords;
        return dlg.exec() == QDialog::Accepted;
    };
    services.exportManuscript = [f](QWidget* parent, ShellProject& project) {
        if (!f)
            return;
        ProjectModel& model = f->Model();
        model.m_Export.author = project.author;
        model.m_Export.title = project.title;
        ExportProjectManuscript(parent, &model);
    };

    InstallManuscriptCommands(frame);
    QObject::connect(frame->TabHost(), &CMdiTabHost::activeChildChanged, frame, [](CChildFrame* child) {
        if (CQuorvelWriterView* view = ManuscriptViewOf(child))
            view->OnActivateView(true);
    });
}
