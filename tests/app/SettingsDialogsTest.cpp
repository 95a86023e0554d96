// Every dialog whose OK stores the program's settings, opened by its own
// command in the running program: an OK while the settings file cannot be
// read says that nothing was saved and why, writes nothing and keeps the
// dialog open with what the writer entered; once the file reads again, the
// same OK stores the change and closes the dialog.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "ShellTestEnv.h"
#include "ai/AiView.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "controls/GlobalScale.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/SettingsDialog.h"
#include "project/ProjectModel.h"
#include "sheets/GridView.h"
#include "sheets/GridWnd.h"
#include "support/FailingReads.h"

namespace {

// What the writer enters: a text in an edit, or a check or radio button ticked.
struct Entered {
    const char* field;   // the control's object name
    QString text;        // "" for a button to tick
};

// ASSERT_NE and FAIL return from the function they stand in, which is why this returns void. A
// failure here ends only the entering; the caller goes on.
void enter(QWidget& dialog, const Entered& e)
{
    QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(e.field));
    ASSERT_NE(w, nullptr) << e.field;
    // The edit is tried first because its text is the value. A button ignores text and is only
    // ever ticked, never unticked.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(e.text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setChecked(true);
    else
        FAIL() << e.field << " is no edit and no button";
}

// Looks the control up again and reads it back. A missing control passes through both casts as
// null and gives false, so no check of its own is needed.
bool holds(QWidget& dialog, const Entered& e)
{
    QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(e.field));
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text() == e.text;
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->isChecked();
    return false;
}

// The dialog's button that stores, by its caption.
QPushButton* storeButton(QDialog& dialog, const QString& caption)
{
    // Only visible buttons count, and the caption is compared without its mnemonic mark: "&Set"
    // matches "Set". text() returns a copy, so the button keeps its mark.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isVisible() && b->text().remove(u'&') == caption)
            return b;
    return nullptr;
}

// One project on disk with a text, a chat and a wordsheet, opened in a running application. All
// three documents are open before the walk begins, since some of the commands belong to their
// views.
class SettingsDialogsWalk : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs; app may then be null.
    void SetUp() override
    {
        // This model only prepares the files. The application reads the project itself from
        // m_FilePath, so the new items must be saved before it starts.
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        text = made.m_FirstDocumentPath;
        chat = made.CreateNewItem(made.GetTypeFolderId(17));
        sheet = made.CreateNewItem(made.GetTypeFolderId(15));
        ASSERT_FALSE(chat.isEmpty());
        ASSERT_FALSE(sheet.isEmpty());
        ASSERT_TRUE(made.Save());
        twtest::MessageBoxRecorder quiet;
        app = std::make_unique<CQuorvelWriterApp>();
        ASSERT_TRUE(app->InitInstance({made.m_FilePath}, false));
        frame = app->MainFrame();
        // Startup goes on after InitInstance returns. The documents are opened only when the
        // project has finished opening and the worker is idle.
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); }));
        for (const auto& [path, kind] : {std::pair{text, 2}, std::pair{chat, 17}, std::pair{sheet, 15}})
            ASSERT_NE(app->OpenProjectDocument(path, kind), nullptr) << kind;
    }
    // ExitInstance comes before the application is destroyed, and frame is cleared first because
    // it points to a window obtained from that application.
    void TearDown() override
    {
        twtest::MessageBoxRecorder quiet;
        if (app)
            app->ExitInstance();
        frame = nullptr;
        app.reset();
    }
    // Gives null when the path has no open tab or when its active view is of another type.
    template <class View>
    View* ViewOf(const QString& path) const
    {
        CChildFrame* child = frame->FindOpenDocument(path);
        return child ? dynamic_cast<View*>(child->ActiveView()) : nullptr;
    }

    // Declared first and therefore destroyed last, after the application that works in its folder.
    ShellTestEnv env;
    std::unique_ptr<CQuorvelWriterApp> app;
    CMainFrame* frame = nullptr;
    QString text, chat, sheet;
};

} // namespace

TEST_F(SettingsDialogsWalk, AnOkWhileTheSettingsCannotBeReadSaysSoAndKeepsWhatWasEntered)
{
    const QString path = tw::Settings::fileName();
    // The "Global..." row changes this global variable as well as the settings file.
    const int fontSize = g_nGlobFontSize;
    const auto stored = [](const char* key) { return tw::Settings::getString(QStringLiteral("Settings"), key); };
    // The rows run one after another on the same settings file. The two server rows share the key
    // LMstudio_API, so they enter different ports, 4321 and 4322; otherwise the second could pass
    // on what the first had stored.
    const struct {
        const char* what;
        std::function<void()> open;   // the command; returns once its dialog closed
        Entered entered;
        QString button;               // the button that stores
        std::function<bool()> isStored;
    } dialogs[] = {
        {"CTX Setting", [&] { frame->TriggerCommand(ID_CONTEXT_SETTINGS); }, {"contextLength", "8192"},
         "OK", [&] { return stored("GLBMaxTokens") == "8192"; }},
        {"Global...", [&] { frame->TriggerCommand(ID_GLOBAL_SETTINGS); }, {"edit1001", "150"}, "OK",
         [&] { return stored("GlobFontSize") == "150"; }},
        {"Server Setting", [&] { frame->TriggerCommand(ID_SERVER_SETTINGS); },
         {"lmStudioUrl", "http://127.0.0.1:4321"}, "Set",
         [&] { return stored("LMstudio_API") == "http://127.0.0.1:4321"; }},
        {"Vadore Settings...", [&] { frame->TriggerCommand(ID_PREDICT_SETTINGS); }, {"radio1062", ""},
         "OK", [&] { return stored("PredictWords") == "3"; }},
        {"Readability Settings of a manuscript",
         [&] { ViewOf<CQuorvelWriterView>(text)->OnCommand(CQuorvelWriterView::ID_READABILITY_SETTINGS); },
         {"edit1001", "11"}, "OK", [&] { return stored("ReadHard") == "11"; }},
        {"CTX Settings of a chat", [&] { ViewOf<tw::CAiView>(chat)->OnCommand(tw::CAiView::ID_CTX_SETTINGS); },
         {"contextLength", "8192"}, "OK", [&] { return stored("MaxTokens") == "8192"; }},
        {"Server Settings of a chat", [&] { ViewOf<tw::CAiView>(chat)->OnCommand(tw::CAiView::ID_LLM_SETTINGS); },
         {"lmStudioUrl", "http://127.0.0.1:4322"}, "Set",
         [&] { return stored("LMstudio_API") == "http://127.0.0.1:4322"; }},
        {"Settings of a wordsheet", [&] { ViewOf<CGridView>(sheet)->Grid()->ShowSettings(); },
         {"url", "https://example.org/find?q="}, "OK",
         [] { return tw::Settings::getString(QStringLiteral("Search"), "url") == "https://example.org/find?q="; }},
        {"Lookup Settings of the dictionary editor",
         [] {
             CThesaurusDlg editor;
             editor.crawler().OnLookupSettings();
         },
         {"edit1012", "20"}, "OK", [&] { return stored("LookupMaxFetch") == "20"; }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        // The server dialogs store the server kind chosen: LM Studio.
        const Entered kind{"kind2", ""};
        // Only the two server rows store with a button called "Set", so the caption tells them
        // apart.
        const bool server = d.button == "Set";
        twtest::MessageBoxRecorder boxes;
        // Optional, so that the callback can end the failing reads while the dialog is still open.
        std::optional<twtest::FailingReads> failing;
        failing.emplace(path);
        tw::Settings::setFile(path);   // read afresh: it fails from now on
        const std::string before = twtest::readFile(path);
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        // open() blocks in the dialog's own event loop, so the dialog is worked from this timer.
        // The callback refers to locals declared before the timer, which outlive it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<tw::SettingsDialog*>(QApplication::activeModalWidget());
            if (!dlg || seen)
                return;
            // Set before anything is entered, so that later ticks leave the dialog alone, also
            // those that come while a click is still being handled.
            seen = true;
            if (server)
                enter(*dlg, kind);
            enter(*dlg, d.entered);
            QPushButton* ok = storeButton(*dlg, d.button);
            ASSERT_NE(ok, nullptr);
            // Boxes shown before the click, such as one about the failed read, must not count as
            // the answer to OK.
            const size_t asked = boxes.requests().size();
            ok->click();
            std::vector<tw::ui::MessageBoxRequest> said;
            // Boxes with another parent are left out; exactly one must belong to this dialog.
            for (size_t i = asked; i < boxes.requests().size(); ++i)
                if (boxes.requests()[i].parent == dlg)
                    said.push_back(boxes.requests()[i]);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(said[0].text.contains(QStringLiteral(" not saved.\r\n"))) << said[0].text.toStdString();
            EXPECT_TRUE(said[0].text.contains(QDir::toNativeSeparators(path))) << said[0].text.toStdString();
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_TRUE(holds(*dlg, d.entered));
            EXPECT_EQ(twtest::readFile(path), before);
            // The file reads again: the same OK stores and closes.
            failing.reset();
            // Reading afresh must follow the end of the failing reads, or this read would fail
            // too.
            tw::Settings::setFile(path);
            ok->click();
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
        });
        // Started before the command, which does not return until its dialog has closed.
        poll.start();
        d.open();
        poll.stop();
        // Does nothing if the callback has already ended the failing reads; it matters when no
        // dialog was found.
        failing.reset();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(d.isStored());
    }
    g_nGlobFontSize = fontSize;   // the next windows of this run keep their size
}
