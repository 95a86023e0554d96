// The "Synthetize Thematic Thesaurus..." command: the dialog reads the main
// frame's thesaurus and lexicon, and closing it returns to the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include "app/AssistantWiring.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "language/Dictionary.h"
#include "thesaurus/SynthThesaurusDlg.h"
#include "ShellTestEnv.h"

namespace {

TEST(SynthesisWiring, DialogReadsTheMainThesaurus)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    InstallAssistants();
    InstallLookupPanes();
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
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CSynthThesaurusDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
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

} // namespace
