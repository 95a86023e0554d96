// Screenshots of the questions and messages that guard the writer's data in the
// dictionary editor, the assistant dialogs and the thesaurus synthesis: an entry
// a command has changed since it was picked, a Load that fails, the wait for
// the language data, "Load Index" with Stop off, a damaged assistant in the
// manager, the picker and the panel, a failed Delete, and synthesis "Start" over
// an unsaved result. The whole screen is taken while each box is up.
// Usage: data_guard_screens <program folder> <output folder>   (under Xvfb)
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "ScreenDriverSupport.h"
#include "app/AssistantWiring.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "assistants/AssistantDialogs.h"
#include "assistants/Corpus.h"
#include "assistants/LiveCorpus.h"
#include "assistants/SelectAssSimpleDlg.h"
#include "assistants/SelectAssistantDlg.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "language/Dictionary.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "thesaurus/SynthThesaurusDlg.h"

namespace {

QString g_out;

void saveScreen(const QString& name)
{
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(g_out + u'/' + name, "PNG"))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(name));
}

// Takes the screen once the next modal box is up, then answers it.
void shootNextBox(const QString& name, QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    QTimer::singleShot(900, [name, answer] {
        saveScreen(name);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (QAbstractButton* b = box->button(answer))
                b->click();
            else
                box->done(0);
        }
    });
}

void fileAnswers(QStringList paths)
{
    tw::ui::Hooks h = tw::ui::hooks();
    h.fileDialog = [paths](const tw::ui::FileDialogRequest&) mutable {
        return paths.isEmpty() ? QStringList() : QStringList{paths.takeFirst()};
    };
    tw::ui::setHooks(h);
}

QString cutAssistant(const QString& path, const QString& name)
{
    CCorpus c;
    for (int i = 0; i < 300; ++i)
        c.m_CorpusText += "The sea number " + std::to_string(i) + " was calm and grey. ";
    c.SplitSentences();
    c.m_strName = name;
    c.m_strDescription = QStringLiteral("A short test assistant");
    c.SaveFile(path);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.resize(f.size() / 2);
    return path;
}

template <class T> T* child(QWidget& w, int id)
{
    return qobject_cast<T*>(static_cast<CThesaurusDlg&>(w).control(id));
}

void dictionaryEditor(const QString& folder)
{
    CDictionary a;
    a.wordStore.AddEntry("elephant", "trunk, tusk, ivory, grey, large, heavy", 8, 0, 21);
    a.wordStore.AddEntry("cat", "feline", 3, 0, 21);
    a.wordStore.AddEntry("cat", "feline", 3, 0, 21);
    a.wordStore.AddEntry("cat", "kitten, kitty", 3, 0, 21);
    a.description = "cat";
    a.name = "Animals";
    a.Save(folder + "/a.dcc");
    std::string cut = [&] {
        QFile f(folder + "/a.dcc");
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }();
    cut.resize(cut.size() * 3 / 5);
    QFile b(folder + "/b.dcc");
    b.open(QIODevice::WriteOnly);
    b.write(cut.data(), qint64(cut.size()));
    b.close();

    CThesaurusDlg dlg;
    dlg.model().m_MainThesaurusMode = 0;
    dlg.model().m_AddDate = 0;
    dlg.model().chooseDictionaryFile = {};   // the answered file dialog picks the files here
    dlg.resize(1000, 640);
    dlg.move(40, 40);
    dlg.show();
    QTest::qWait(300);
    fileAnswers({folder + "/a.dcc"});
    child<QPushButton>(dlg, dicted::kLoad)->click();
    QTest::qWait(300);

    // A listed entry, then Remove (which takes its words out and the emptied
    // entry with them), then Update.
    CDictionary less;
    less.wordStore.AddEntry("cat", "feline", 3, 0, 21);
    less.Save(folder + "/less.dcc");
    dlg.run([&] { dlg.model().m_SearchText = "cat"; dlg.model().OnSearch(); });
    dlg.run([&] { dlg.model().OnSelectEntry(1); });
    QTest::qWait(300);
    fileAnswers({folder + "/less.dcc"});
    shootNextBox("00-editor-remove-question.png", QMessageBox::Yes);
    dlg.run([&] { dlg.model().OnRemoveDictionary(); });
    QTest::qWait(300);
    shootNextBox("01-editor-entry-changed-since-listed.png");
    dlg.run([&] {
        dlg.model().m_EntryText = "feline, puss";
        dlg.model().OnUpdateEntry();
    });
    QTest::qWait(800);
    dlg.model().m_Modified = 0;

    // A Load of a cut file keeps "a.dcc" and its entries.
    fileAnswers({folder + "/b.dcc"});
    shootNextBox("02-editor-load-of-a-damaged-file.png");
    child<QPushButton>(dlg, dicted::kLoad)->click();
    QTest::qWait(900);
    saveScreen("03-editor-after-the-failed-load.png");

    // "Load Index" of a long text: the progress window without a working Stop.
    QFile book(folder + "/book.txt");
    book.open(QIODevice::WriteOnly);
    for (int i = 0; i < 60000; ++i)
        book.write(QStringLiteral("The traveller%1 walked far, and word%2 came home. ").arg(i % 977).arg(i).toUtf8());
    book.close();
    bool shot = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FetchProgressDlg" && w->isVisible() && !shot) {
                shot = true;
                QTest::qWait(300);
                saveScreen("04-load-index-stop-off.png");
            }
    });
    look.start(50);
    dlg.run([&] { dlg.indexer().LoadIndexFromText(folder + "/book.txt", false); });
    look.stop();
    dlg.model().m_Modified = 0;
    dlg.model().m_Dictionary = nullptr;   // nothing to empty on the way out
    dlg.hide();
}

void synthesis()
{
    CSynthThesaurusDlg dlg;
    CDictionary thesaurus;
    thesaurus.wordStore.AddEntry("sea", "ocean, main, deep", 3, 0, 21);
    thesaurus.wordStore.AddEntry("ocean", "sea, deep", 5, 0, 21);
    dlg.m_Synth.m_pThesaurus = &thesaurus;
    dlg.m_Synth.m_pSecondThesaurus = &thesaurus;
    dlg.move(60, 40);
    dlg.show();
    dlg.m_Synth.AddBookText("The sea was calm. The ocean was deep and the sea was grey.", "Book.txt", false);
    dlg.UpdateData(false);
    dlg.OnStart();
    QTest::qWait(500);
    shootNextBox("05-synthesis-start-over-unsaved.png", QMessageBox::No);
    dlg.m_StartButton->click();
    dlg.m_Synth.m_Unsaved = false;
    dlg.hide();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString shipped;
    if (!screens::takeArguments(argc, argv, "data_guard_screens <program folder> <output folder>", {&shipped, &g_out}))
        return 2;
    QDir().mkpath(g_out);
    tw::ui::installWidgetDefaults();

    screens::World world;
    // The shipped folders are only read; everything written goes to the private Documents.
    CUserDiffData::SetProgramFolderForTesting(shipped);
    const QString dictionaries = world.filePath("Documents/Tamblewick/Dictionaries");
    const QString assistants = world.filePath("Documents/Tamblewick/Assistants");
    QDir().mkpath(dictionaries);
    QDir().mkpath(assistants);

    dictionaryEditor(dictionaries);
    synthesis();

    InstallAssistants();
    InstallLookupPanes();
    CMainFrame frame;
    frame.OnCreate();
    frame.resize(1280, 860);
    frame.move(0, 0);
    frame.show();
    while (frame.IsWorkerBusy())
        QTest::qWait(10);

    // The wait for a load before the editor opens: the progress window, then Stop.
    frame.Worker().StartLoadData([] { QThread::msleep(4000); }, {});
    shell::services().dictionaryEditor = [](QWidget*, bool) { return QStringList(); };
    QTimer::singleShot(1500, [] {
        saveScreen("06-editor-waits-for-the-language-data.png");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FetchProgressDlg" && w->isVisible())
                if (auto* stop = w->findChild<QPushButton*>("stop"))
                    stop->click();
    });
    frame.TriggerCommand(ID_DICTIONARY_EDITOR);
    while (frame.IsWorkerBusy())
        QTest::qWait(10);

    // A cut assistant: refused by Update, named in the picker, the manager's load and the panel.
    cutAssistant(assistants + "/Harbour.ast", "Harbour");
    {
        CSelectAssistantDlg dlg(&frame);
        dlg.move(120, 100);
        dlg.show();
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf("Harbour.ast")));
        dlg.nameEdit()->setText("Harbour renamed");
        QTest::qWait(400);
        shootNextBox("07-manager-update-of-a-damaged-assistant.png");
        dlg.findChild<QPushButton*>("button1054")->click();
        // A removal that fails: the file has become a folder that holds a file.
        const QString stuck = assistants + "/Stuck.ast";
        cutAssistant(stuck, "Stuck");
        dlg.FillList();
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf("Stuck.ast")));
        QFile::remove(stuck);
        QDir().mkpath(stuck);
        QFile(stuck + "/inside").open(QIODevice::WriteOnly);
        shootNextBox("08-manager-confirm-delete.png", QMessageBox::Yes);
        QTimer::singleShot(2000, [] { shootNextBox("09-manager-delete-failed.png"); });
        dlg.findChild<QPushButton*>("button1055")->click();
        QTest::qWait(1500);
    }
    {
        CSelectAssSimpleDlg dlg(LiveAssistantOf(frame.Corpus()), &frame);
        dlg.move(120, 100);
        dlg.show();
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf("Harbour.ast")));
        QTest::qWait(400);
        shootNextBox("10-picker-loads-a-damaged-assistant.png");
        dlg.findChild<QPushButton*>("button1")->click();
    }
    assistants::setModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<CSelectAssistantDlg&>(d);
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf("Harbour.ast")));
        dlg.findChild<QPushButton*>("button1")->click();
        return dlg.result();
    });
    shootNextBox("11-frame-loads-a-damaged-assistant.png");
    frame.TriggerCommand(ID_MANAGE_ASSISTANTS);
    assistants::setModalHook({});
    QTest::qWait(800);
    saveScreen("12-panel-names-the-damage.png");
    return 0;
}
