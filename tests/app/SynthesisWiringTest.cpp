// The "Synthetize Thematic Thesaurus..." command: the dialog reads the main
// frame's thesaurus and lexicon, and closing it returns to the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "app/AssistantWiring.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "language/Dictionary.h"
#include "platform/UiHooks.h"
#include "thesaurus/SynthThesaurusDlg.h"
#include "ShellTestEnv.h"

namespace {

// Saves a one-word thesaurus where the frame will look for it, opens the dialog through the
// installed service, and inspects it from a timer callback while the dialog is still open.
TEST(SynthesisWiring, DialogReadsTheMainThesaurus)
{
    ShellTestEnv env;
    // Copied before the two install calls, so the assignment at the end puts back the services as
    // they stood before them.
    const shell::Services saved = shell::services();
    InstallAssistants();
    InstallLookupPanes();
    // ShellTestEnv has pointed the program folder at this temporary Program folder, so the
    // thesaurus has to be saved here before the frame is created.
    const QString dicts = env.dir.file("Program/Dictionaries");
    QDir().mkpath(dicts);
    CDictionary main;
    main.wordStore.AddEntry("ship", "vessel, boat", 4, 1, 21);
    ASSERT_EQ(main.Save(dicts + "/en_thesaurus.dic"), 1);
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate());
        frame.show();
        ASSERT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy(); }));
        ASSERT_TRUE(shell::services().synthThesaurus);
        bool seen = false;
        // Queued before the dialog opens, because the service call below returns only once the
        // dialog is closed. The callback runs in the dialog's own event loop, and its click on the
        // close button lets that call return.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CSynthThesaurusDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
            // Pointers are compared, not contents: both thesaurus slots must refer to the frame's
            // own object.
            EXPECT_EQ(dlg->m_Synth.m_pThesaurus, &frame.Thesaurus());
            EXPECT_EQ(dlg->m_Synth.m_pSecondThesaurus, &frame.Thesaurus());
            EXPECT_NE(dlg->m_Synth.m_pLexicon, nullptr);
            EXPECT_TRUE(dlg->m_Synth.m_pThesaurus->wordStore.Lookup("ship"));
            dlg->m_CloseButton->click();
        });
        shell::services().synthThesaurus(&frame);
        EXPECT_TRUE(seen);
    }
    shell::services() = saved;
}

// A thesaurus the dialog saves over the one the pane shows is read again:
// the pane shows its new words at once, not after the next start.
TEST(SynthesisWiring, AThesaurusSavedOverTheOneInUseIsReadAgain)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    InstallAssistants();
    InstallLookupPanes();
    const QString folder = env.Documents() + "/Tamblewick/Dictionaries";
    QDir().mkpath(folder);
    {
        CDictionary sea;
        sea.name = "Sea Words";
        sea.wordStore.AddEntry("wave", "swell", 0, 0, 100);
        ASSERT_EQ(sea.Save(folder + "/sea.dic"), 1);
    }
    tw::ui::Hooks hooks = tw::ui::hooks();
    const tw::ui::Hooks savedHooks = hooks;
    // Answers the file dialog with the path of the file the pane is using, so the save goes over
    // it. The lambda holds folder by reference, so the old hooks must be back before folder goes
    // out of scope.
    hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{folder + "/sea.dic"}; };
    tw::ui::setHooks(hooks);
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate());
        frame.show();   // the pane shows look-ups while it is on the screen
        ASSERT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy(); }));
        ThesaurusPanel* pane = frame.ThesaurusPane()->Panel();
        pane->SwitchDictionary("sea.dic");
        ASSERT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy(); }));
        frame.StartThesaurusLookup("wave");
        ASSERT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy(); }));
        // Settles the starting point: the pane shows "swell" from the first file, and "breaker" is
        // not in that file.
        ASSERT_TRUE(pane->ShownText().contains("swell")) << pane->ShownText().toStdString();

        bool savedIt = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CSynthThesaurusDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // The new entry goes into the dialog's own dictionary; the pane can show it only after
            // sea.dic has been written and read again.
            dlg->m_Synth.m_Dictionary.wordStore.AddEntry("wave", "breaker, roller", 0, 0, 100);
            dlg->OnSave();
            savedIt = QFileInfo(folder + "/sea.dic").size() > 0;
            dlg->m_CloseButton->click();
        });
        frame.OnSynthThesaurus();
        ASSERT_TRUE(savedIt);
        // Waits for the text as well as an idle worker, since idleness alone would not show that
        // the entry was refreshed. With no time limit given, a reload that never comes ends in the
        // test runner's time-out.
        EXPECT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy() && pane->ShownText().contains("breaker"); }))
            << pane->ShownText().toStdString();
        EXPECT_EQ(pane->CurrentDictionary(), "sea.dic");
    }
    tw::ui::setHooks(savedHooks);
    shell::services() = saved;
}

} // namespace
