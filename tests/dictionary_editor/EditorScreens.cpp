// Screenshots of the dictionary editor: the shipped thesaurus with an entry
// graph, and the lexicon. Usage: dictionary_editor_screens <output folder>
// [folder holding en_thesaurus.dic and lexicon.pos].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "controls/WordGraph.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "language/PosLexicon.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "thesaurus/FetchData.h"

namespace {

// Builds the editor dialog in four scenes, one per scope, and photographs it along with the
// windows it opens. The thesaurus and the lexicon are loaded once and lent to the scenes by
// pointer, so they live outside the scopes. Message boxes are answered by a hook that main
// replaces between scenes. Windows that block their caller are handled from code that runs inside
// the wait: the crawler's sleep function or a single-shot timer armed beforehand.
void settle(CThesaurusDlg& dlg, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    (void)dlg;
}

void shoot(CThesaurusDlg& dlg, const QString& file)
{
    dlg.show();
    settle(dlg, 2500);
    dlg.grab().save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString data = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TW_SHIPPED_DICTIONARIES);
    QDir().mkpath(out);
    QTemporaryDir docs;
    CUserDiffData::SetDocumentsRootForTesting(docs.path());
    // The program folder is the parent of the data folder: "/app/dicts" gives "/app". With a slash
    // at its end the path would give "/app/dicts" itself.
    CUserDiffData::SetProgramFolderForTesting(QFileInfo(data).absolutePath());
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDNO); };
    tw::ui::setHooks(h);

    CDictionary thesaurus;
    thesaurus.Load(data + QStringLiteral("/en_thesaurus.dic"));
    CPosLexicon lexicon(false);
    lexicon.Load(data + QStringLiteral("/lexicon.pos"));
    {
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        // One loaded thesaurus plays three parts here: the edited dictionary, the main thesaurus
        // and the user's thesaurus.
        m.m_Dictionary = &thesaurus;
        m.m_FileName = QStringLiteral("en_thesaurus.dic");
        m.m_MainThesaurusMode = 1;
        m.m_Lexicon = &lexicon;
        m.m_MainThesaurus = &thesaurus;
        m.m_UserThesaurus = &thesaurus;
        dlg.show();
        dlg.run([&] {
            m.m_SearchText = QStringLiteral("light");
            m.OnSearch();
            m.OnSelectEntry(0);
        });
        shoot(dlg, out + QStringLiteral("/editor-thesaurus.png"));
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    {
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_OpenFile = m.m_FileName = QStringLiteral("lexicon.pos");
        m.m_MainThesaurusMode = 0;
        m.m_FileLocked = 1;
        m.m_Lexicon = &lexicon;
        dlg.show();
        dlg.run([&] {
            m.m_SearchText = QStringLiteral("walk");
            m.OnSearch();
            m.OnSelectEntry(0);
        });
        shoot(dlg, out + QStringLiteral("/editor-lexicon.png"));
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    {   // a running crawl: the editor with both strips and the crawl's progress window
        CDictionary own;
        own.wordStore.AddEntry("home", "house, dwelling", 4, 0, 21);
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_Dictionary = &own;
        m.m_FileName = QStringLiteral("crawl.dic");
        m.m_MainThesaurusMode = 0;
        m.m_Lexicon = &lexicon;
        m.m_MainThesaurus = &thesaurus;
        // "home" is already in the dictionary; the other three words are new to it and get
        // scripted answers below.
        for (const char* w : {"home", "lantern", "harbour", "meadow"})
            m.m_WordIndex.Add(w, 1);
        m.m_LookupMainTH = 0;
        auto script = std::make_shared<ScriptedFetchSource>();
        for (const char* w : {"lantern", "harbour", "meadow"})
            for (int mode : {1, 2, 3, 4, 6, 7, 8})
                script->Set(mode, w, {{{0, {"lamp", "light"}}, {2, {"illuminate"}}}, {}});
        dicted::DictCrawler& crawler = dlg.crawler();
        crawler.m_Source = script;
        bool shot = false;
        // The crawl's pauses are where this code gets control. Each pause runs the event loop,
        // which keeps the windows alive, and the first one with the index position at 3 or more
        // also takes the pictures and presses Stop.
        crawler.m_Clock.sleep = [&](int ms) {
            QApplication::processEvents(QEventLoop::AllEvents, ms);
            if (shot || m.m_IndexPosition < 3)
                return;
            // Set before settle, because the events run there could lead to another pause, which
            // must then return at once.
            shot = true;
            dlg.writeControls();
            settle(dlg, 1500);
            dlg.grab().save(out + QStringLiteral("/editor-crawl.png"));
            // The crawl makes its own progress window and no pointer to it is at hand, so it is
            // looked up among the visible top-level windows by class name.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &dlg && w->isVisible() && w->inherits("CFetchProgressDlg")) {
                    w->grab().save(out + QStringLiteral("/crawl-progress.png"));
                    for (QPushButton* b : w->findChildren<QPushButton*>())
                        if (b->text().contains(QStringLiteral("Stop")))
                            b->click();
                }
        };
        dlg.show();
        settle(dlg, 500);
        // Armed before the crawl starts, since the window with the Start button appears only once
        // LookupWithIndex is running. The timer fires once: if no such window is visible after 800
        // ms, nothing is pressed.
        QTimer::singleShot(800, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &dlg && w->isVisible())
                    for (QPushButton* b : w->findChildren<QPushButton*>())
                        if (b->text().contains(QStringLiteral("Start")))
                            b->click();
        });
        // From here on questions are answered with OK instead of No; the changed hooks have to be
        // handed over again to take effect.
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDOK); };
        tw::ui::setHooks(h);
        dlg.run([&] { crawler.LookupWithIndex(); });
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    {   // the editor opened on nothing: F5 says what is missing, "Load" offers the
        // user's and the shipped dictionaries, and the save names its folder
        CUserDiffData dictionaries(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"));
        // Gives the user's folder a dictionary of the same name as a shipped one. QFile::copy does
        // not overwrite, but the documents root is a fresh temporary folder.
        QFile::copy(data + QStringLiteral("/traits.dcc"), dictionaries.CreateUserFolder() + QStringLiteral("/traits.dcc"));
        tw::ui::installWidgetDefaults();
        // Empty hooks take the fixed answers away, so questions open as real windows that can be
        // photographed.
        tw::ui::setHooks({});
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_MainThesaurusMode = 0;
        m.m_Lexicon = &lexicon;
        m.m_MainThesaurus = &thesaurus;
        m.m_AddDate = 0;
        dlg.resize(1000, 680);
        dlg.show();
        settle(dlg, 800);
        // Has to be called before the command that opens the modal window, because that command
        // does not return until the window closes; the timer fires inside the window's own event
        // loop. The file name and the follow-up are captured by copy, as this call is long over by
        // then. The follow-up must close the window, or the command stays blocked.
        auto grabModal = [&](const QString& file, const std::function<void(QWidget*)>& then) {
            QTimer::singleShot(1200, [&dlg, file, then] {
                if (QWidget* w = QApplication::activeModalWidget(); w && w != &dlg) {
                    w->grab().save(file);
                    then(w);
                }
            });
        };
        grabModal(out + QStringLiteral("/editor-f5-without-dictionary.png"), [](QWidget* w) {
            if (auto* box = qobject_cast<QDialog*>(w))
                box->done(0);
        });
        dlg.run([&] { dlg.crawler().OnFunctionKey(5); });
        grabModal(out + QStringLiteral("/editor-load-chooser.png"), [](QWidget* w) {
            auto* list = w->findChild<QTreeWidget*>(QStringLiteral("dictionaries"));
            // There is no break, so if several rows are named "traits.dcc" the last one ends up
            // selected. Without a list the loop does not run at all.
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == QStringLiteral("traits.dcc"))
                    list->setCurrentItem(list->topLevelItem(i));
            if (auto* open = w->findChild<QPushButton*>(QStringLiteral("open")))
                open->click();
        });
        // The click returns only after the chooser has been closed by the follow-up above, so the
        // next picture shows the loaded dictionary.
        static_cast<QPushButton*>(dlg.control(dicted::kLoad))->click();
        shoot(dlg, out + QStringLiteral("/editor-after-load.png"));
        dlg.run([&] {
            // Nothing was edited since the load, so the mark is set by hand before saving.
            m.m_Modified = 1;
            m.OnSave();
        });
        shoot(dlg, out + QStringLiteral("/editor-saved-names-its-folder.png"));
        dlg.reject();
    }
    return 0;
}
