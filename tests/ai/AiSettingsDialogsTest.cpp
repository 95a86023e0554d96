// "LLM Settings" and "Context and Interference", against the loopback mock server.
#include <optional>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include "MockLlmServer.h"
#include "ai/AiCtxDlg.h"
#include "ai/AiDialogHook.h"
#include "ai/AiLLMSettings.h"
#include "ai/AiRoleplayDlg.h"
#include "ai/AiSettings.h"
#include "ai/TextEntryDlg.h"
#include "ai/TextEntrySimpleDlg.h"
#include "ai/TextRendererWnd.h"
#include "controls/ColorControls.h"
#include "core/UserDiffData.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "support/FailingReads.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

class AiDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        tw::Settings::setFile(dir.file("Writer.ini"));
        tw::setSecretKeyFile(dir.file("keys/Writer.key"));
        CUserDiffData::SetDocumentsRootForTesting(dir.file("docs"));
        CUserDiffData::SetProgramFolderForTesting(dir.file("program"));
        qunsetenv("TERMINAL");
    }
    void TearDown() override
    {
        tw::ui::setHooks(saved);
        tw::Settings::setFile(QString());
        tw::setSecretKeyFile(QString());
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    template <class T> T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    void setText(QWidget& w, const char* name, const QString& text)
    {
        auto* e = child<QLineEdit>(w, name);
        e->setText(text);
        emit e->textEdited(text);
    }
    // Records every started process and answers it with started.
    void recordProcesses(bool started)
    {
        tw::ui::Hooks h = tw::ui::hooks();
        h.process = [this, started](const tw::ui::ProcessRequest& r) {
            processes.push_back(QStringList{r.program} + r.arguments);
            tw::ui::ProcessResult res;
            res.started = started;
            return res;
        };
        tw::ui::setHooks(h);
    }

    twtest::TempDir dir;
    tw::ui::Hooks saved = tw::ui::hooks();
    std::vector<QStringList> processes;
};

} // namespace

TEST_F(AiDialogs, ServerDialogOpensOnTheCallersServerOrTheStoredOne)
{
    tw::Settings::setString("Settings", "LMstudio_API", "http://127.0.0.1:4321");
    tw::CAiLLMSettings chat;
    chat.m_ResultUrl = "http://127.0.0.1:9999";
    chat.m_ResultModel = "llama3:8b";
    chat.m_ApiType = tw::kApiOllama;
    chat.OnInitDialog();
    EXPECT_TRUE(child<QRadioButton>(chat, "kind1")->isChecked());
    EXPECT_EQ(child<QLineEdit>(chat, "ollamaUrl")->text(), "http://127.0.0.1:9999");
    EXPECT_EQ(child<QLineEdit>(chat, "ollamaModel")->text(), "llama3:8b");
    EXPECT_EQ(child<QLineEdit>(chat, "lmStudioUrl")->text(), "http://127.0.0.1:4321");
    EXPECT_TRUE(child<QLineEdit>(chat, "ollamaUrl")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(chat, "cloudUrl")->isEnabled());

    // Nothing stored: the fields are empty and the usual values are only
    // offered; a field left empty takes the value it offers.
    tw::CAiLLMSettings fresh;
    fresh.OnInitDialog();
    EXPECT_TRUE(child<QRadioButton>(fresh, "kind3")->isChecked());
    const struct { const char* field; const char* offered; } offers[] = {
        {"cloudUrl", "https://openrouter.ai/api"}, {"cloudModel", "google/gemini-2.0-flash-exp:free"},
        {"ollamaUrl", "http://127.0.0.1:11434"}, {"webUiUrl", "http://127.0.0.1:5000"},
    };
    for (const auto& o : offers) {
        EXPECT_TRUE(child<QLineEdit>(fresh, o.field)->text().isEmpty()) << o.field;
        EXPECT_EQ(child<QLineEdit>(fresh, o.field)->placeholderText(), o.offered) << o.field;
    }
    EXPECT_EQ(child<QLineEdit>(fresh, "cloudKey")->echoMode(), QLineEdit::Password);
    child<QLineEdit>(fresh, "cloudKey")->setText("sk-typed");
    fresh.OnSet();
    EXPECT_EQ(fresh.result(), QDialog::Accepted);
    EXPECT_EQ(fresh.m_ResultUrl, "https://openrouter.ai/api");
    EXPECT_EQ(fresh.m_ResultModel, "google/gemini-2.0-flash-exp:free");
}

TEST_F(AiDialogs, FetchedModelsAreSortedIgnoringCaseAndFilteredWithCase)
{
    twtest::MockLlmServer server;
    server.setReply("/v1/models", {200, "application/json",
                                   R"({"data":[{"id":"Mistral"},{"id":"llama"},{"id":"alpha"}]})"});
    tw::CAiLLMSettings dlg;
    dlg.m_ApiType = tw::kApiLmStudio;
    dlg.OnInitDialog();
    child<QLineEdit>(dlg, "lmStudioUrl")->setText(QString::fromStdString(server.baseUrl()));
    child<QPushButton>(dlg, "fetchLmStudio")->click();
    EXPECT_EQ(dlg.ListedModels(), (QStringList{"alpha", "llama", "Mistral"}));
    child<QLineEdit>(dlg, "filter")->setText("m");
    child<QPushButton>(dlg, "filterButton")->click();
    EXPECT_EQ(dlg.ListedModels(), (QStringList{"llama"}));   // the capital M is not found
    child<QListWidget>(dlg, "models")->setCurrentRow(0);
    EXPECT_EQ(child<QLineEdit>(dlg, "lmStudioModel")->text(), "llama");
    child<QPushButton>(dlg, "clearButton")->click();
    EXPECT_EQ(dlg.ListedModels().size(), 3);
    child<QRadioButton>(dlg, "kind1")->click();
    EXPECT_TRUE(dlg.ListedModels().isEmpty());
    EXPECT_TRUE(dlg.m_ModelArray.isEmpty());
}

TEST_F(AiDialogs, SetChecksTheChoiceBeforeClosing)
{
    struct Case {
        const char* what;
        int kind;
        QString url, key;
        std::vector<int> answers;   // message box answers in turn
        bool accepted;
        QString resultUrl, resultKey, resultModel;
        int messages;
    };
    const Case cases[] = {
        {"Ollama", 1, "http://127.0.0.1:11434", "", {}, true, "http://127.0.0.1:11434", "no_key", "", 0},
        {"WebUI", 0, "http://127.0.0.1:5000", "", {}, true, "http://127.0.0.1:5000", "no_key", "none", 0},
        {"a /v1 path", 3, "https://x.org/v1", "k", {}, false, "", "", "", 1},
        {"a completions path", 0, "http://127.0.0.1:5000/completions", "", {}, false, "", "", "", 1},
        {"Google's base", 3, "https://generativelanguage.googleapis.com/v1beta/openai", "k", {}, true,
         "https://generativelanguage.googleapis.com/v1beta/openai", "k", "google/gemini-2.0-flash-exp:free", 1},
        {"Google without a key", 3, "https://generativelanguage.googleapis.com/v1beta/openai", "", {}, false, "", "",
         "", 2},
        {"trailing slashes", 3, "https://openrouter.ai/api//", "k", {}, true, "https://openrouter.ai/api", "k",
         "google/gemini-2.0-flash-exp:free", 0},
        {"plain http with a key, refused", 3, "http://example.com", "k", {tw::ui::IDNO}, false, "", "", "", 1},
        {"plain http with a key, accepted", 3, "http://example.com", "k", {tw::ui::IDYES}, true,
         "http://example.com", "k", "google/gemini-2.0-flash-exp:free", 1},
        {"plain http to a host named 127.", 3, "http://127.evil.example", "k", {tw::ui::IDNO}, false, "", "", "", 1},
        {"plain http to this machine", 3, "http://127.0.0.1:8080", "k", {}, true, "http://127.0.0.1:8080", "k",
         "google/gemini-2.0-flash-exp:free", 0},
        {"a pasted key with blanks", 3, "https://openrouter.ai/api", "  sk-pasted \t", {}, true,
         "https://openrouter.ai/api", "sk-pasted", "google/gemini-2.0-flash-exp:free", 0},
    };
    for (const Case& c : cases) {
        twtest::MessageBoxRecorder boxes(c.answers);
        tw::CAiLLMSettings dlg;
        dlg.OnInitDialog();
        child<QRadioButton>(dlg, QStringLiteral("kind%1").arg(c.kind).toLatin1().constData())->click();
        const char* urlField[] = {"webUiUrl", "ollamaUrl", "lmStudioUrl", "cloudUrl"};
        child<QLineEdit>(dlg, urlField[c.kind])->setText(c.url);
        child<QLineEdit>(dlg, "cloudKey")->setText(c.key);
        dlg.OnSet();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.what;
        EXPECT_EQ(int(boxes.requests().size()), c.messages) << c.what;
        if (c.accepted) {
            EXPECT_EQ(dlg.m_ResultUrl, c.resultUrl) << c.what;
            EXPECT_EQ(dlg.m_ResultKey, c.resultKey) << c.what;
            EXPECT_EQ(dlg.m_ResultModel, c.resultModel) << c.what;
        }
        // The per-kind values are written by a "Set" that passes its checks,
        // slashes and all, the key only protected; one refused writes nothing.
        const QString urlKey = QString::fromLatin1(c.kind == 3 ? "OpenAi_API" : c.kind == 1 ? "Ollama_API" : "WebUI_API");
        EXPECT_EQ(tw::Settings::getString("Settings", urlKey), c.accepted ? c.url : QString()) << c.what;
        const QString storedKey = tw::Settings::getString("Settings", "OpenAi_APIkey");
        EXPECT_TRUE(c.key.isEmpty() || !c.accepted ? storedKey.isEmpty() : storedKey.startsWith("dpapi:")) << c.what;
        tw::Settings::remove("Settings", QString());
    }
}

// "Set" writes the per-kind values, the cloud key among them, even when it
// switches to another server. A stored key that cannot be opened (the key
// file cannot be read, or a chat's key was sealed under another key file)
// reads as no key, and that empty key never replaces a stored one: only a key
// the writer types and that can be sealed does.
TEST_F(AiDialogs, SetNeverWritesAnEmptyKeyOverAStoredOne)
{
    const QString sealed = tw::ProtectApiKey("sk-stored");
    ASSERT_TRUE(sealed.startsWith("dpapi:"));
    const struct {
        const char* what;
        bool keyFileFails;
        bool cloudChat;   // opened for a cloud chat whose key could not be opened
        int kind;         // chosen before "Set"
        QString typed;    // into the key field
        QString key;      // the stored key afterwards
    } cases[] = {
        {"key file unreadable, switched to Ollama", true, false, tw::kApiOllama, "", "sk-stored"},
        {"key file unreadable, cloud refused for want of a key", true, false, tw::kApiCloud, "", "sk-stored"},
        {"key file unreadable, a key typed that cannot be sealed", true, false, tw::kApiCloud, "sk-typed", "sk-stored"},
        {"key file unreadable, a cloud chat switched to Ollama", true, true, tw::kApiOllama, "", "sk-stored"},
        {"a cloud chat's key from another key file, switched to Ollama", false, true, tw::kApiOllama, "", "sk-stored"},
        {"a key typed", false, false, tw::kApiCloud, "sk-typed", "sk-typed"},
    };
    for (const auto& c : cases) {
        tw::Settings::setString("Settings", "OpenAi_APIkey", sealed);
        {
            std::optional<twtest::FailingReads> failing;
            if (c.keyFileFails)
                failing.emplace(tw::secretKeyFile());
            twtest::MessageBoxRecorder boxes;
            tw::CAiLLMSettings dlg;
            if (c.cloudChat) {
                dlg.m_ResultUrl = "https://x.org/api";
                dlg.m_ResultKey = "";
                dlg.m_ApiType = tw::kApiCloud;
            }
            dlg.OnInitDialog();
            child<QRadioButton>(dlg, QStringLiteral("kind%1").arg(c.kind).toLatin1().constData())->click();
            if (!c.typed.isEmpty())
                setText(dlg, "cloudKey", c.typed);
            dlg.OnSet();
            EXPECT_EQ(dlg.result() == QDialog::Accepted, c.kind != tw::kApiCloud || !c.typed.isEmpty()) << c.what;
            if (c.keyFileFails && !c.typed.isEmpty()) {
                EXPECT_TRUE(boxes.requests().front().text.contains("could not be stored safely")) << c.what;
            }
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(tw::ReadProtectedSetting("OpenAi_APIkey").key, c.key) << c.what;
    }
}

// LLM Settings opened while the settings file could not be read (at the
// start) shows empty fields in place of the stored ones. Once the disk
// answers, "Set" stores what the writer changed on top of what the file
// holds, and no empty field the writer left alone replaces a stored value.
TEST_F(AiDialogs, SetAfterAFailedReadStoresOnlyWhatTheWriterChanged)
{
    const struct {
        const char* key;
        QString value;
    } stored[] = {
        {"LMstudio_API", "http://127.0.0.1:4321"}, {"LMstudio_Model", "qwen2"},
        {"OpenAi_API", "https://example.org/api"}, {"OpenAi_Model", "gpt-x"},
        {"Ollama_Model", "llama3:8b"},
    };
    for (const auto& s : stored)
        ASSERT_TRUE(tw::Settings::setString("Settings", s.key, s.value));
    const QString path = tw::Settings::fileName();

    tw::CAiLLMSettings dlg;
    {
        const twtest::FailingReads failing(path);
        tw::Settings::setFile(path);   // read afresh, as at a start
        dlg.OnInitDialog();
        EXPECT_TRUE(child<QLineEdit>(dlg, "lmStudioUrl")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(dlg, "cloudModel")->text().isEmpty());
    }
    child<QRadioButton>(dlg, "kind1")->click();
    setText(dlg, "ollamaUrl", "http://127.0.0.1:11434");
    dlg.OnSet();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    for (const auto& s : stored)
        EXPECT_EQ(tw::Settings::getString("Settings", s.key), s.value) << s.key;
    EXPECT_EQ(tw::Settings::getString("Settings", "Ollama_API"), "http://127.0.0.1:11434");
    EXPECT_FALSE(tw::Settings::contains("Settings", "WebUI_API"));

    // Opened on the whole file, a field the writer empties is stored empty.
    tw::CAiLLMSettings again;
    again.OnInitDialog();
    EXPECT_EQ(child<QLineEdit>(again, "lmStudioUrl")->text(), "http://127.0.0.1:4321");
    child<QRadioButton>(again, "kind1")->click();
    setText(again, "lmStudioUrl", "");
    again.OnSet();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(tw::Settings::getString("Settings", "LMstudio_API", "none"), "");
    EXPECT_EQ(tw::Settings::getString("Settings", "OpenAi_Model"), "gpt-x");
}

// The start says a settings file it cannot read in a message of its own; a
// read that fails later in the run is said by the read, once until the file
// reads whole again, and the values last read whole stay in use meanwhile.
TEST_F(AiDialogs, ASettingsReadThatFailsAfterTheStartIsSaid)
{
    ASSERT_TRUE(tw::Settings::setString("Settings", "OpenAi_Model", "gpt-x"));
    const QString path = tw::Settings::fileName();
    const auto changeOnDisk = [&path](int seconds) {
        QFile file(path);   // another program's write: the next look reads it again
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
    };
    twtest::MessageBoxRecorder boxes;
    for (int round = 1; round <= 2; ++round) {
        changeOnDisk(60 * round);
        {
            const twtest::FailingReads failing(path);
            EXPECT_TRUE(tw::Settings::unreadable()) << round;
            EXPECT_EQ(tw::Settings::getString("Settings", "OpenAi_Model"), "gpt-x") << round;
            changeOnDisk(60 * round + 30);
            EXPECT_TRUE(tw::Settings::unreadable()) << round;
            QCoreApplication::sendPostedEvents();
        }
        ASSERT_EQ(boxes.requests().size(), size_t(round)) << round;
        EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(path))) << boxes.lastText().toStdString();
        EXPECT_FALSE(tw::Settings::unreadable()) << round;   // whole again: the next failure is said again
    }
}

// A "Set" whose save is refused (the settings file cannot be read, or the
// caller cannot store the server) says the whole reason, stores nothing and
// keeps the dialog open with what was typed, the model too; Cancel then
// leaves every value as it was stored before the dialog opened.
TEST_F(AiDialogs, ARefusedSaveKeepsTheDialogOpenWithWhatWasTyped)
{
    ASSERT_TRUE(tw::Settings::setString("Settings", "LMstudio_API", "http://127.0.0.1:4321"));
    ASSERT_TRUE(tw::Settings::setString("Settings", "LMstudio_Model", "qwen2"));
    const QString path = tw::Settings::fileName();
    const std::string before = twtest::readFile(path);
    const struct {
        const char* what;
        bool fileUnread;
        QString said;   // in the message, besides the headline
    } cases[] = {
        {"the file cannot be read", true, path},
        {"the caller refuses", false, "the caller's reason"},
    };
    for (const auto& c : cases) {
        tw::CAiLLMSettings dlg;
        dlg.m_ResultUrl = "http://127.0.0.1:4321";
        dlg.m_ResultModel = "qwen2";
        dlg.m_ApiType = tw::kApiLmStudio;
        int callerStores = 0;
        // The frame's own store gathers into the Set's group and so never
        // fails alone where the file cannot be read: the group's save does.
        dlg.m_StoreChoice = [&](QString* error) {
            ++callerStores;
            if (c.fileUnread)
                return true;
            *error = "the caller's reason";
            return false;
        };
        dlg.show();
        setText(dlg, "lmStudioModel", "mistral-7b");
        {
            std::optional<twtest::FailingReads> failing;
            if (c.fileUnread) {
                failing.emplace(path);
                tw::Settings::setFile(path);   // read afresh
            }
            twtest::MessageBoxRecorder boxes;
            dlg.OnSet();
            ASSERT_EQ(boxes.requests().size(), 1u) << c.what;
            EXPECT_TRUE(boxes.lastText().startsWith("The server settings were not saved.")) << c.what;
            EXPECT_TRUE(boxes.lastText().contains(c.said)) << boxes.lastText().toStdString();
            EXPECT_TRUE(dlg.isVisible()) << c.what;
            EXPECT_NE(dlg.result(), QDialog::Accepted) << c.what;
            EXPECT_EQ(child<QLineEdit>(dlg, "lmStudioModel")->text(), "mistral-7b") << c.what;
            EXPECT_EQ(dlg.m_ResultUrl, "http://127.0.0.1:4321") << c.what;
            EXPECT_EQ(callerStores, 1) << c.what;
        }
        {
            twtest::MessageBoxRecorder discard({tw::ui::IDNO});
            dlg.reject();   // Cancel, Escape, the close box
            EXPECT_EQ(discard.requests().size(), 1u) << c.what;
            EXPECT_FALSE(dlg.isVisible()) << c.what;
        }
        if (c.fileUnread) {
            EXPECT_EQ(twtest::readFile(path), before);
            EXPECT_EQ(tw::Settings::getString("Settings", "LMstudio_Model"), "qwen2");
        }
        QCoreApplication::sendPostedEvents();
    }
}

TEST_F(AiDialogs, TestConnectionListsModelsOrProbesTheVersion)
{
    twtest::MockLlmServer server;
    server.setReply("/v1/models", {200, "application/json", R"({"data":[{"id":"m"}]})"});
    server.setReply("/api/version", {404, "text/html", "<html>Not Found</html>"});
    struct Case { int kind; const char* field; bool ok; };
    for (const Case& c : {Case{2, "lmStudioUrl", true}, Case{0, "webUiUrl", false}}) {
        twtest::MessageBoxRecorder boxes;
        tw::CAiLLMSettings dlg;
        dlg.OnInitDialog();
        child<QRadioButton>(dlg, QStringLiteral("kind%1").arg(c.kind).toLatin1().constData())->click();
        child<QLineEdit>(dlg, c.field)->setText(QString::fromStdString(server.baseUrl()));
        child<QPushButton>(dlg, "testConnection")->click();
        ASSERT_EQ(boxes.requests().size(), 1u);
        if (c.ok)
            EXPECT_EQ(boxes.lastText(), "Response from the server received.");
        else
            EXPECT_TRUE(boxes.lastText().contains("404")) << boxes.lastText().toStdString();
    }
}

// Whether a key would travel in the clear is read from the address as the
// transfer reads it: a host that merely starts with "127." is another machine.
TEST(AiAddresses, PlainHttpToAnotherHostIsToldFromTheParsedAddress)
{
    const struct {
        const char* url;
        bool remote;
    } cases[] = {
        {"http://127.0.0.1:11434", false},
        {"http://127.45.6.7", false},
        {"http://127.1:5000", false},          // the short form of 127.0.0.1
        {"http://0x7f.0.0.1", false},
        {"http://2130706433/", false},
        {"http://localhost:1234", false},
        {"HTTP://LocalHost", false},
        {"http://[::1]:8080", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"  http://127.0.0.1  ", false},
        {"http://user@127.0.0.1", false},
        {"http://127.evil.example", true},
        {"http://127.0.0.1.evil.example/api", true},
        {"http://127.0.0.1@evil.example", true},
        {"http://localhost.evil.example", true},
        {"http://10.0.0.5:1234", true},
        {"http://[::ffff:10.0.0.5]/", true},
        {"http://[2001:db8::1]/", true},
        {"evil.example:8080/api", true},       // no scheme: sent as HTTP
        {"https://evil.example", false},
        {"HTTPS://127.evil.example", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tw::IsPlainRemoteHttp(QString::fromLatin1(c.url)), c.remote) << c.url;
}

// "Fetch Models" and "Test Connection" ask before a key goes out over plain
// HTTP to another machine; refused, nothing is sent.
TEST_F(AiDialogs, ProbesAskBeforeTheKeyTravelsInTheClear)
{
    for (const char* button : {"fetchCloud", "testConnection", "set"}) {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        tw::CAiLLMSettings dlg;
        dlg.OnInitDialog();
        child<QRadioButton>(dlg, "kind3")->click();
        child<QLineEdit>(dlg, "cloudUrl")->setText("http://127.evil.example:9");
        child<QLineEdit>(dlg, "cloudKey")->setText("sk-secret");
        child<QPushButton>(dlg, button)->click();
        ASSERT_EQ(boxes.requests().size(), 1u) << button;
        EXPECT_TRUE(boxes.lastText().contains("in the clear")) << button << ": " << boxes.lastText().toStdString();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << button;
    }
    // The loopback server gets the key without a question.
    twtest::MockLlmServer server;
    server.setReply("/v1/models", {200, "application/json", R"({"data":[{"id":"m"}]})"});
    twtest::MessageBoxRecorder boxes;
    tw::CAiLLMSettings dlg;
    dlg.OnInitDialog();
    child<QRadioButton>(dlg, "kind3")->click();
    child<QLineEdit>(dlg, "cloudUrl")->setText(QString::fromStdString(server.baseUrl()));
    child<QLineEdit>(dlg, "cloudKey")->setText("sk-secret ");
    child<QPushButton>(dlg, "fetchCloud")->click();
    EXPECT_TRUE(boxes.requests().empty());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-secret");
}

// "CMD" and the clone run in a terminal that stays open until Enter; the
// command's words are arguments of a fixed script, never shell text.
TEST_F(AiDialogs, TerminalCommandsStayOpenAndNoWordIsShellText)
{
    recordProcesses(true);
    const QStringList command = {"printf", "%s|", "$(echo hacked); x", "'quoted' `uname`"};
    ASSERT_TRUE(tw::RunConsoleCommand(command));
    ASSERT_EQ(processes.size(), 1u);
    const QStringList started = processes[0];
    ASSERT_GE(started.size(), 3);
    EXPECT_EQ(started.mid(0, 2), (QStringList{"x-terminal-emulator", "-e"}));
    EXPECT_EQ(started.mid(started.size() - command.size()), command);
    // What the terminal runs, with Enter pressed at once.
    QProcess run;
    run.start(started[2], started.mid(3));
    ASSERT_TRUE(run.waitForStarted());
    run.write("\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.readAllStandardOutput(), "$(echo hacked); x|'quoted' `uname`|\nPress Enter to close this window.");
    EXPECT_EQ(run.exitCode(), 0);

    processes.clear();
    tw::CAiLLMSettings dlg;
    dlg.OnInitDialog();
    child<QRadioButton>(dlg, "kind1")->click();
    child<QPushButton>(dlg, "cmd")->click();
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].mid(processes[0].size() - 2), (QStringList{"ollama", "--help"}));
}

TEST_F(AiDialogs, ContextDialogPresetsSlidersAndTypedValues)
{
    tw::CAiCtxDlg dlg;
    dlg.m_ContextLength = 16384;
    dlg.OnInitDialog();
    child<QPushButton>(dlg, "preset8k")->click();
    EXPECT_EQ(child<QLineEdit>(dlg, "contextLength")->text(), "8192");
    EXPECT_EQ(child<QLineEdit>(dlg, "cloneContextLength")->text(), "8192");
    EXPECT_EQ(dlg.CloneLabel(), "New model: model_8192");

    child<QPushButton>(dlg, "googleDefaults")->click();
    EXPECT_TRUE(child<QCheckBox>(dlg, "overrideTemperature")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dlg, "overrideTopP")->isChecked());
    EXPECT_EQ(dlg.TemperatureSlider()->value(), 100);
    EXPECT_EQ(dlg.TopPSlider()->value(), 95);
    EXPECT_EQ(child<QLineEdit>(dlg, "topP")->text(), "0.95");
    EXPECT_TRUE(dlg.TopPSlider()->isEnabled());

    const struct { const char* field; QString typed; QSlider* slider; int position; } typed[] = {
        {"temperature", "3", dlg.TemperatureSlider(), 150},
        {"topP", "0.5", dlg.TopPSlider(), 50},
        {"topP", "0.29", dlg.TopPSlider(), 28},
    };
    for (const auto& t : typed) {
        setText(dlg, t.field, t.typed);
        EXPECT_EQ(t.slider->value(), t.position) << t.typed.toStdString();
        EXPECT_EQ(child<QLineEdit>(dlg, t.field)->text(), t.typed);
    }
    child<QPushButton>(dlg, "ok")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_Temperature, 3.0);
    EXPECT_EQ(dlg.m_TopP, 0.29);
    EXPECT_EQ(dlg.m_ContextLength, 8192);

    tw::CAiCtxDlg reset;
    reset.m_ContextLength = 32768;
    reset.m_bOverrideTemperature = 1;
    reset.m_Temperature = 0.3;
    reset.OnInitDialog();
    child<QPushButton>(reset, "default")->click();
    EXPECT_EQ(child<QLineEdit>(reset, "contextLength")->text(), "4096");
    EXPECT_FALSE(child<QCheckBox>(reset, "overrideTemperature")->isChecked());
    EXPECT_EQ(reset.TemperatureSlider()->value(), 100);
    EXPECT_FALSE(reset.TemperatureSlider()->isEnabled());
}

TEST_F(AiDialogs, CloningAnOllamaModel)
{
    struct Case {
        const char* what;
        QString model;
        int context;
        bool terminalStarts;
        bool cloned;
        QString message;   // part of the last message
    };
    const Case cases[] = {
        {"at 2048", "llama3", 2048, true, false, "Context must be greater than 2048"},
        {"not Ollama", "", 8192, true, false, "You are not using Ollama right now"},
        {"a blank in the name", "llama 3", 8192, true, false, "cannot be cloned"},
        {"a quote in the name", "llama\"3", 8192, true, false, "cannot be cloned"},
        {"a name that reads as an option", "--help", 8192, true, false, "may not start with -"},
        {"a dash inside the name", "llama-3", 8192, true, true, ""},
        {"no terminal", "llama3", 8192, false, false, "could not be started"},
        {"at 2049", "llama3", 2049, true, true, ""},
        {"8192", "llama3", 8192, true, true, ""},
    };
    for (const Case& c : cases) {
        processes.clear();
        recordProcesses(c.terminalStarts);
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        tw::CAiCtxDlg dlg;
        dlg.m_ContextLength = c.context;
        dlg.m_CurrentOllamaModel = c.model;
        dlg.OnInitDialog();
        child<QPushButton>(dlg, "clone")->click();
        const QString name = c.model + QStringLiteral("_%1").arg(c.context);
        EXPECT_EQ(dlg.m_ClonedModel, c.cloned ? name : QString()) << c.what;
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(boxes.lastText().contains(c.message)) << c.what << ": " << boxes.lastText().toStdString();
        }
        if (!c.cloned) {
            if (c.terminalStarts)
                EXPECT_TRUE(processes.empty()) << c.what;   // refused: no command is run
            continue;
        }
        const QString file = dir.file("docs/Tamblewick/Settings/modelfile.txt");
        EXPECT_EQ(twtest::readFile(file), "FROM " + c.model.toStdString() + "\nPARAMETER num_ctx " + std::to_string(c.context))
            << c.what;
        ASSERT_EQ(processes.size(), 1u) << c.what;
        const QStringList started = processes[0];
        EXPECT_EQ(started.mid(0, 2), (QStringList{"x-terminal-emulator", "-e"})) << c.what;
        // The options end before the new model's name.
        EXPECT_EQ(started.mid(started.size() - 6), (QStringList{"ollama", "create", "-f", file, "--", name})) << c.what;
    }
}

TEST_F(AiDialogs, CancelAfterACloneReturnsNothing)
{
    recordProcesses(true);
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    tw::CAiCtxDlg dlg;
    dlg.m_ContextLength = 8192;
    dlg.m_CurrentOllamaModel = "llama3";
    dlg.OnInitDialog();
    child<QPushButton>(dlg, "clone")->click();
    child<QPushButton>(dlg, "cancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(AiDialogs, Screenshots)
{
    // Pictures for a look only when asked for (TW_SHOTS names the folder).
    const QString shots = QString::fromLocal8Bit(qgetenv("TW_SHOTS"));
    auto keep = [&](const auto& picture, const QString& name) {
        if (!shots.isEmpty())
            picture.save(shots + QLatin1Char('/') + name);
    };
    tw::CAiLLMSettings server;
    server.m_Caption = "Server Settings - AI Chat";
    server.m_ModelArray = {"google/gemini-2.0-flash-exp:free", "meta-llama/llama-3-8b", "mistralai/mistral-7b"};
    server.OnInitDialog();
    server.findChild<QLineEdit*>("cloudKey")->setText("sk-example");
    server.show();
    keep(server.grab(), QStringLiteral("llm-settings.png"));

    tw::CAiCtxDlg ctx;
    ctx.m_Caption = "Context and Interference - AI Chat";
    ctx.m_ContextLength = 8192;
    ctx.m_CurrentOllamaModel = "llama3";
    ctx.m_bOverrideTopP = 1;
    ctx.m_TopP = 0.95;
    ctx.OnInitDialog();
    ctx.show();
    ctx.adjustSize();
    keep(ctx.grab(), QStringLiteral("context-settings.png"));
}

namespace {

// One dialog of the chat that holds what the writer typed: how to open it,
// change it, and whether the question before it closes can save.
struct TypedDialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;
    std::function<void(QDialog&)> change;
    bool canSave;   // the question offers Save, No discards; else Yes discards
    bool trySave;   // "save" closes it here (the server dialog's checks are tested on their own)
};

std::vector<TypedDialog> typedDialogs(std::vector<tw::ChatBlock>& blocks)
{
    auto typeInto = [](tw::TextRendererWnd* w) { w->m_Renderer.InsertTextAt(w->m_Renderer.CellCount() - 1, " typed"); };
    return {
        {"prompt template editor",
         [] {
             auto d = std::make_unique<tw::CTextEntryDlg>();
             d->m_TemplateText = "[###User:]Start";
             d->OnInitDialog();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [=](QDialog& d) { typeInto(static_cast<tw::CTextEntryDlg&>(d).m_TextWnd); }, false, false},
        {"tagged block editor",
         [&blocks] {
             auto d = std::make_unique<tw::CTextEntrySimpleDlg>(&blocks);
             d->OnInitDialog();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [=](QDialog& d) { typeInto(static_cast<tw::CTextEntrySimpleDlg&>(d).m_TextWnd); }, true, true},
        {"role-play names", [] { return std::unique_ptr<QDialog>(std::make_unique<tw::CAiRoleplayDlg>("Al", "Bo")); },
         [](QDialog& d) { static_cast<tw::CAiRoleplayDlg&>(d).m_UserEdit->setText("Cy"); }, true, true},
        {"context settings",
         [] {
             auto d = std::make_unique<tw::CAiCtxDlg>();
             d->m_ContextLength = 4096;
             d->OnInitDialog();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) { d.findChild<QLineEdit*>("contextLength")->setText("8192"); }, true, true},
        {"server settings",
         [] {
             auto d = std::make_unique<tw::CAiLLMSettings>();
             d->OnInitDialog();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) { d.findChild<QLineEdit*>("ollamaUrl")->setText("http://127.0.0.1:1/"); }, true, false},
    };
}

} // namespace

// Cancel, Escape and the close box (all reject()) drop nothing typed without
// the one question, whose default keeps it: untouched, the dialog closes at once;
// changed, it asks and stays on "keep editing", closes on "discard", and
// keeps the changes on "save".
TEST_F(AiDialogs, ClosingADialogWithTypedTextAsksFirst)
{
    std::vector<tw::ChatBlock> blocks{{1, "Question?", 2}};
    for (const TypedDialog& t : typedDialogs(blocks)) {
        const int discard = t.canSave ? tw::ui::IDNO : tw::ui::IDYES;
        const int keep = t.canSave ? tw::ui::IDCANCEL : tw::ui::IDNO;
        {
            auto d = t.open();
            twtest::MessageBoxRecorder boxes;
            QSignalSpy finished(d.get(), &QDialog::finished);
            d->reject();
            EXPECT_EQ(finished.size(), 1) << t.name;
            EXPECT_TRUE(boxes.requests().empty()) << t.name;
        }
        const struct { const char* what; std::vector<int> answers; int ends; } answers[] = {
            {"keep editing", {keep}, -1},
            {"the default", {}, -1},
            {"discard", {discard}, QDialog::Rejected},
            {"save", {tw::ui::IDYES}, QDialog::Accepted},
        };
        for (const auto& a : answers) {
            if (a.ends == QDialog::Accepted && !t.trySave)
                continue;
            auto d = t.open();
            t.change(*d);
            twtest::MessageBoxRecorder boxes(a.answers);
            QSignalSpy finished(d.get(), &QDialog::finished);
            d->reject();
            ASSERT_FALSE(boxes.requests().empty()) << t.name << ", " << a.what;
            if (a.answers.empty()) {
                // The default button keeps the edits: "Save" where the dialog can save
                // them, else "Keep editing".
                const tw::ui::MessageBoxRequest& r = boxes.requests().front();
                EXPECT_EQ(r.type & 0xF00u, t.canSave ? 0u : unsigned(tw::ui::MB_DEFBUTTON2)) << t.name;
                EXPECT_EQ(r.buttonTexts, t.canSave ? QStringList({"Save", "Discard them", "Keep editing"})
                                                   : QStringList({"Discard them", "Keep editing"}))
                    << t.name;
                continue;
            }
            if (a.ends < 0) {
                EXPECT_EQ(finished.size(), 0) << t.name << ", " << a.what;
            } else {
                ASSERT_EQ(finished.size(), 1) << t.name << ", " << a.what;
                EXPECT_EQ(finished.front().front().toInt(), a.ends) << t.name << ", " << a.what;
            }
        }
    }
    EXPECT_EQ(blocks.front().text, "Question? typed");   // the block editor's "save" kept the typing
}
