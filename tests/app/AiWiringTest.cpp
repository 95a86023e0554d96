// The main frame reads the global system block and the templates through the
// AI module at start-up, once its window is on the screen.
#include <gtest/gtest.h>

#include "ai/AiAssistantPanel.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/ChatBlocks.h"
#include "app/AiWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "controls/OwnerButtons.h"
#include "ShellTestEnv.h"

TEST(AiWiring, TheFrameLoadsTheGlobalSystemBlockAndEmptiesItForADamagedFile)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::installAiWiring();
    const QString folder = env.Documents() + "/Tamblewick/AISettings";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(tw::SaveChatBlocksFile(folder + "/GlobalSystem.sys", {{3, "Write plainly.", 2}}));
    {
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        // Nothing is read before the window's first paint; right after it, the block is there.
        EXPECT_TRUE(tw::GlobalSystemBlocks().empty());
        EXPECT_EQ(qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget()), nullptr);
        EXPECT_TRUE(waitUntil([] { return !tw::GlobalSystemBlocks().empty(); }));
        EXPECT_EQ(tw::GlobalSystemBlocks(), (std::vector<tw::ChatBlock>{{3, "Write plainly.", 2}}));
        EXPECT_NE(qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget()), nullptr);
    }
    QFile damaged(folder + "/GlobalSystem.sys");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x05\x00\x00\x00\x03", 5);
    damaged.close();
    {
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        EXPECT_TRUE(waitUntil([] { return tw::GlobalSystemBlocks().empty(); }));
    }
    shell::services() = saved;
}

TEST(AiWiring, TheTemplatesLoadUserCopyFirstAndFillTheAiPane)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    const shell::PanelFactories savedPanels = shell::panelFactories();
    shell::installAiWiring();
    const QString user = env.Documents() + "/Tamblewick/AISettings";
    const QString shipped = env.dir.file("Program/AISettings");
    ASSERT_TRUE(QDir().mkpath(user) && QDir().mkpath(shipped));
    ASSERT_TRUE(tw::SaveGlobalTemplates({{"Shipped", "", "", {{tw::kTagUser, "from the program"}}}},
                                        shipped + "/GlobalTemplate.tpl"));
    ASSERT_TRUE(tw::SaveGlobalTemplates({{"Mine", "", "", {{tw::kTagUser, "from the user"}}}},
                                        user + "/GlobalTemplate.tpl"));
    for (const char* expected : {"Mine", "Shipped"}) {
        tw::GlobalTemplates().clear();
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget()); }));
        ASSERT_EQ(tw::GlobalTemplates().size(), 1u);
        EXPECT_EQ(tw::GlobalTemplates()[0].name, expected);
        auto* pane = qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->m_TemplateButton->text(), expected);
        QFile::remove(user + "/GlobalTemplate.tpl");   // the next start reads the shipped copy
    }
    tw::GlobalTemplates().clear();
    shell::services() = saved;
    shell::panelFactories() = savedPanels;
}
