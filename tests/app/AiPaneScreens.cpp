// Shows the "AI Assistant" pane on a real screen beside an open manuscript and
// saves screenshots: the pane with a template applied to the selected text and
// an answer whose options are clickable, and the template selector.
// Usage: ai_pane_screens <program folder> <output folder>   (under xvfb-run)
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <Qsci/qsciscintillabase.h>

#include "ai/AiAssistantPanel.h"
#include "ai/TextRendererWnd.h"
#include "ScreenDriverSupport.h"
#include "app/AiWiring.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "controls/SelectorWindow.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "project/ProjectModel.h"

namespace {

// Starts the real main frame on a program folder, opens a document from a sample project and
// drives the AI pane through its own methods, grabbing the whole frame once with the answer and
// once with the selector open. The output folder is filled in from the arguments and read by each
// shot. The exit code is 2 for bad arguments and 1 when the dock holds no AI panel.
QString g_out;

void shoot(QWidget* w, const QString& name)
{
    // Keeps the event loop running, so that pending layout and painting are done before the window
    // is grabbed.
    QTest::qWait(600);
    screens::saveWindowShot(w, g_out + u'/' + name);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString shipped;
    if (!screens::takeArguments(argc, argv, "ai_pane_screens <program folder> <output folder>", {&shipped, &g_out}))
        return 2;
    QDir().mkpath(g_out);
    tw::ui::installWidgetDefaults();

    screens::World world;
    const QString program = world.useProgramFolder(shipped, {"Dictionaries", "AISettings", "Projects"});

    // Installed before the frame exists, since the frame gets its AI pane from this wiring; the
    // editor wiring needs the frame and so follows OnCreate.
    shell::installAiWiring();
    CMainFrame frame;
    frame.OnCreate();
    InstallEditorWiring(&frame);
    frame.resize(1280, 860);
    frame.move(0, 0);
    frame.show();
    // The AI pane is made only after the window's first paint, so events must run before it is
    // looked up below.
    QTest::qWait(800);

    const QString doc = frame.OpenProject(program + "/Projects/IntroductionV3/IntroductionV3.korrin");
    // An empty path means the project named no document to open, and the first one of the model is
    // shown instead.
    if (!doc.isEmpty())
        frame.OpenDocumentWindow(doc, 2);
    else
        frame.OpenDocumentWindow(frame.Model().m_FirstDocumentPath, 2);
    QTest::qWait(800);
    if (auto* editor = frame.findChild<QsciScintillaBase*>()) {
        // The selection has to be there before the template is applied, as the template works on
        // the selected text.
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0, 120);
        editor->setFocus();
    }
    frame.AiPane()->show();
    frame.AiPane()->raise();
    auto* pane = qobject_cast<tw::CAiAssistantPanel*>(frame.AiPane()->widget());
    if (!pane) {
        std::fprintf(stderr, "the AI pane holds no panel\n");
        return 1;
    }
    // The id is looked up by the template's name; if no row has that name, the run goes on without
    // a template.
    for (const tw::SelectorItem& row : pane->m_Selector->m_rows)
        if (row.name == "Three Alternatives")
            pane->ApplyTemplate(row.id);
    tw::TextRenderer& out = pane->m_Output->m_Renderer;
    out.AppendText(QStringLiteral("Option 1: The morning came grey over the harbour.\n"
                                  "Option 2: Grey morning light crept over the harbour.\n"
                                  "Option 3: Over the harbour the morning rose, grey and slow.\n"));
    // Tags the option names in text already present, so it comes after the append; the relayout
    // then brings the window up to date with both changes.
    out.AutoTagFunctionNames();
    pane->m_Output->Relayout();
    shoot(&frame, "ai-pane-in-frame.png");
    pane->OnTemplateButton();
    shoot(&frame, "ai-pane-selector-in-frame.png");
    pane->CloseSelector();
    return 0;
}
