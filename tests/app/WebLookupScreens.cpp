// Shows the web look-ups on a real screen against the word service of the
// shipped sources file, stood in for by a loopback server with fixture answers,
// and saves screenshots: Re-Fetch of "light" in the Thesaurus pane (with its
// progress window), the rhymes, the dictionary editor's F6 pass (its progress
// window over the disabled editor) and a short index crawl, the look-up
// settings with the nosearch list, the wordsheet crawl, and every command with
// the service's addresses emptied.
// Usage: web_lookup_screens <program folder> <output folder>   (under Xvfb)
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "ScreenDriverSupport.h"
#include "controls/SmallControls.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "sheets/GridLookupFetcher.h"
#include "sheets/GridMetrics.h"
#include "sheets/GridView.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetHost.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchSettingsDlg.h"
#include "thesaurus/WordServiceFixture.h"

namespace {

QString g_out;

void shoot(QWidget* w, const QString& name)
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    screens::saveWindowShot(w, g_out + u'/' + name);
}

void shootScreen(const QString& name)
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_out + u'/' + name, "PNG");
}

// Message boxes are shown for a picture and answered: the next answers in
// turn, then OK (or No for a question).
std::vector<QString> g_boxNames;
std::vector<int> g_answers;
void answerBoxes()
{
    tw::ui::Hooks h = tw::ui::hooks();
    h.messageBox = [](const tw::ui::MessageBoxRequest& r) {
        QMessageBox box(QMessageBox::Information, r.caption.isEmpty() ? QStringLiteral("Tamblewick") : r.caption,
                        r.text, (r.type & 0xF) == tw::ui::MB_YESNO ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                        r.parent);
        box.show();
        box.move(300, 260);
        QTest::qWait(200);
        if (!g_boxNames.empty()) {
            shootScreen(g_boxNames.front());
            g_boxNames.erase(g_boxNames.begin());
        }
        int answer = (r.type & 0xF) == tw::ui::MB_YESNO ? tw::ui::IDNO : tw::ui::IDOK;
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.erase(g_answers.begin());
        }
        return answer;
    };
    tw::ui::setHooks(h);
}

// Shoots the screen once the progress window is up (during a look-up).
void shootProgressSoon(const QString& name, int ms = 150)
{
    QTimer::singleShot(ms, [name] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->objectName() == QStringLiteral("FetchProgressDlg") ||
                                   QByteArray(w->metaObject()->className()) == "CGridCrawlDialog")) {
                shootScreen(name);
                return;
            }
        std::fprintf(stderr, "no progress window for %s\n", qPrintable(name));
    });
}

std::string sheetBytes(const QStringList& words)
{
    CGridData g;
    g.m_strTitle = QStringLiteral("Light and dark");
    g.SetHeaderText(1, 0, QStringLiteral("Word"));
    for (int i = 0; i < words.size(); ++i)
        g.SetCellText(1, i + 1, words[i]);
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    return ar.take();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString shipped;
    if (!screens::takeArguments(argc, argv, "web_lookup_screens <program folder> <output folder>", {&shipped, &g_out}))
        return 2;
    QDir().mkpath(g_out);
    tw::ui::installWidgetDefaults();
    answerBoxes();

    screens::World world;
    tw::Settings::setInt("Settings", "SynColorView", 0);   // the pane shows its entry as text
    world.useProgramFolder(shipped, {"Dictionaries"});
    GridMetrics::SetMenuFontHeight(QFontInfo(QApplication::font("QMenu")).pixelSize());

    twtest::WordService service;
    const WebSourceConfig full = service.config;
    SetDefaultFetchSource(nullptr);
    // The service answers after a moment, so that the progress windows can be seen.
    for (const auto& [query, body] : {std::pair<const char*, const char*>{"rel_syn", twtest::kLightSynonyms},
                                      {"ml", twtest::kLightMeansLike},
                                      {"rel_ant", twtest::kLightAntonyms},
                                      {"rel_rhy", twtest::kLightRhymes}}) {
        twtest::LoopbackServer::Reply r;
        r.headers = "Content-Type: application/json\r\n";
        r.body = body;
        r.delayBeforeMs = 250;
        service.answer(query, "light", r);
    }

    InstallLookupPanes();
    CMainFrame frame;
    frame.OnCreate();
    frame.resize(1280, 860);
    frame.move(0, 0);
    frame.show();
    screens::waitIdle(frame);

    // 1. Re-Fetch of "light" in the Thesaurus pane, 2. its rhymes.
    ThesaurusPanel* pane = frame.ThesaurusPane()->Panel();
    frame.RequestThesaurusLookup("light", "the light", true);
    screens::waitIdle(frame);
    frame.ThesaurusPane()->UpdateCommandStates();
    shoot(&frame, "1a-pane-before-refetch.png");
    shootProgressSoon("1b-refetch-progress.png", 400);
    pane->RefetchEntry();
    screens::waitIdle(frame);
    QTest::qWait(300);
    shoot(&frame, "1c-pane-after-refetch.png");
    pane->SearchWebForRhymes();
    shoot(&frame, "2-rhymes.png");

    // 3. The dictionary editor: F6 on "light", then a short index crawl.
    CDictionary mine;
    mine.wordStore.AddEntry("night", "dark, evening", 5, 0, 21);
    mine.description = QStringLiteral("night");
    CPosLexicon& lexicon = *const_cast<CPosLexicon*>(FrameLexicon(&frame));
    {
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_Dictionary = &mine;
        m.m_FileName = QStringLiteral("mine.dic");
        m.m_MainThesaurusMode = 0;
        m.m_MainThesaurus = nullptr;
        m.m_Lexicon = &lexicon;
        m.m_FetchPause = 300;
        dlg.indexer().m_SettingsFolder = world.filePath("Settings");
        QDir().mkpath(world.filePath("Settings"));
        dlg.show();
        dlg.move(20, 20);
        dlg.activateWindow();
        if (!QTest::qWaitForWindowActive(&dlg))
            std::fprintf(stderr, "the dialog did not become active\n");
        auto* search = qobject_cast<QLineEdit*>(dlg.control(dicted::kSearchEdit));
        search->setText(QStringLiteral("light"));
        search->setFocus();
        shootProgressSoon("3a-editor-f6-progress.png");
        QTest::keyClick(search, Qt::Key_F6, Qt::ShiftModifier);
        QTest::qWait(300);
        shoot(&dlg, "3b-editor-after-f6.png");

        m.m_WordIndex.Add("light", 3);
        m.m_WordIndex.Add("dark", 1);
        m.m_IndexPosition = 0;
        mine.wordStore.RemoveAll();
        mine.wordStore.AddEntry("night", "dark, evening", 5, 0, 21);
        // Start the crawl from its progress window, and look at it while it works.
        QTimer::singleShot(400, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* start = w->findChild<QPushButton*>(QStringLiteral("start1143")); start && start->isVisible()) {
                    shootScreen("4a-crawl-asks-to-start.png");
                    start->click();
                }
        });
        QTimer::singleShot(1300, [] { shootScreen("4b-crawl-running.png"); });
        dlg.run([&] { dlg.crawler().LookupWithIndex(); });
        dlg.run([&] {
            m.m_SearchText = QStringLiteral("light");
            m.OnSearch();
        });
        QTest::qWait(300);
        shoot(&dlg, "4c-editor-after-crawl.png");

        // 5. The look-up settings offer to forget the words no web site knew ("dark").
        QTimer::singleShot(300, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<CFetchSettingsDlg*>(w); d && d->isVisible()) {
                    shoot(d, "5-lookup-settings.png");
                    d->reject();
                }
        });
        dlg.lookupStrip()->m_nLastPressed = 9;   // "Settings"
        dlg.OnLookupMenu();

        // 8. With the addresses emptied: F6 and the crawl say so and change nothing.
        service.emptyAddresses();
        g_boxNames = {"8a-no-source-f6.png", "8b-no-source-crawl.png"};
        dlg.activateWindow();
        if (!QTest::qWaitForWindowActive(&dlg))
            std::fprintf(stderr, "the dialog did not become active\n");
        search->setText(QStringLiteral("light"));
        search->setFocus();
        QTest::keyClick(search, Qt::Key_F6);
        m.m_IndexPosition = 0;
        dlg.run([&] { dlg.crawler().LookupWithIndex(); });
        m.m_Modified = 0;
        dlg.reject();
    }

    // 6. The wordsheet's crawl.
    {
        service.config = full;   // the server's slow answers still stand
        SetActiveWebSources(full);
        SheetHost& host = sheetHost();
        host.lexiconTopTag = [&frame](const std::string& w) { return frame.Lexicon().GetFirstTopTag(w); };
        host.webFetcher = [&frame]() -> std::unique_ptr<GridWebFetcher> {
            return std::make_unique<GridLookupFetcher>(FrameLexicon(&frame));
        };
        const QString path = world.filePath("Sheets/light.xbl");
        QDir().mkpath(world.filePath("Sheets"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const std::string bytes = sheetBytes({QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("zqxv")});
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
        view->resize(1100, 520);
        view->move(30, 30);
        view->show();
        CGridData& g = view->Sheet();
        g.m_bSelection = 1;
        g.m_rcSelection = {1, 1, 1, 3};
        view->Grid()->update();
        QTest::qWait(200);
        shootProgressSoon("6a-wordsheet-crawl-progress.png", 500);
        view->RunCommand(32989);
        for (int i = 0; i < 1000 && view->Grid()->CrawlRunning(); ++i)
            QTest::qWait(10);
        QTest::qWait(300);
        shoot(view.get(), "6b-wordsheet-after-crawl.png");

        // 9. With the addresses emptied.
        service.emptyAddresses();
        g_boxNames = {"9-no-source-wordsheet.png"};
        view->RunCommand(32989);
        view->Sheet().SetModified(false);
    }

    // 7. The pane with the addresses emptied: Re-Fetch disabled, and saying so.
    service.emptyAddresses();
    frame.ThesaurusPane()->UpdateCommandStates();
    shoot(&frame, "7a-no-source-pane.png");
    g_boxNames = {"7b-no-source-refetch.png", "7c-no-source-rhymes.png"};
    pane->RefetchEntry();
    pane->SearchWebForRhymes();
    return 0;
}
