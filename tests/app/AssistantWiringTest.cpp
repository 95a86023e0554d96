// The style assistants in the shell: the frame's assistant is the live corpus,
// and the assistant commands run the real dialogs.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/AssistantWiring.h"
#include "app/MainFrame.h"
#include "assistants/AssistantDialogs.h"
#include "assistants/CreateCorpus.h"
#include "assistants/LiveCorpus.h"
#include "assistants/PredictSettDlg.h"
#include "assistants/SelectAssSimpleDlg.h"
#include "assistants/SelectAssistantDlg.h"
#include "ShellTestEnv.h"

namespace {

// Each test gets its own frame, built after the assistants are installed in the shell's service
// table, and TearDown puts the earlier table back. Tests play the user through the modal hook,
// which receives the dialog a command opens, works its controls and returns the dialog's result.
class AssistantShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the installation, so TearDown can restore the services as they were.
        saved = shell::services();
        InstallAssistants();
        QDir().mkpath(Assistants());
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        // Startup may leave the worker busy; tests begin only once it is idle.
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook is cleared first.
        assistants::setModalHook({});
        // The frame is destroyed while the services it was built with are still in place.
        frame.reset();
        shell::services() = saved;
    }
    QString Assistants() const { return env.Documents() + QStringLiteral("/Tamblewick/Assistants"); }
    // The name stored inside the assistant is independent of its file name. A failed save is
    // reported but does not stop the test, and the path is returned either way.
    QString SaveAssistant(const QString& file, const QString& name, const std::string& text)
    {
        CCorpus c;
        c.m_CorpusText = text;
        // The text was assigned straight to the member, so the sentences are split here before
        // saving.
        c.SplitSentences();
        c.m_strName = name;
        const QString path = Assistants() + QStringLiteral("/") + file;
        EXPECT_EQ(c.SaveFile(path), 1);
        return path;
    }

    ShellTestEnv env;
    shell::Services saved;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(AssistantShell, TheFrameRunsOnTheLiveCorpus)
{
    ASSERT_NE(LiveAssistantOf(frame->Corpus()), nullptr);
    for (int id : {ID_CREATE_ASSISTANT, ID_MANAGE_ASSISTANTS, ID_SELECT_ASSISTANT, ID_PREDICT_SETTINGS, ID_EPUB_TO_TXT})
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
}

TEST_F(AssistantShell, VadoreSettingsOnAFreshProfile)
{
    bool medium = false, ticked = false;
    assistants::setModalHook([&](QDialog& d) {
        // The reference cast throws if the command opens some other dialog.
        auto& dlg = dynamic_cast<CPredictSettDlg&>(d);
        medium = dlg.lengthGroup()->checkedId() == 1;
        ticked = dlg.randomizeBox()->isChecked();
        dlg.lengthGroup()->button(2)->setChecked(true);
        dlg.accept();
        return dlg.result();
    });
    ASSERT_TRUE(frame->TriggerCommand(ID_PREDICT_SETTINGS));
    EXPECT_TRUE(medium);
    EXPECT_TRUE(ticked);
    // Button 2 is stored as 3 words. The fallback of 0 makes a setting that was never written fail
    // here.
    EXPECT_EQ(tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("PredictWords"), 0), 3);
    EXPECT_EQ(frame->m_nPredictWords, 3);
}

TEST_F(AssistantShell, PickerAndManagerLoadIntoTheFramesAssistant)
{
    SaveAssistant(QStringLiteral("Ada.ast"), QStringLiteral("Ada"), "The sea was calm. The sea was grey.");
    SaveAssistant(QStringLiteral("Bo.ast"), QStringLiteral("Bo"), "A ship sailed.");
    assistants::setModalHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<CSelectAssSimpleDlg&>(d);
        // List rows follow the order of m_FileNames. A missing file gives -1, which selects no
        // row.
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("Ada.ast"))));
        dlg.findChild<QPushButton*>(QStringLiteral("button1"))->click();
        return dlg.result();
    });
    ASSERT_TRUE(frame->TriggerCommand(ID_SELECT_ASSISTANT));
    EXPECT_EQ(frame->m_Project.assistantFile, QStringLiteral("Ada.ast"));
    EXPECT_EQ(frame->Corpus().Name(), QStringLiteral("Ada"));
    const std::string phrase = frame->GeneratePhrase("the", "sea", 0);
    // Both sentences continue "the sea", so either ending is right.
    EXPECT_TRUE(phrase == "was calm." || phrase == "was grey.") << phrase;

    assistants::setModalHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<CSelectAssistantDlg&>(d);
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("Bo.ast"))));
        dlg.findChild<QPushButton*>(QStringLiteral("button1"))->click();
        return dlg.result();
    });
    ASSERT_TRUE(frame->TriggerCommand(ID_MANAGE_ASSISTANTS));
    EXPECT_EQ(frame->m_Project.assistantFile, QStringLiteral("Bo.ast"));
    EXPECT_EQ(frame->Corpus().FileTitle(), QStringLiteral("Bo.ast"));
}

TEST_F(AssistantShell, ResavingTheAssistantInUseOffersAReload)
{
    const QString book = env.dir.write(QStringLiteral("Tale by Writer.txt"), "Brand new words here.");
    const QString inUse = SaveAssistant(QStringLiteral("Tale.ast"), QStringLiteral("Old"), "Old words.");
    ASSERT_TRUE(frame->Corpus().LoadFile(inUse));
    tw::ui::Hooks hooks = tw::ui::hooks();
    // Handed out in order: the load button gets the book, the save button the file in use. Any
    // later request gets an empty list, as if cancelled.
    QStringList answers{book, inUse};
    hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) {
        return answers.isEmpty() ? QStringList{} : QStringList{answers.takeFirst()};
    };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        assistants::setModalHook([&](QDialog& d) {
            auto& dlg = dynamic_cast<CCreateCorpus&>(d);
            dlg.loadButton()->click();
            dlg.saveButton()->click();
            // Rejected even though the file was saved: the reload offer must not depend on how the
            // dialog ends.
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(frame->TriggerCommand(ID_CREATE_ASSISTANT));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("You re-saved Assistant that is in use")));
    }
    tw::ui::setHooks(old);
    // The corpus held "Old" before, so the new name and word show that it was read again.
    EXPECT_EQ(frame->Corpus().Name(), QStringLiteral("Writer"));
    EXPECT_EQ(LiveAssistantOf(frame->Corpus())->ContainsWord("brand"), 1);
}
