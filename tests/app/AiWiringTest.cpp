// The main frame reads the global system block through the AI module at start-up.
#include <gtest/gtest.h>

#include "ai/ChatBlocks.h"
#include "app/AiWiring.h"
#include "app/MainFrame.h"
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
        EXPECT_EQ(tw::GlobalSystemBlocks(), (std::vector<tw::ChatBlock>{{3, "Write plainly.", 2}}));
    }
    QFile damaged(folder + "/GlobalSystem.sys");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x05\x00\x00\x00\x03", 5);
    damaged.close();
    {
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        EXPECT_TRUE(tw::GlobalSystemBlocks().empty());
    }
    shell::services() = saved;
}
