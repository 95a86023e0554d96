// Takes the screenshots of the editor's top bar and dialogs: a text and a
// note in the manuscript view, the keyword highlighting dialog with its
// "Customize" dialog, the export dialog with lines broken at column 60 and
// in plain text, the refusal of a smart tag that names a launcher, two
// paragraphs typed into a manuscript and one Undo, the question of a dialog
// closed after typing, and the style-assistant builder's close question.
// Usage: editor_screens <program folder> <output folder>   (under xvfb-run)
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "assistants/AssistantWnd.h"
#include "assistants/CorpusMatchList.h"
#include "assistants/CreateCorpus.h"
#include "core/UserDiffData.h"
#include "editor/CExportDlg.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/CSettingsKWCustDlg.h"
#include "editor/CSettingsKWdlg.h"
#include "editor/CTextEditroTopBar.h"
#include "items/TraitsItemList.h"
#include "navigation/ProjectHost.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

// Filled once in main from the second argument, before the first picture is taken. It needs no
// trailing slash, since shoot puts one between folder and name.
QString g_out;

// Has the widget paint itself into a pixmap, so nothing is read from the screen and overlapping
// windows do not show. A failed save is only printed to stderr: the run goes on to the next
// picture.
void shoot(QWidget* w, const char* name)
{
    // Runs the event loop for 300 ms, so that pending show, layout and paint events are handled
    // before the grab. Timers that fall due in this time fire too.
    QTest::qWait(300);
    const QString path = g_out + u'/' + QString::fromLatin1(name);
    if (!w->grab().save(path, "PNG"))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
}

// Holds a borrowed pointer, null until main sets it. The project must outlive the time this host
// is registered.
class Host : public ProjectHost {
public:
    ProjectModel* Project() override { return project; }
    ProjectModel* project = nullptr;
};

// Shoots the message box a call brings up, then closes it (its close box:
// "Keep editing" or "No").
void shootQuestion(const char* name)
{
    // Must be called before the action that opens the box: a modal box holds up its caller, and
    // this timer then fires inside the box's own event loop. The lambda keeps only the pointer in
    // name, so pass a string literal. With no modal widget open after 500 ms, nothing is shot or
    // closed.
    QTimer::singleShot(500, [name] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shoot(box, name);
            box->close();
        }
    });
}

void addTag(TraitsItemList& tags, const char* text, uint32_t colour, int action, int linkId = 0)
{
    // The action is not among AddItem's arguments, so it is set afterwards on the last item. This
    // relies on the new tag standing at the back of the list.
    tags.AddItem(QString::fromLatin1(text), colour, 2, linkId, 0);
    tags.items.back().extra1 = action;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_screens <program folder> <output folder>\n");
        return 2;
    }
    QApplication app(argc, argv);
    tw::ui::installWidgetDefaults();
    // Settings, documents and the project all get paths below this folder, which is deleted with
    // everything in it when main returns.
    QTemporaryDir home;
    tw::Settings::setFile(home.filePath(QStringLiteral("Writer.conf")));
    CUserDiffData::SetDocumentsRootForTesting(home.filePath(QStringLiteral("Documents")));
    CUserDiffData::SetProgramFolderForTesting(QString::fromLocal8Bit(argv[1]));
    g_out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);

    ProjectModel project;
    project.m_Location = home.path();
    project.m_FileName = QStringLiteral("Saga.korrin");
    project.m_Folder = home.filePath(QStringLiteral("Saga"));
    project.m_Author = QStringLiteral("Mara Quill");
    project.m_BookTitle = QStringLiteral("The Harbour Lights");
    ProjectItem* texts = project.m_Items.AddFolder(QStringLiteral("Manuscript"), 1, QStringLiteral("Texts"), 2, 1);
    // The later item "The Storm" is added with this document where the others pass a folder, so
    // the tree gets a document below a document.
    ProjectItem* first = project.m_Items.AddDocument(texts, QStringLiteral("Arrival at the Harbour"), 2,
                                                     QStringLiteral("Texts"), QStringLiteral("Text00001.txt"), 2);
    project.m_Items.AddDocument(first, QStringLiteral("The Storm"), 2, QStringLiteral("Texts"),
                                QStringLiteral("Text00002.txt"), 2);
    ProjectItem* notes = project.m_Items.AddFolder(QStringLiteral("Notes"), 1, QStringLiteral("Notes"), 7, 1);
    project.m_Items.AddDocument(notes, QStringLiteral("Ideas for chapter three"), 2, QStringLiteral("Notes"),
                                QStringLiteral("Note00001.txt"), 7);
    project.m_Items.AddFolder(QStringLiteral("Research"), 1, QStringLiteral("Research"), 14, 1);
    // Names the item by the same folder and file name that "Arrival at the Harbour" was added
    // with; the two places must agree.
    project.m_Items.SetItemMarkers(QStringLiteral("Texts"), QStringLiteral("Text00001.txt"), 3, 2);
    Host host;
    host.project = &project;
    // Registers the address of a local object, so it is taken back at the end of main, before host
    // and project are destroyed.
    setProjectHost(&host);

    // Opening a QFile for writing does not create missing folders, so both must exist before the
    // loop below.
    QDir().mkpath(project.m_Folder + QStringLiteral("/Texts"));
    QDir().mkpath(project.m_Folder + QStringLiteral("/Notes"));
    const QString text = project.m_Folder + QStringLiteral("/Texts/Text00001.txt");
    const QString note = project.m_Folder + QStringLiteral("/Notes/Note00001.txt");
    for (const QString& p : {text, note}) {
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("The lights of the harbour came on one by one as the boat turned into the bay.\n");
    }

    // The kinds 2 and 7 are the numbers the text and the note were added to the project with.
    for (const auto& [path, kind, name] : {std::tuple{text, 2, "topbar-text.png"}, std::tuple{note, 7, "topbar-note.png"}}) {
        CQuorvelWriterView view(kind);
        view.OpenDocument(path);
        // A reference into the open document, so the tags added here belong to it. Their order
        // matters: "Captain Rowe" is 0, "Harbour map" 1 and "Search" 2, and the launcher part
        // below picks its tag by index.
        TraitsItemList& tags = view.GetDocument()->m_Tags;
        addTag(tags, "Captain Rowe", 0xC5D4F2, 0, 5);
        addTag(tags, "Harbour map", 0xA1CEBE, 3);
        addTag(tags, "Search", 0xE5E0D8, 2);
        view.TopBar()->SetTagList(&tags);
        view.resize(900, 220);
        view.show();
        shoot(&view, name);
        if (kind == 7) {
            // A smart tag that names a launcher: refused by name, nothing runs.
            const QString launcher = home.filePath(QStringLiteral("Harbour map.desktop"));
            QFile f(launcher);
            f.open(QIODevice::WriteOnly);
            f.write("[Desktop Entry]\nType=Application\nExec=sh\n");
            // Closed at once so that the content is on disk before the tag is activated.
            f.close();
            tags.items[1].note = launcher;
            // Started before ActivateSmartTag for the same reason as in shootQuestion: the box
            // would hold up any code placed after the call.
            QTimer::singleShot(400, [] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    shoot(box, "smart-tag-refused.png");
                    box->close();
                }
            });
            view.TopBar()->ActivateSmartTag(1, 0);
        }
    }

    {
        // Two paragraphs typed in one go, then one Undo: the last word goes.
        QFile(text).open(QIODevice::WriteOnly);
        CQuorvelWriterView view(2);
        view.OpenDocument(text);
        view.resize(900, 260);
        view.show();
        view.GetCtrl()->setFocus();
        QTest::qWait(200);
        const char* paragraphs[] = {"The lights of the harbour came on one by one.",
                                    "She waited by the wall until the boats were home."};
        for (const char* p : paragraphs) {
            QTest::keyClicks(view.GetCtrl(), QString::fromLatin1(p));
            QTest::keyClick(view.GetCtrl(), Qt::Key_Return);
        }
        shoot(&view, "typing-two-paragraphs.png");
        QTest::keyClick(view.GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(view.GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        shoot(&view, "typing-two-undos.png");
        // Typing has marked the document as modified. With the flag cleared it counts as unchanged
        // when the view is destroyed at the end of this block.
        view.GetDocument()->SetModifiedFlag(false);
    }

    UserKeywordList& keywords = project.m_Keywords;
    keywords.SetCategoryWords(0, QStringLiteral("alot, definately, seperate"));
    keywords.SetCategoryWords(1, QStringLiteral("just, really, very"));
    keywords.SetCategoryWords(2, QStringLiteral("Rowe, Mara"));
    // Category 5 gets its words on separate lines, the ones above get theirs separated by commas.
    keywords.SetCategoryWords(5, QStringLiteral("harbour\r\nlighthouse"));
    {
        CSettingsKWdlg dlg;
        dlg.m_KeywordList = &keywords;
        dlg.show();
        shoot(&dlg, "keywords.png");
        // Has dlg as its parent but lives on the stack. Being declared later, it is destroyed
        // first and leaves the parent's child list, so it is not deleted twice.
        CSettingsKWCustDlg cust(&dlg);
        cust.m_strLabel = QStringLiteral("Green");
        cust.m_strDescription = QStringLiteral("Words will be highlited in green");
        // Set before Run, since reject is what ends the dialog. With cust as the context object,
        // the timer is dropped should cust be destroyed first.
        QTimer::singleShot(400, &cust, [&] {
            shoot(&cust, "customize.png");
            cust.reject();
        });
        cust.Run();
        // Words typed, then Cancel: the question.
        dlg.WordField(0)->setPlainText(QStringLiteral("alot, definately, seperate, irregardless"));
        shootQuestion("keywords-cancel-question.png");
        dlg.reject();
    }

    // The two options are set as opposites: the first pass has plainText 0 and breakLines 1, the
    // second 1 and 0. They are written to the project before the dialog gets them.
    for (bool plain : {false, true}) {
        project.m_Export.plainText = plain ? 1 : 0;
        project.m_Export.breakLines = plain ? 0 : 1;
        project.m_Export.author = project.m_Author;
        project.m_Export.title = project.m_BookTitle;
        CExportDlg dlg;
        dlg.m_pProject = &project;
        dlg.m_Options = project.m_Export;
        dlg.m_pFolderNames = &project.m_Export.folders;
        dlg.show();
        shoot(&dlg, plain ? "export-plain.png" : "export-column60.png");
    }
    {
        // The builder with a parsed book, closed with its close box: the question.
        const QString book = home.filePath(QStringLiteral("Tide by Ann Lee.txt"));
        QFile f(book);
        f.open(QIODevice::WriteOnly);
        f.write("The tide came in. She waited by the harbour wall. The boats were late that night.\n");
        f.close();
        // Starts from the current hooks and replaces just the file dialog, so the others stay as
        // they were. The lambda holds its own copy of the path because the hook stays installed
        // after this block ends.
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [book](const tw::ui::FileDialogRequest&) { return QStringList{book}; };
        tw::ui::setHooks(h);
        CCreateCorpus builder;
        builder.show();
        // The load button's request for a file is answered by the hook with the book's path, so no
        // file dialog waits for a user. The hook must be set before this click.
        builder.loadButton()->click();
        shoot(&builder, "builder-loaded.png");
        shootQuestion("builder-close-question.png");
        builder.close();
        shoot(&builder, "builder-kept-open.png");
        // Hidden and not closed, as another close would bring up the question again with no timer
        // left to answer it.
        builder.hide();
    }
    {
        // The assistant's sample quote in a low pane and in a tall one: whole lines.
        for (const auto& [height, name] : {std::pair{90, "quote-low-pane.png"}, std::pair{200, "quote-tall-pane.png"}}) {
            // An empty list marked as ready stands for a finished search without matches. It is
            // declared before board, which keeps a pointer to it, and so outlives it.
            CCorpusMatchList nothingMatched;
            nothingMatched.m_ready = true;
            CAssistantWnd board;
            board.m_MatchList = &nothingMatched;
            // Begins with a space and ends without a full stop, like a passage cut out of running
            // text.
            board.m_PreviewText = QStringLiteral(" The tide came in. She waited by the harbour wall until the boats "
                                                 "were home. It rained all night over the bay");
            board.m_AssistantName = QStringLiteral("Ann Lee");
            // The width is 520 in both passes, so the height of 90 or 200 alone accounts for how
            // many lines fit.
            board.resize(520, height);
            board.show();
            shoot(&board, name);
        }
    }
    setProjectHost(nullptr);
    return 0;
}
