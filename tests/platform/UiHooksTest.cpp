// The file dialogs behind tw::ui: where they start when the caller has no
// folder, and how a save dialog completes a name typed without its extension
// so that the question before a file is replaced is about the real file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "platform/DesktopOpener.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using namespace tw::ui;

namespace {

// Answers every file dialog with one name and records what was asked.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString answer)
    {
        Hooks h = hooks();
        m_old = h;
        h.fileDialog = [this, answer](const FileDialogRequest& r) {
            requests.push_back(r);
            return answer.isEmpty() ? QStringList() : QStringList{answer};
        };
        setHooks(h);
    }
    ~FileDialogAnswer() { setHooks(m_old); }
    std::vector<FileDialogRequest> requests;

private:
    Hooks m_old;
};

} // namespace

// Without a folder of the caller's (none remembered yet, a bare proposed name,
// a remembered folder that is gone) a dialog starts in the user's Documents
// or Pictures folder, never in the process's working folder.
TEST(FileDialogs, StartWhereADesktopProgramWould)
{
    twtest::TempDir dir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_TRUE(QDir(documents).exists());
    ASSERT_TRUE(QDir(pictures).exists());
    ASSERT_NE(documents, pictures);
    EXPECT_EQ(defaultStartFolder(StartIn::Documents), documents);
    EXPECT_EQ(defaultStartFolder(StartIn::Pictures), pictures);

    const struct {
        const char* what;
        QString given;
        StartIn start;
        QString offered;
    } cases[] = {
        {"nothing remembered", QString(), StartIn::Documents, documents},
        {"nothing remembered, a picture", QString(), StartIn::Pictures, pictures},
        {"a bare name", QStringLiteral("Act One.txt"), StartIn::Documents, documents + "/Act One.txt"},
        {"a bare picture name", QStringLiteral("Board.png"), StartIn::Pictures, pictures + "/Board.png"},
        {"a relative folder", QStringLiteral("Books/Drafts"), StartIn::Documents, documents + "/Books/Drafts"},
        {"a remembered folder", dir.path(), StartIn::Pictures, dir.path()},
        {"a name in a remembered folder", dir.file("Act.txt"), StartIn::Documents, dir.file("Act.txt")},
        {"a remembered folder that is gone", dir.file("gone/deeper"), StartIn::Documents, documents + "/deeper"},
        {"a name in a folder that is gone", dir.file("gone/Act.txt"), StartIn::Pictures, pictures + "/Act.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileDialogAnswer answer{QString()};
        getOpenFileName(nullptr, "Open", c.given, QString(), c.start);
        getOpenFileNames(nullptr, "Open many", c.given, QString(), c.start);
        getSaveFileName(nullptr, "Save", c.given, QString(), QString(), Suffix::WhenNone, c.start);
        ASSERT_EQ(answer.requests.size(), 3u);
        for (const FileDialogRequest& r : answer.requests)
            EXPECT_EQ(r.directory, c.offered) << r.caption.toStdString();
    }
    FileDialogAnswer answer{QString()};
    getExistingDirectory(nullptr, "Folder", QString());
    ASSERT_EQ(answer.requests.size(), 1u);
    EXPECT_EQ(answer.requests[0].directory, documents);
}

// The save dialog is given the default suffix. A name that still comes back
// without it is completed here, and a file of the completed name is not
// replaced unasked: No answers as a cancelled dialog.
TEST(FileDialogs, ASaveCompletesTheNameAndAsksAboutTheRealFile)
{
    twtest::TempDir dir;
    dir.write("Chapter 2.txt", "the second chapter");
    const struct {
        const char* typed;
        const char* suffix;
        Suffix rule;
        int answer;            // to the question; 0 when none may come
        const char* chosen;    // "" when cancelled
    } cases[] = {
        {"Chapter 3", "txt", Suffix::WhenNone, 0, "Chapter 3.txt"},
        {"Chapter 2", "txt", Suffix::WhenNone, IDNO, ""},
        {"Chapter 2", "txt", Suffix::WhenNone, IDYES, "Chapter 2.txt"},
        {"Chapter 2.", "txt", Suffix::WhenNone, IDNO, ""},
        {"Chapter 2.txt", "txt", Suffix::WhenNone, 0, "Chapter 2.txt"},   // the dialog itself asked
        {"Chapter 2.rtf", "txt", Suffix::WhenNone, 0, "Chapter 2.rtf"},   // another type, as typed
        {"Mr. Smith", "ast", Suffix::Always, 0, "Mr. Smith.ast"},
        {"Book.AST", "ast", Suffix::Always, 0, "Book.AST"},
        {"Chapter 2", "", Suffix::WhenNone, 0, "Chapter 2"},             // no suffix: as typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.suffix);
        FileDialogAnswer answer(dir.file(QString::fromLatin1(c.typed)));
        twtest::MessageBoxRecorder boxes(c.answer ? std::vector<int>{c.answer} : std::vector<int>{});
        const QString chosen = getSaveFileName(nullptr, "Export Text file", dir.path(), "Text File (*.txt)",
                                               QString::fromLatin1(c.suffix), c.rule);
        EXPECT_EQ(chosen, *c.chosen ? dir.file(QString::fromLatin1(c.chosen)) : QString());
        ASSERT_EQ(answer.requests.size(), 1u);
        EXPECT_EQ(answer.requests[0].defaultSuffix, QString::fromLatin1(c.suffix));
        ASSERT_EQ(boxes.requests().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_TRUE(boxes.lastText().startsWith(dir.file("Chapter 2.txt") + " already exists"))
                << boxes.lastText().toStdString();
        }
    }
    EXPECT_EQ(twtest::readFile(dir.file("Chapter 2.txt")), "the second chapter");
}

// The real dialog completes the typed name itself, so its own question before
// replacing a file names "Chapter 2.txt", not the bare "Chapter 2" that does
// not exist (and would have been replaced unasked once ".txt" was added).
TEST(FileDialogs, TheRealSaveDialogAsksAboutTheCompletedName)
{
    twtest::TempDir dir;
    dir.write("Chapter 2.txt", "the second chapter");
    const Hooks old = setHooks(Hooks{});   // the Qt dialogs
    QString suffix, question;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog came up";
            return;
        }
        suffix = dialog->defaultSuffix();
        dialog->selectFile("Chapter 2");
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            question = box->text();
            box->button(QMessageBox::No)->click();
        });
        // Save pressed: it asks before it replaces, and No keeps the dialog open.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        stillOpen = dialog->isVisible();
        dialog->reject();
    });
    const QString chosen = getSaveFileName(nullptr, "Export Text file", dir.file("Chapter 1"),
                                           "Text File (*.txt)", "txt");
    setHooks(old);
    EXPECT_EQ(suffix, "txt");
    EXPECT_TRUE(question.startsWith("Chapter 2.txt already exists")) << question.toStdString();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(twtest::readFile(dir.file("Chapter 2.txt")), "the second chapter");
}

// A dialog larger than its screen (a large scale factor, a small screen) is
// made to fit the screen's free area as it is shown; one that fits is left as
// it is.
// Whatever is handed to the desktop and refused there, the writer is told
// why and where: the address, or the place of the file or folder.
TEST(Desktop, ARefusedHandOverSaysWhyAndWhere)
{
    twtest::TempDir dir;
    const QString folder = dir.file("Dictionaries");
    QDir().mkpath(folder);
    const QString file = dir.write("unknown words.txt", "x");
    const QString bare = dir.write("README", "x");
    const struct {
        QString target;
        const char* why;
        QString where;
    } cases[] = {
        {"https://example.org/storm", "no program on this desktop opens web addresses", "https://example.org/storm"},
        {"mailto:ada@example.org", "no program on this desktop writes e-mail", "ada@example.org"},
        {folder, "no program on this desktop opens folders", QDir::toNativeSeparators(folder)},
        {file, "no program on this desktop opens \".txt\" files", QDir::toNativeSeparators(file)},
        {bare, "no program on this desktop opens it", QDir::toNativeSeparators(bare)},
        {dir.file("gone.txt"), "there is no file or folder there any more", QDir::toNativeSeparators(dir.file("gone.txt"))},
        {"notes/plan.txt", "neither a web address nor a file or folder", "notes/plan.txt"},
    };
    QWidget parent;
    for (const auto& c : cases) {
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(c.target.toStdString() + (refused ? ", refused" : ", opened"));
            QStringList handed;
            tw::ui::Hooks old = tw::ui::hooks();
            tw::ui::Hooks hooks = old;
            hooks.openExternal = [&](const QString& t) { handed << t; return !refused; };
            tw::ui::setHooks(hooks);
            std::vector<tw::ui::MessageBoxRequest> requests;
            bool opened = false;
            {
                twtest::MessageBoxRecorder recorder;
                opened = tw::ui::openExternal(&parent, c.target);
                requests = recorder.requests();
            }
            // The hook that records what was handed goes with this case, once
            // the recorder has put back the hooks it found.
            tw::ui::setHooks(old);
            EXPECT_EQ(handed, QStringList{c.target});
            EXPECT_EQ(opened, !refused);
            if (!refused) {
                EXPECT_TRUE(requests.empty());
                continue;
            }
            ASSERT_EQ(requests.size(), 1u);
            const QString text = requests.front().text;
            EXPECT_EQ(requests.front().parent, &parent);
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.why))) << text.toStdString();
            EXPECT_TRUE(text.contains(c.where)) << text.toStdString();
        }
    }
}

// An opener that starts and then answers that it could not open what it was
// handed (xdg-open ending with 3, "no method available") is not taken for a
// success: the writer is told why and where, as when there is no opener at all.
// An opener that succeeds says nothing.
TEST(Desktop, AnOpenerThatAnswersItCouldNotOpenSaysWhyAndWhere)
{
    twtest::ensureApp();
    twtest::TempDir dir;
    const QString folder = dir.file("Dictionaries");
    QDir().mkpath(folder);
    const QString file = dir.write("unknown words.txt", "x");
    const struct {
        QString target;
        int status;
        const char* why;   // nullptr: nothing said
        QString where;
        QString handed;
    } cases[] = {
        {folder, 3, "found no program for it (it answered 3: no method available)", QDir::toNativeSeparators(folder),
         QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)},
        {"https://example.org/storm", 3, "found no program for it", "https://example.org/storm",
         "https://example.org/storm"},
        {file, 4, "started for it failed", QDir::toNativeSeparators(file),
         QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)},
        {folder, 0, nullptr, QString(), QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + ", " + std::to_string(c.status));
        twtest::FakeDesktopOpener opener(dir, c.status);
        twtest::MessageBoxRecorder boxes;
        QWidget parent;
        EXPECT_TRUE(tw::ui::openExternal(&parent, c.target));
        EXPECT_TRUE(boxes.requests().empty());   // the answer comes later
        twtest::waitFor([] { return tw::openersRunning() == 0; });
        EXPECT_EQ(twtest::readFile(opener.handed), (c.handed + u'\n').toStdString());
        if (!c.why) {
            EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
            continue;
        }
        ASSERT_EQ(boxes.requests().size(), 1u);
        // An answer to the writer's command: the message takes the keyboard,
        // so that the Return closing it reaches no window below.
        EXPECT_FALSE(boxes.requests().front().background);
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(c.why))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(c.where)) << boxes.lastText().toStdString();
    }
}

TEST(DialogsOnScreen, ADialogLargerThanItsScreenIsMadeToFit)
{
    twtest::ensureApp();
    tw::ui::keepDialogsOnScreen();
    QDialog probe;
    ASSERT_NE(probe.screen(), nullptr);
    const QRect free = probe.screen()->availableGeometry();
    {
        QDialog big;
        big.resize(free.width() + 400, free.height() + 300);
        big.show();
        EXPECT_LE(big.width(), free.width());
        EXPECT_LE(big.height(), free.height());
        EXPECT_TRUE(free.contains(big.geometry().topLeft())) << big.x() << "," << big.y();
        EXPECT_TRUE(free.contains(big.geometry().bottomRight())) << big.width() << "x" << big.height();
    }
    {
        QDialog small;
        small.resize(300, 200);
        small.show();
        EXPECT_EQ(small.size(), QSize(300, 200));
    }
}

// A question closed, and its dialog right after it, before the window manager
// gave the dialog the keyboard back: no window is active. The window the
// dialog was opened over takes the keyboard, so that the next keys go there.
TEST(DialogsOnScreen, TheWindowBelowTakesTheKeyboardWhenAClosingDialogLeavesNoneActive)
{
    twtest::ensureApp();
    tw::ui::giveTheKeyboardBackAsDialogsClose();
    QWidget window;
    window.show();
    window.activateWindow();
    twtest::waitFor([&] { return QApplication::activeWindow() == &window; });
    for (const bool noneActive : {false, true}) {
        SCOPED_TRACE(noneActive ? "none active as it closes" : "the dialog active as it closes");
        QDialog dialog(&window);
        dialog.show();
        dialog.activateWindow();
        twtest::waitFor([&] { return QApplication::activeWindow() == &dialog; });
        ASSERT_EQ(QApplication::activeWindow(), &dialog);
        if (noneActive)
            QApplication::setActiveWindow(nullptr);
        dialog.hide();
        twtest::waitFor([&] { return QApplication::activeWindow() == &window; });
        EXPECT_EQ(QApplication::activeWindow(), &window);
    }
}

// A report of something that failed in the background (a write after a key)
// is shown beside the work: no modal loop, and the keys typed meanwhile still
// reach the box the writer types in, not the report's button.
TEST(DialogsOnScreen, ABackgroundReportLeavesTheKeyboardWhereTheWriterTypes)
{
    twtest::ensureApp();
    const Hooks old = setHooks(Hooks{});   // the Qt dialogs
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    bool modal = false;
    // The check runs only if the report starts a modal loop; otherwise it is
    // dropped with the window, so it never reaches the next test's dialogs.
    QTimer::singleShot(0, &window, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            modal = true;
            box->close();
        }
    });
    notice(&window, QStringLiteral("The project file could not be saved."));
    EXPECT_FALSE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    auto* report = window.findChild<QMessageBox*>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->text(), QStringLiteral("The project file could not be saved."));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    for (const QChar c : QStringLiteral("and ")) {
        QKeyEvent key(QEvent::KeyPress, c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &key);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("and "));
    EXPECT_TRUE(report->isVisible());
    report->close();
    setHooks(old);
}

// A report without a window of its own (a file a worker could not read) goes
// with the program's window on the screen, so that it stays above it, and
// with the dialog a writer is answering when there is one; it never stands
// alone where the main window would cover it.
TEST(DialogsOnScreen, ABackgroundReportWithoutAParentGoesWithTheProgramsWindow)
{
    twtest::ensureApp();
    const Hooks old = setHooks(Hooks{});   // the Qt dialogs
    QWidget window;
    window.show();
    notice(nullptr, QStringLiteral("The file could not be read whole."));
    auto* report = window.findChild<QMessageBox*>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    report->close();

    // Said while a dialog is open: above the dialog, and still there once
    // the dialog has closed and gone.
    auto* dialog = new QDialog(&window);
    dialog->show();
    notice(dialog, QStringLiteral("The palette could not be read whole."));
    QPointer<QMessageBox> above = dialog->findChild<QMessageBox*>();
    ASSERT_FALSE(above.isNull());
    dialog->done(QDialog::Rejected);
    delete dialog;
    ASSERT_FALSE(above.isNull());
    EXPECT_EQ(above->parentWidget(), &window);
    EXPECT_TRUE(above->isVisible());
    above->close();
    setHooks(old);
}
