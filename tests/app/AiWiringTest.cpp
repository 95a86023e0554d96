// The main frame's AI pane shows the global system block and the templates
// read through the AI module, once its window is on the screen; whoever uses
// them before it (the template editor, a chat) reads them first.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ai/AiAssistantPanel.h"
#include "ai/AiDialogHook.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/AiGlobalTemplateDlg.h"
#include "ai/AiLLMSettings.h"
#include "ai/AiView.h"
#include "ai/ChatBlocks.h"
#include "ai/LlmRequest.h"
#include "ai/TextEntrySimpleDlg.h"
#include "ai/TextRendererWnd.h"
#include "platform/FileIO.h"
#include "app/AiWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "controls/OwnerButtons.h"
#include "ShellTestEnv.h"
#include "support/FailingReads.h"

namespace {

// The AI Assistant pane of a frame, as the frame's pane makes it.
std::unique_ptr<tw::CAiAssistantPanel> aiPaneOf(CMainFrame& frame)
{
    return std::unique_ptr<tw::CAiAssistantPanel>(
        qobject_cast<tw::CAiAssistantPanel*>(shell::panelFactories().ai(&frame)));
}

// The server a "Run" of the pane sends its request to ("" for none); what
// the pane writes meanwhile goes to *output.
QString serverOfARun(tw::CAiAssistantPanel& pane, QString* output = nullptr, bool send = false)
{
    QString used = QStringLiteral("(nothing sent)");
    if (!send)
        pane.Request().SetRunner([&used](LlmClient& c, const std::string&, const tw::LlmSampling&,
                                         const LlmClient::ChunkCallback&,
                                         const LlmClient::DoneCallback& done) {
            used = QString::fromStdString(c.baseUrl + " " + c.model);
            done("", "");
        });
    pane.m_CommandBox->m_Renderer.ReplaceText(QStringLiteral("Say hello."));
    pane.OnRun();
    EXPECT_TRUE(waitUntil([&] { return !pane.IsBusy(); }));
    if (output)
        *output = pane.m_Output->m_Renderer.GetPlainText();
    return used;
}

// Answers the AI side's dialogs with answer while it lives.
class AiDialogAnswer {
public:
    explicit AiDialogAnswer(std::function<int(tw::CAiLLMSettings&)> answer)
        : m_previous(tw::setAiDialogHook([answer](QDialog& d) {
              auto* server = qobject_cast<tw::CAiLLMSettings*>(&d);
              EXPECT_TRUE(server) << d.windowTitle().toStdString();
              return server ? answer(*server) : int(QDialog::Rejected);
          }))
    {
    }
    ~AiDialogAnswer() { tw::setAiDialogHook(m_previous); }

private:
    tw::AiDialogHook m_previous;
};

// The AI module wired in, in a world of its own.
class AiSettingsWiring : public ::testing::Test {
protected:
    void SetUp() override { shell::installAiWiring(); }
    void TearDown() override
    {
        shell::services() = saved;
        shell::panelFactories() = savedPanels;
    }
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    const shell::PanelFactories savedPanels = shell::panelFactories();
};

template <class T>
T* field(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

} // namespace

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

// A start that could not read the settings file works with stand-ins (the
// defaults). Once the file reads whole, the first use of the frame's
// settings, whichever it is, reads them again: the pane's request goes to the
// stored server, and the dialogs offer the stored server, context length and
// prediction. A "Set" then stores the server the writer chose as one (its
// kind with its address) and leaves the other kinds' stored values alone.
TEST_F(AiSettingsWiring, SettingsReadWhileTheFileFailedAreReadAgainOnceItReadsWhole)
{
    const struct {
        const char* key;
        QString value;
    } stored[] = {
        {"GLBCurrent_API", "http://127.0.0.1:1234"}, {"GLBCurrent_Model", "qwen2"},
        {"LMstudio_API", "http://127.0.0.1:1234"},   {"LMstudio_Model", "qwen2"},
        {"OpenAi_API", "https://cloud.example/api"}, {"OpenAi_Model", "gpt-x"},
        {"Ollama_API", "http://127.0.0.1:11434"},
    };
    for (const auto& v : stored)
        ASSERT_TRUE(tw::Settings::setString("Settings", v.key, v.value));
    ASSERT_TRUE(tw::Settings::setInt("Settings", "GLBCurrent_APItype", tw::kApiLmStudio));
    ASSERT_TRUE(tw::Settings::setInt("Settings", "GLBMaxTokens", 8192));
    ASSERT_TRUE(tw::Settings::setInt("Settings", "PredictWords", 3));
    ASSERT_TRUE(tw::Settings::setInt("Settings", "PredictRand", 0));
    const QString path = tw::Settings::fileName();
    const auto startUnread = [&path] {
        const twtest::FailingReads failing(path);
        tw::Settings::setFile(path);   // read afresh, as at a start
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(frame->m_strApiUrl.isEmpty());   // stand-ins meanwhile
        return frame;
    };
    twtest::MessageBoxRecorder boxes;   // the failed read is said

    const struct {
        const char* use;
        std::function<void(CMainFrame&)> first;
    } uses[] = {
        {"the pane's request",
         [](CMainFrame& frame) {
             auto pane = aiPaneOf(frame);
             ASSERT_TRUE(pane);
             EXPECT_EQ(serverOfARun(*pane), "http://127.0.0.1:1234 qwen2");
         }},
        {"the context dialog",
         [](CMainFrame& frame) {
             int offered = 0;
             shell::services().contextSettings = [&](QWidget*, ContextSettings& c) {
                 offered = c.maxTokens;
                 return false;
             };
             frame.OnContextSettings();
             EXPECT_EQ(offered, 8192);
         }},
        {"the prediction dialog",
         [](CMainFrame& frame) {
             int length = -1, randomise = -1;
             shell::services().predictSettings = [&](QWidget*, PredictSettings& p) {
                 length = p.phraseLengthIndex;
                 randomise = p.randomise;
                 return false;
             };
             frame.OnMonkeySettings();
             EXPECT_EQ(length, 2);   // "Long"
             EXPECT_EQ(randomise, 0);
         }},
        {"the server dialog",
         [](CMainFrame& frame) {
             const AiDialogAnswer answer([](tw::CAiLLMSettings& dlg) {
                 EXPECT_TRUE(field<QRadioButton>(dlg, "kind2")->isChecked());
                 EXPECT_EQ(field<QLineEdit>(dlg, "lmStudioUrl")->text(), "http://127.0.0.1:1234");
                 EXPECT_EQ(field<QLineEdit>(dlg, "lmStudioModel")->text(), "qwen2");
                 if (auto* none = field<QLabel>(dlg, "noServer"))
                     EXPECT_TRUE(none->isHidden());
                 field<QLineEdit>(dlg, "lmStudioModel")->setText("mistral");
                 dlg.OnSet();
                 return dlg.result();
             });
             frame.OnServerSettings();
             EXPECT_EQ(tw::Settings::getInt("Settings", "GLBCurrent_APItype", -1), tw::kApiLmStudio);
             EXPECT_EQ(tw::Settings::getString("Settings", "GLBCurrent_API"), "http://127.0.0.1:1234");
             EXPECT_EQ(tw::Settings::getString("Settings", "GLBCurrent_Model"), "mistral");
             EXPECT_EQ(tw::Settings::getString("Settings", "LMstudio_Model"), "mistral");
             const struct {
                 const char* key;
                 const char* value;
             } others[] = {{"OpenAi_API", "https://cloud.example/api"},
                           {"OpenAi_Model", "gpt-x"},
                           {"Ollama_API", "http://127.0.0.1:11434"}};
             for (const auto& o : others)
                 EXPECT_EQ(tw::Settings::getString("Settings", o.key), o.value) << o.key;
             EXPECT_FALSE(tw::Settings::contains("Settings", "WebUI_API"));
             ASSERT_TRUE(tw::Settings::setString("Settings", "GLBCurrent_Model", "qwen2"));
             ASSERT_TRUE(tw::Settings::setString("Settings", "LMstudio_Model", "qwen2"));
         }},
    };
    for (const auto& u : uses) {
        SCOPED_TRACE(u.use);
        auto frame = startUnread();
        QCoreApplication::sendPostedEvents();
        u.first(*frame);
        // What the frame uses now is what is stored.
        EXPECT_EQ(frame->m_strApiUrl, "http://127.0.0.1:1234");
        EXPECT_EQ(frame->m_nApiType, tw::kApiLmStudio);
        EXPECT_EQ(frame->m_nMaxTokens, 8192);
        EXPECT_EQ(frame->m_nPredictWords, 3);
        EXPECT_EQ(frame->m_nPredictRand, 0);
    }
}

// The pane and its server dialog agree: with no server set the pane says so
// at a "Run", and so does the dialog, whatever the fields remember for each
// kind; once one is set, the pane uses it and the dialog opens on it.
TEST_F(AiSettingsWiring, ThePaneAndItsServerDialogAgreeOnWhetherAServerIsSet)
{
    ASSERT_TRUE(tw::Settings::setString("Settings", "OpenAi_API", "https://cloud.example/api"));
    ASSERT_TRUE(tw::Settings::setString("Settings", "OpenAi_Model", "gpt-x"));
    CMainFrame frame;
    auto pane = aiPaneOf(frame);
    ASSERT_TRUE(pane);
    QString output;
    serverOfARun(*pane, &output, true);
    EXPECT_TRUE(output.contains("No AI server is set")) << output.toStdString();
    {
        const AiDialogAnswer answer([](tw::CAiLLMSettings& dlg) {
            if (auto* none = field<QLabel>(dlg, "noServer")) {
                EXPECT_FALSE(none->isHidden());
                EXPECT_TRUE(none->text().startsWith("No server is set"));
            }
            return int(QDialog::Rejected);
        });
        frame.OnServerSettings();
    }
    {
        const AiDialogAnswer answer([](tw::CAiLLMSettings& dlg) {
            field<QLineEdit>(dlg, "cloudKey")->setText("sk-typed");
            dlg.OnSet();
            return dlg.result();
        });
        frame.OnServerSettings();
    }
    EXPECT_EQ(serverOfARun(*pane), "https://cloud.example/api gpt-x");
    const AiDialogAnswer answer([](tw::CAiLLMSettings& dlg) {
        if (auto* none = field<QLabel>(dlg, "noServer"))
            EXPECT_TRUE(none->isHidden());
        EXPECT_TRUE(field<QRadioButton>(dlg, "kind3")->isChecked());
        EXPECT_EQ(field<QLineEdit>(dlg, "cloudUrl")->text(), "https://cloud.example/api");
        return int(QDialog::Rejected);
    });
    frame.OnServerSettings();
}

// A "Set" in the server dialog stores the server chosen and the fields of each
// kind in one save. A save that fails at any byte (the writer is told, and
// Cancel with "Discard them" closes the dialog) leaves every value as it was;
// so does a kill at any byte of it; else every value is the new one.
TEST_F(AiSettingsWiring, AServerSetInTheDialogIsStoredWholeOrNotAtAll)
{
    const struct {
        const char* key;
        const char* before;
        const char* after;
    } keys[] = {
        {"GLBCurrent_API", "http://127.0.0.1:1234", "http://127.0.0.1:11434"},
        {"GLBCurrent_Model", "qwen2", "llama3"},
        {"GLBCurrent_APItype", "2", "1"},
        {"Ollama_API", "", "http://127.0.0.1:11434"},
        {"Ollama_Model", "", "llama3"},
        {"LMstudio_API", "http://127.0.0.1:1234", "http://127.0.0.1:1234"},
        {"LMstudio_Model", "qwen2", "qwen2"},
    };
    for (const auto& k : keys)
        if (*k.before)
            ASSERT_TRUE(tw::Settings::setString("Settings", k.key, k.before));
    const QString path = tw::Settings::fileName();
    const std::string before = twtest::readFile(path);
    const auto stored = [&](bool after) {
        for (const auto& k : keys)
            if (tw::Settings::getString("Settings", k.key) != (after ? k.after : k.before))
                return false;
        return true;
    };
    CMainFrame frame;
    // The writer chooses Ollama, types its address and model, and presses
    // Set; a Set refused is followed by Cancel and "Discard them".
    const AiDialogAnswer answer([](tw::CAiLLMSettings& dlg) {
        field<QRadioButton>(dlg, "kind1")->click();
        field<QLineEdit>(dlg, "ollamaUrl")->setText("http://127.0.0.1:11434");
        field<QLineEdit>(dlg, "ollamaModel")->setText("llama3");
        dlg.OnSet();
        if (dlg.result() != QDialog::Accepted)
            dlg.reject();
        return dlg.result();
    });
    const auto set = [&frame](bool killed) {
        if (killed)
            std::signal(SIGXFSZ, SIG_DFL);   // the limit kills the program where the write would pass it
        twtest::MessageBoxRecorder boxes({tw::ui::IDOK, tw::ui::IDNO});
        frame.OnServerSettings();
        return std::string();
    };
    // Set with room on the disk: the new values.
    ASSERT_EQ(twtest::inChild([&] { return set(false); }, {}), "");
    ASSERT_TRUE(stored(true));
    const size_t afterSize = twtest::readFile(path).size();
    ASSERT_GT(afterSize, before.size());
    // Every byte of the new file's growth; below the old file's size every
    // write is cut alike (a few points stand for them, the lock file's too).
    std::vector<size_t> limits{1, 16, 32};
    for (size_t limit = before.size() - 8; limit <= afterSize; ++limit)
        limits.push_back(limit);
    int wholeNew = 0;
    for (const size_t limit : limits) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(killed ? "killed" : "a failing write") + " at byte " + std::to_string(limit));
            ASSERT_TRUE(tw::saveFileAtomic(path, before));
            const std::string result = twtest::inChild([&] { return set(killed); }, {.fileSizeBytes = int64_t(limit)});
            if (!killed)
                EXPECT_EQ(result, "");
            const bool isNew = stored(true);
            EXPECT_TRUE(isNew || stored(false));
            if (isNew) {
                EXPECT_EQ(limit, afterSize);   // only where the whole file fits
                ++wholeNew;
            } else {
                EXPECT_EQ(twtest::readFile(path), before);
            }
        }
    }
    EXPECT_EQ(wholeNew, 2);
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
