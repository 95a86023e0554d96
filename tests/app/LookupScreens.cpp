// Shows the look-up panes on a real screen and saves screenshots: the main
// window after one look-up in each of the four word views (the Thesaurus pane
// showing its synonym cloud), and the deep-dive synonym dialog.
// Usage: lookup_screens <program folder> <output folder>   (under xvfb-run)
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "ScreenDriverSupport.h"
#include "app/AssistantWiring.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "assistants/AssistantDialogs.h"
#include "assistants/LiveCorpus.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"

namespace {

// Output folder, filled in by takeArguments; it must be set before the first call of shoot, which
// puts it in front of each file name.
QString g_out;

void shoot(QWidget* w, const QString& name)
{
    // qWait keeps the event loop running, so pending layout and paint events are handled before
    // the shot.
    QTest::qWait(400);
    screens::saveWindowShot(w, g_out + u'/' + name);
}

} // namespace

int main(int argc, char** argv)
{
    // Built before the arguments are read, since QApplication takes Qt's own options out of argc
    // and argv.
    QApplication app(argc, argv);
    QString shipped;
    if (!screens::takeArguments(argc, argv, "lookup_screens <program folder> <output folder>", {&shipped, &g_out}))
        return 2;
    QDir().mkpath(g_out);
    tw::ui::installWidgetDefaults();

    screens::World world;
    const QString program = world.useProgramFolder(shipped, {"Dictionaries", "Assistants"});

    InstallAssistants();
    InstallLookupPanes();
    CMainFrame frame;
    frame.OnCreate();
    frame.resize(1280, 860);
    frame.move(0, 0);
    frame.show();
    screens::waitIdle(frame);

    LiveCorpus* corpus = LiveAssistantOf(frame.Corpus());
    frame.Corpus().SetLexicon(&frame.Lexicon());
    // A missing corpus or failed load is only reported on stderr; the run goes on and still takes
    // its screenshots.
    if (!corpus || !corpus->LoadFile(program + "/Assistants/Ilsa Morrow.ast"))
        std::fprintf(stderr, "the shipped assistant did not load\n");
    AssistantPanel* panel = frame.StyleAssistantPane()->Panel();
    panel->SetAssistantInfo(frame.Corpus().Name(), frame.Corpus().Description(),
                            program + "/Assistants/Ilsa Morrow.jpg");
    panel->ShowAssistantPreview(frame.Corpus().PreviewText(), frame.Corpus().Name(), 0);
    shoot(&frame, "0-assistant-preview.png");

    const char* words[4] = {"ship", "dark", "walked", "quickly"};
    for (int view = 0; view < 4; ++view) {
        // The view mode is set before the request so that the look-up is shown in it. View 0 looks
        // up "ship" and gives 1-word-view-0.png, view 3 "quickly" and 4-word-view-3.png; prefix 0
        // belongs to the preview.
        frame.m_Project.wordViewMode = view;
        frame.RequestThesaurusLookup(words[view], std::string("the ") + words[view], true);
        screens::waitIdle(frame);
        shoot(&frame, QStringLiteral("%1-word-view-%2.png").arg(view + 1).arg(view));
    }

    // show() does not block, so the hook can wait, take the shot and then reject the dialog
    // without anyone at the screen.
    assistants::setModalHook([](QDialog& d) {
        d.show();
        d.move(160, 80);
        QTest::qWait(1500);   // the graph settles
        shoot(&d, "5-deep-dive.png");
        d.reject();
        return int(QDialog::Rejected);
    });
    frame.ShowDeepDiveDialog("ship", QString(), 0);
    // A second hook is needed because the output name is fixed inside each one.
    assistants::setModalHook([](QDialog& d) {
        d.show();
        d.move(160, 80);
        QTest::qWait(1500);
        shoot(&d, "6-deep-dive-assistant.png");
        d.reject();
        return int(QDialog::Rejected);
    });
    ShowAssistantDeepDive(&frame, "[the] dark");
    assistants::setModalHook({});
    return 0;
}
