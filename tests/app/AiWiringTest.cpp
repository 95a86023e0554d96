// The main frame's AI pane shows the global system block and the templates
// read through the AI module, once its window is on the screen; whoever uses
// them before it (the template editor, a chat) reads them first.
#include <gtest/gtest.h>

#include "ai/AiAssistantPanel.h"
#include "ai/AiDialogHook.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/AiGlobalTemplateDlg.h"
#include "ai/AiView.h"
#include "ai/ChatBlocks.h"
#include "ai/TextEntrySimpleDlg.h"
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
    tw::ForgetGlobalSystemBlocksForTesting();
    {
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        // The pane is made after the window's first paint; the block is there by then.
        EXPECT_EQ(qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget()), nullptr);
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget()); }));
        EXPECT_EQ(tw::GlobalSystemBlocks(), (std::vector<tw::ChatBlock>{{3, "Write plainly.", 2}}));
    }
    QFile damaged(folder + "/GlobalSystem.sys");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x05\x00\x00\x00\x03", 5);
    damaged.close();
    tw::ForgetGlobalSystemBlocksForTesting();
    {
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget()); }));
        EXPECT_TRUE(tw::GlobalSystemBlocks().empty());
    }
    tw::ForgetGlobalSystemBlocksForTesting();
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
        tw::ForgetGlobalTemplatesForTesting();   // each frame stands for a start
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
    tw::ForgetGlobalTemplatesForTesting();
    shell::services() = saved;
    shell::panelFactories() = savedPanels;
}

// A frame just started: its AI pane is not made yet (the window has not been
// painted), the global lists are stored in the user's folder and nothing has
// read them.
class AiListsBeforeThePane : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::installAiWiring();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(tw::SaveGlobalTemplates(stored, folder + "/GlobalTemplate.tpl"));
        ASSERT_TRUE(tw::SaveChatBlocksFile(folder + "/GlobalSystem.sys", system));
        tw::ForgetGlobalTemplatesForTesting();
        tw::ForgetGlobalSystemBlocksForTesting();
        ASSERT_TRUE(frame->OnCreate());
        ASSERT_EQ(qobject_cast<tw::CAiAssistantPanel*>(frame->AiPane()->widget()), nullptr);
    }
    void TearDown() override
    {
        tw::setAiDialogHook(nullptr);
        frame.reset();
        tw::ForgetGlobalTemplatesForTesting();
        tw::ForgetGlobalSystemBlocksForTesting();
        shell::services() = savedServices;
        shell::panelFactories() = savedPanels;
    }
    ShellTestEnv env;
    const shell::Services savedServices = shell::services();
    const shell::PanelFactories savedPanels = shell::panelFactories();
    const QString folder = env.Documents() + "/Tamblewick/AISettings";
    const std::vector<tw::AiGlobalTemplate> stored{{"Mine", "", "", {{tw::kTagUser, "one"}}},
                                                   {"Second", "", "", {{tw::kTagUser, "two"}}}};
    const std::vector<tw::ChatBlock> system{{3, "Write plainly.", 2}};
    std::unique_ptr<CMainFrame> frame = std::make_unique<CMainFrame>();
};

TEST_F(AiListsBeforeThePane, EditTemplatesAddsToTheStoredTemplates)
{
    tw::setAiDialogHook([](QDialog& d) {
        twtest::MessageBoxRecorder empty({tw::ui::IDNO});   // no copy of the template shown
        dynamic_cast<tw::CAiGlobalTemplateDlg&>(d).OnAddNew();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(frame->TriggerCommand(ID_EDIT_TEMPLATES));
    std::vector<tw::AiGlobalTemplate> read;
    ASSERT_TRUE(tw::LoadGlobalTemplates(read, folder + "/GlobalTemplate.tpl"));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(std::vector<tw::AiGlobalTemplate>(read.begin(), read.begin() + 2), stored);
    EXPECT_EQ(read[2].name, "New Template");
}

TEST_F(AiListsBeforeThePane, GlobalSystemBlockOfARestoredChatShowsTheStoredBlock)
{
    const QString path = env.dir.write("Chats/c.chat", "");
    std::unique_ptr<QWidget> view(shell::services().createView(17, path, frame.get()));
    auto* chat = qobject_cast<tw::CAiView*>(view.get());
    ASSERT_NE(chat, nullptr);
    std::vector<std::vector<tw::ChatBlock>> shown;
    tw::setAiDialogHook([&](QDialog& d) {
        shown.push_back(*dynamic_cast<tw::CTextEntrySimpleDlg&>(d).m_pBlocks);
        return int(QDialog::Accepted);
    });
    chat->OnCommand(tw::CAiView::ID_GLOBAL_SYSTEM);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), system);
    std::vector<tw::ChatBlock> read;
    ASSERT_TRUE(tw::LoadChatBlocksFile(folder + "/GlobalSystem.sys", read));
    EXPECT_EQ(read, system);
}
