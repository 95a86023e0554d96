// The "Text Export" dialog: the folder clouds, the options and their checks,
// the preview, and the whole export run from a project on disk.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "editor/CExportDlg.h"
#include "editor/CTextPreviewDispWnd.h"
#include "editor/EditorTestSupport.h"
#include "editor/ExportTestSupport.h"
#include "editor/ManuscriptExport.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UnreadFiles.h"
#include "support/FailingReads.h"

namespace {

using edtest::ExportProject;

// Derives from RecordingHost, whose base installs the object as project host, so the dialog's
// title button ends up in EditProjectTitle here. The override reads project without a check, which
// means a test must set that pointer before the button is clicked.
class TitleHost : public edtest::RecordingHost {
public:
    // Like the main frame: both arguments get the project's values, also when cancelled.
    bool EditProjectTitle(QString& author, QString& title) override
    {
        // Counted before anything else happens, so a count of zero shows that the dialog stopped
        // before it asked the host at all.
        ++titleRuns;
        author = project->m_Author;
        title = project->m_BookTitle;
        return false;
    }
    int titleRuns = 0;
};

// The dialogs made by dialog() keep pointers to book.project and to folders, so both live in the
// fixture and outlast any dialog a test holds. There is just one folders list: each new dialog()
// call overwrites it, also for a dialog of the same test that is still open.
class ExportDialog : public ::testing::Test {
protected:
    // Builds four folders whose kinds (2, 7, 6 and 14) decide how the dialog treats them. The
    // order of the calls matters: the document goes in straight after its folder, and later tests
    // fetch it as item 1 of the project. The id of "Cast" is not kept, because that folder is
    // expected in neither list.
    ExportDialog()
    {
        twtest::ensureApp();
        manuscript = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
        book.document(QStringLiteral("One"), "First.");
        ideas = book.folder(QStringLiteral("Ideas"), 7, QStringLiteral("Notes"));
        book.folder(QStringLiteral("Cast"), 6, QStringLiteral("Characters"));
        research = book.folder(QStringLiteral("Research"), 14, QStringLiteral("Research"));
        host.project = &book.project;
    }

    // Does by hand what a caller of the dialog has to do: hand over project, options and folder
    // names, and only then call OnInitDialog, which fills the lists from them. The options are
    // copied, whereas the names are passed by pointer, so accept() writes the chosen folders back
    // into the fixture's list. Without names the dialog falls back to its own choice.
    std::unique_ptr<CExportDlg> dialog(QStringList names = {})
    {
        folders = std::move(names);
        auto dlg = std::make_unique<CExportDlg>();
        dlg->m_pProject = &book.project;
        dlg->m_Options = book.project.m_Export;
        dlg->m_pFolderNames = &folders;
        dlg->OnInitDialog();
        return dlg;
    }
    // Reduces a list to its titles in list order, so that one comparison checks both which folders
    // are there and how they are ordered.
    static QStringList texts(const TraitsItemList& list)
    {
        QStringList out;
        list.AppendTextsTo(out);
        return out;
    }
    // Finds a control by its object name, which ties these tests to the names the dialog gives its
    // controls. An unknown name or a wrong widget type is recorded as a failure with the name in
    // it, and null is returned.
    template <class W>
    static W* child(CExportDlg& dlg, const char* name)
    {
        W* w = dlg.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    ExportProject book;
    TitleHost host;
    int manuscript = 0, ideas = 0, research = 0;
    QStringList folders;
};

// With no stored names, only the folder of kind 2 starts as included. "Cast" (kind 6) must show up
// in neither list, which the exact comparison of both lists proves. The colours follow the kind: 7
// gets the notes colour, 14 the text colour. An item's linkId carries the project id of its
// folder, since titles need not be unique.
TEST_F(ExportDialog, ManuscriptFoldersStartIncludedAndNotesStayAvailable)
{
    auto dlg = dialog();
    EXPECT_EQ(texts(dlg->IncludedList()), QStringList{QStringLiteral("Manuscript")});
    EXPECT_EQ(texts(dlg->AvailableList()), (QStringList{QStringLiteral("Ideas"), QStringLiteral("Research")}));
    EXPECT_EQ(dlg->IncludedList().items[0].color, CExportDlg::kManuscriptFolderColor);
    EXPECT_EQ(dlg->IncludedList().items[0].linkId, manuscript);
    EXPECT_EQ(dlg->AvailableList().items[0].color, CExportDlg::kNotesFolderColor);
    EXPECT_EQ(dlg->AvailableList().items[1].color, CExportDlg::kTextFolderColor);
}

TEST_F(ExportDialog, StoredNamesChooseTheFoldersAndUnknownNamesAreDropped)
{
    // The first case lists Research before Ideas, the reverse of the project's order, so it also
    // proves that the stored order wins. In the other two no usable name is left after the unknown
    // or unsuitable one is dropped, and the dialog then starts as if nothing had been stored.
    const struct {
        QStringList stored;
        QStringList included;
    } cases[] = {
        {{QStringLiteral("Gone"), QStringLiteral("Research"), QStringLiteral("Ideas")},
         {QStringLiteral("Research"), QStringLiteral("Ideas")}},
        {{QStringLiteral("Gone")}, {QStringLiteral("Manuscript")}},
        {{QStringLiteral("Cast")}, {QStringLiteral("Manuscript")}},   // not a text folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(dialog(c.stored)->IncludedList()), c.included) << c.stored.join(u',').toStdString();

    // Two folders of one title both move.
    book.folder(QStringLiteral("Ideas"), 14, QStringLiteral("More"));
    auto dlg = dialog({QStringLiteral("Ideas")});
    EXPECT_EQ(texts(dlg->IncludedList()), (QStringList{QStringLiteral("Ideas"), QStringLiteral("Ideas")}));
    // Both titles read "Ideas", so only the kind tells them apart: 14 in second place is the
    // folder added last, after the one of kind 7.
    EXPECT_EQ(dlg->IncludedList().items[1].kind, 14);
}

TEST_F(ExportDialog, ClicksMoveFoldersAndExportNeedsOne)
{
    // The available list starts as Ideas, Research. Clicking index 1 takes Research away and
    // leaves Ideas at index 0, so the second click must use 0. Moved folders are appended, which
    // gives Manuscript, Research, Ideas.
    auto dlg = dialog();
    dlg->OnAvailableClicked(1);   // Research
    dlg->OnAvailableClicked(0);   // Ideas
    EXPECT_EQ(texts(dlg->IncludedList()),
              (QStringList{QStringLiteral("Manuscript"), QStringLiteral("Research"), QStringLiteral("Ideas")}));
    dlg->OnIncludedClicked(0);
    EXPECT_EQ(texts(dlg->AvailableList()), QStringList{QStringLiteral("Manuscript")});
    // Two folders are included at this point, so index 5 is out of range. The click must change
    // nothing, as the comparison after accept() shows.
    dlg->OnIncludedClicked(5);    // no such item
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // accept() hands the result out twice, as names through the pointer given in dialog() and as
    // items in m_IncludedFolders. Both must agree in content and order.
    EXPECT_EQ(folders, (QStringList{QStringLiteral("Research"), QStringLiteral("Ideas")}));
    EXPECT_EQ(texts(dlg->m_IncludedFolders), folders);

    auto empty = dialog();
    // Manuscript is the only folder included at the start, so one click empties the list and
    // accept() has nothing to export. The refusal must leave the dialog's result unaccepted as
    // well as show the message.
    empty->OnIncludedClicked(0);
    twtest::MessageBoxRecorder boxes;
    empty->accept();
    EXPECT_EQ(boxes.lastText(), "No folders seleced!");
    EXPECT_NE(empty->result(), QDialog::Accepted);
}

TEST_F(ExportDialog, PlainTextDisablesTheTagEditsAndThePreviewFollows)
{
    auto dlg = dialog();
    auto* plain = child<QCheckBox>(*dlg, "PlainText");
    const char* tagEdits[] = {"ChapterNumberOpen", "ChapterNumberClose", "ChapterTitleOpen", "ChapterTitleClose",
                              "PageBreakTag"};
    ASSERT_TRUE(plain->isChecked());   // the project's default
    for (const char* name : tagEdits)
        EXPECT_FALSE(child<QLineEdit>(*dlg, name)->isEnabled()) << name;
    // In plain text the preview ends with a bare line break. Once the tags are switched on, the
    // page break tag follows that line break, so the end of the preview tells the two modes apart.
    EXPECT_TRUE(dlg->Preview()->m_PreviewText.endsWith(QStringLiteral("\r\n")));

    // Clicking the check box renews the preview at once, unlike text typed into a field, which
    // waits for the button.
    plain->click();
    for (const char* name : tagEdits)
        EXPECT_TRUE(child<QLineEdit>(*dlg, name)->isEnabled()) << name;
    EXPECT_TRUE(dlg->Preview()->m_PreviewText.endsWith(QStringLiteral("\r\n<PB>")));
    EXPECT_TRUE(dlg->Preview()->m_PreviewText.contains(QStringLiteral("<CN>Chapter 1</CN>")));

    // Typed changes show after "Update Preview".
    child<QLineEdit>(*dlg, "PageBreakTag")->setText(QStringLiteral("<NEW>"));
    EXPECT_TRUE(dlg->Preview()->m_PreviewText.endsWith(QStringLiteral("<PB>")));
    child<QPushButton>(*dlg, "UpdatePreview")->click();
    EXPECT_TRUE(dlg->Preview()->m_PreviewText.endsWith(QStringLiteral("<NEW>")));
}

TEST_F(ExportDialog, BrokenLinesWidenThePreviewPageOnlyWhenNeeded)
{
    auto dlg = dialog();
    child<QCheckBox>(*dlg, "BreakLines")->click();
    CTextPreviewDispWnd& preview = *dlg->Preview();
    for (const QString& line : preview.m_PreviewText.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 60);
    // Works out the rectangle the preview should use for its text when nothing widens it: a page
    // 2.5 times the window in both directions, less a margin of a twentieth of the page width on
    // all four sides. A window 200 wide gives a page of 500, a margin of 25 and a text width of
    // 450.
    const QRect page(0, 0, int(preview.width() * 2.5), int(preview.height() * 2.5));
    const int margin = page.width() / 20;
    const QRect plainRect = page.adjusted(margin, margin, -margin, -margin);
    // Lines of 300 characters at twice the menu font are wider than the page:
    // it widens so that the drawing does not wrap them again.
    child<QLineEdit>(*dlg, "BreakColumn")->setText(QStringLiteral("300"));
    dlg->UpdatePreview();
    EXPECT_GT(preview.TextRect().width(), plainRect.width());
    // Widening may only push out the far side. The text still starts at the same corner, so the
    // margin at the top left does not move.
    EXPECT_EQ(preview.TextRect().topLeft(), plainRect.topLeft());

    // A larger column does not always mean a wider page: at 5000 the rectangle is exactly the
    // plain one again.
    child<QLineEdit>(*dlg, "BreakColumn")->setText(QStringLiteral("5000"));
    dlg->UpdatePreview();
    EXPECT_EQ(preview.TextRect(), plainRect);
}

TEST_F(ExportDialog, NumbersAreCheckedAndAColumnBelowOneIsRefused)
{
    auto dlg = dialog();
    // Two kinds of refusal: "four" and the empty string are not integers at all, while 0 and -3
    // are integers but lie below the smallest column, 1, and get a message of their own.
    const struct {
        const char* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {"EmptyLinesBefore", "four", "Please enter an integer."},
        {"IndentTitle", "", "Please enter an integer."},
        {"BreakColumn", "0", "Please enter a number of at least 1."},
        {"BreakColumn", "-3", "Please enter a number of at least 1."},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh dialog, so a wrong field left over from one case cannot raise the
        // message expected in the next.
        auto local = dialog();
        child<QLineEdit>(*local, c.field)->setText(QString::fromLatin1(c.typed));
        twtest::MessageBoxRecorder boxes;
        local->accept();
        EXPECT_EQ(boxes.lastText(), c.message) << c.field;
        EXPECT_NE(local->result(), QDialog::Accepted) << c.field;
    }

    // The preview takes what could be read before the wrong field.
    child<QCheckBox>(*dlg, "AllCapsTitle")->setChecked(false);
    // The capitals option is switched off and a later field is made unreadable. The preview shows
    // "Lorem Ipsum" in mixed case, so the check box was taken over although reading stopped at the
    // "x", and the user got one message, not one for each remaining field.
    child<QLineEdit>(*dlg, "EmptyLinesAfter")->setText(QStringLiteral("x"));
    twtest::MessageBoxRecorder boxes;
    dlg->UpdatePreview();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(dlg->Preview()->m_PreviewText.contains(QStringLiteral("Lorem Ipsum")));
}

TEST_F(ExportDialog, TitleButtonRefreshesAuthorAndTitleEvenWhenCancelled)
{
    book.project.m_Author = QStringLiteral("Mara Quill");
    book.project.m_BookTitle = QStringLiteral("Tides");
    auto dlg = dialog();
    // The field shows the name held in the export options, not the project's author, which was set
    // to something else above. Only the button brings in the project's value.
    EXPECT_EQ(child<QLineEdit>(*dlg, "BookAuthor")->text(), "Ann Lee");
    // Filled only by the "..." button: shown read-only, not as a field to type in.
    for (const char* name : {"BookAuthor", "BookTitle"}) {
        const QLineEdit* field = child<QLineEdit>(*dlg, name);
        EXPECT_TRUE(field->isReadOnly()) << name;
        // The background must match the window's own colour and differ from that of a field one
        // can type in. The second comparison is needed because a palette with equal colours would
        // satisfy the first one for every field.
        EXPECT_EQ(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window)) << name;
        EXPECT_NE(field->palette().color(QPalette::Base),
                  child<QLineEdit>(*dlg, "EmptyLinesAfter")->palette().color(QPalette::Base)) << name;
    }
    child<QPushButton>(*dlg, "EditTitle")->click();
    EXPECT_EQ(host.titleRuns, 1);
    EXPECT_EQ(child<QLineEdit>(*dlg, "BookAuthor")->text(), "Mara Quill");
    EXPECT_EQ(child<QLineEdit>(*dlg, "BookTitle")->text(), "Tides");
}

// Typing, deleting or pasting into the author or the title changes nothing
// there, and the field says at once where the project's author and title are
// changed.
TEST_F(ExportDialog, AuthorAndTitleSayWhereTheyAreChanged)
{
    auto dlg = dialog();
    // The dialog has to be on screen here: the test gives its fields the focus and expects a
    // visible tool tip.
    dlg->show();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_M, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_V, Qt::ControlModifier}};
    for (const char* name : {"BookAuthor", "BookTitle"})
        for (const auto& k : keys) {
            QLineEdit* field = child<QLineEdit>(*dlg, name);
            const QString before = field->text();
            // Tool tips belong to the whole application. Hiding the last one first makes sure that
            // a tip seen afterwards comes from this key and not from the previous one.
            QToolTip::hideText();
            field->setFocus();
            // Puts the cursor behind the last character with nothing selected, so Backspace would
            // have something to delete. At the start of the field it would change nothing even in
            // an editable one.
            field->end(false);
            QTest::keyClick(field, k.key, k.modifiers);
            EXPECT_EQ(field->text(), before) << name << " " << k.key;
            EXPECT_TRUE(QToolTip::isVisible()) << name << " " << k.key;
            EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Project Title"))) << QToolTip::text().toStdString();
            // The same text is set as the field's own tool tip, so resting the mouse on it gives
            // the same hint.
            EXPECT_EQ(field->toolTip(), QToolTip::text()) << name;
        }
    QToolTip::hideText();
}

// "..." while a number field holds no number: said, and nothing else
// happens; the fields keep all that was typed, before the wrong one or after.
TEST_F(ExportDialog, TitleButtonStopsAtAWrongNumberAndKeepsEveryField)
{
    // The two number fields swap roles. Whichever of them the dialog reads first, one case has the
    // valid 7 before the wrong entry and the other has it after, so both orders are covered.
    const struct {
        const char* wrong;
        const char* other;
    } cases[] = {
        {"EmptyLinesBefore", "IndentTitle"},
        {"IndentTitle", "EmptyLinesBefore"},
    };
    for (const auto& c : cases) {
        auto dlg = dialog();
        child<QLineEdit>(*dlg, c.wrong)->setText(QStringLiteral("four"));
        child<QLineEdit>(*dlg, c.other)->setText(QStringLiteral("7"));
        child<QLineEdit>(*dlg, "PageBreakTag")->setText(QStringLiteral("<NEW>"));
        twtest::MessageBoxRecorder boxes;
        child<QPushButton>(*dlg, "EditTitle")->click();
        EXPECT_EQ(boxes.requests().size(), 1u) << c.wrong;
        EXPECT_EQ(boxes.lastText(), "Please enter an integer.") << c.wrong;
        EXPECT_EQ(host.titleRuns, 0) << c.wrong;
        // Checks the wrong entry, the valid one and the tag: a refused click must not write stored
        // options back over anything typed.
        EXPECT_EQ(child<QLineEdit>(*dlg, c.wrong)->text(), "four") << c.wrong;
        EXPECT_EQ(child<QLineEdit>(*dlg, c.other)->text(), "7") << c.wrong;
        EXPECT_EQ(child<QLineEdit>(*dlg, "PageBreakTag")->text(), "<NEW>") << c.wrong;
    }
}

// Runs ExportProjectManuscript from end to end without a person at the dialog. The hook takes the
// place of the dialog's modal run, and its return value says whether to go on with the export.
// Tests that need other actions install their own hook, and runs then no longer counts.
class ExportRun : public ExportDialog {
protected:
    ExportRun()
    {
        CExportDlg::SetRunHook([this](CExportDlg& dlg) {
            ++runs;
            if (!accept)
                return false;
            // accept() can refuse, for instance when no folder is included, so the hook reports
            // the dialog's result instead of assuming success.
            dlg.accept();
            return dlg.result() == QDialog::Accepted;
        });
    }
    // The hook is static and its lambda holds a pointer to this fixture, so it must be gone before
    // the fixture is.
    ~ExportRun() override { CExportDlg::SetRunHook({}); }
    int runs = 0;
    bool accept = true;
};

TEST_F(ExportRun, WritesTheBookAndRemembersTheFolder)
{
    // The remembered folder lives in the settings and can survive from an earlier test. Without
    // this line the check of the first offered folder would depend on the order in which tests
    // run.
    tw::Settings::remove(QStringLiteral("Document"), QStringLiteral("PathExport"));
    // The name has no suffix on purpose. The file is later looked for as book.txt, which shows
    // that the export adds the suffix even when the dialog's answer lacks it.
    const QString target = book.dir.file(QStringLiteral("Export/book"));
    QDir().mkpath(book.dir.file(QStringLiteral("Export")));
    {
        edtest::SaveDialogAnswer answer(target);
        twtest::MessageBoxRecorder boxes;
        ExportProjectManuscript(nullptr, &book.project);
        // The writer hears that it was written, and where.
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(target + QStringLiteral(".txt"))) << boxes.lastText().toStdString();
        ASSERT_EQ(answer.captions, QStringList{QStringLiteral("Export Project")});
        // Nothing remembered yet: the user's Documents folder, not the process's working folder.
        EXPECT_EQ(answer.offered,
                  QStringList{QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)});
        EXPECT_EQ(answer.suffixes, QStringList{QStringLiteral("txt")});
    }
    const std::string bytes = twtest::readFile(target + QStringLiteral(".txt"));
    EXPECT_NE(bytes.find("\t\t\tHARBOUR\r\n\t\t\tANN LEE\r\n"), std::string::npos);
    // Chapter number, title in capitals, two empty lines, then the text with its indent: "One"
    // becomes ONE, and the three line breaks after it are the end of its own line plus the two
    // empty ones.
    EXPECT_NE(bytes.find("\t\t\tChapter 1\r\n\t\t\tONE\r\n\r\n\r\n\t\tFirst.\r\n"), std::string::npos);
    EXPECT_EQ(tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("PathExport")),
              book.dir.file(QStringLiteral("Export")));
    // The project started without a stored choice. After the export the folders really used are
    // stored by name, so the next dialog starts from them.
    EXPECT_EQ(book.project.m_Export.folders, QStringList{QStringLiteral("Manuscript")});

    // The next export starts in that folder; a file that cannot be written is reported.
    {
        edtest::SaveDialogAnswer answer(book.dir.file(QStringLiteral("Missing/x.txt")));
        twtest::MessageBoxRecorder boxes;
        ExportProjectManuscript(nullptr, &book.project);
        EXPECT_EQ(answer.offered, QStringList{book.dir.file(QStringLiteral("Export"))});
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("File could not be written: ")));
    }
    EXPECT_FALSE(QFileInfo::exists(book.dir.file(QStringLiteral("Missing/x.txt"))));
}

// Before a book without some of its documents is written, the writer hears
// which and why, and chooses: No stops before the file dialog, Yes writes the
// rest.
TEST_F(ExportRun, UnreadableDocumentsAreNamedAndTheWriterDecides)
{
    // Adds a document whose file, Gone.txt, is never written, so the project lists a chapter that
    // is not on disk.
    ASSERT_NE(book.project.m_Items.AddDocument(book.project.m_Items.FindById(manuscript), QStringLiteral("Lost chapter"),
                                               2, QStringLiteral("Texts"), QStringLiteral("Gone.txt"), 2),
              nullptr);
    const QString target = book.dir.file(QStringLiteral("book.txt"));
    // No comes first because it must leave no target behind. After a Yes the file would exist and
    // the check for its absence could not hold.
    for (const int answer : {tw::ui::IDNO, tw::ui::IDYES}) {
        edtest::SaveDialogAnswer save(target);
        twtest::MessageBoxRecorder boxes({answer});
        ExportProjectManuscript(nullptr, &book.project);
        // Yes: then the report of the book written.
        ASSERT_EQ(boxes.requests().size(), answer == tw::ui::IDYES ? 2u : 1u) << answer;
        EXPECT_TRUE(boxes.requests().front().text.contains(QStringLiteral("Manuscript \u203A Lost chapter: its file")))
            << boxes.requests().front().text.toStdString();
        EXPECT_EQ(save.captions.size(), answer == tw::ui::IDYES ? 1 : 0) << answer;
        EXPECT_EQ(QFileInfo::exists(target), answer == tw::ui::IDYES) << answer;
    }
    EXPECT_NE(twtest::readFile(target).find("First."), std::string::npos);
}

// A chapter that opens but cannot be read is named before the file name is
// asked for, at the first export as at any later one: No writes nothing and
// asks for no file; Yes writes the book without it.
TEST_F(ExportRun, AChapterThatOpensButCannotBeReadIsNamedAtTheFirstExport)
{
    const ProjectItem* storm = book.project.m_Items.AddDocument(
        book.project.m_Items.FindById(manuscript), QStringLiteral("Storm"), 2, QStringLiteral("Texts"),
        QStringLiteral("Storm.txt"), 2);
    ASSERT_NE(storm, nullptr);
    book.dir.write(QStringLiteral("Book/Texts/Storm.txt"), "Second.");
    // A path that is not empty shows that the file is found, so the later complaint is about
    // reading it and not about a missing file, which is worded differently.
    const QString path = book.project.ExistingItemPath(storm->id);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_FALSE(tw::isReadFailure(path));   // never failed before
    const QString target = book.dir.file(QStringLiteral("book.txt"));
    // Reads of this one path fail for as long as the object lives, so it is set up before the
    // export and covers both answers. The other chapter stays readable and must still reach the
    // book.
    const twtest::FailingReads failing(path);
    for (const int answer : {tw::ui::IDNO, tw::ui::IDYES}) {
        SCOPED_TRACE(answer);
        edtest::SaveDialogAnswer save(target);
        twtest::MessageBoxRecorder boxes({answer});
        ExportProjectManuscript(nullptr, &book.project);
        ASSERT_FALSE(boxes.requests().empty());
        EXPECT_TRUE(boxes.requests().front().text.contains(QStringLiteral("Manuscript \u203A Storm: it cannot be read")))
            << boxes.requests().front().text.toStdString();
        EXPECT_EQ(save.captions.size(), answer == tw::ui::IDYES ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(target), answer == tw::ui::IDYES);
    }
    const std::string written = twtest::readFile(target);
    EXPECT_NE(written.find("First."), std::string::npos);
    EXPECT_EQ(written.find("Second."), std::string::npos);
}

// The save dialog's question is about any file: a book exported onto one of
// the project's own files (a chapter, its side file, the project file) is
// first asked about by name, No first; No writes nothing.
TEST_F(ExportRun, AProjectFileIsNamedBeforeTheBookReplacesIt)
{
    const ProjectItemArray& items = book.project.m_Items;
    const QString chapter = book.project.ExistingItemPath(items.GetAt(1)->id);
    ASSERT_FALSE(chapter.isEmpty());
    const QString side = chapter.left(chapter.lastIndexOf(u'.')) + QStringLiteral(".meta");
    const QString projectFile = book.dir.write(QStringLiteral("Book/Book.korrin"), "the project");
    // dir.write() takes a path relative to the test folder, while side is absolute. Cutting off
    // the folder's path and one more character for the separator leaves the relative part.
    book.dir.write(side.mid(book.dir.path().size() + 1), "the chapter's tags");
    // A name elsewhere that links to the chapter: the save writes through it.
    const QString link = book.dir.file(QStringLiteral("elsewhere/link.txt"));
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(chapter, link));
    const struct {
        const char* what;
        QString target;
        const char* named;
    } cases[] = {
        {"a chapter", chapter, "the document \"One\" in \"Manuscript\""},
        {"its side file", side, "a side file of the document \"One\""},
        {"the project file", projectFile, "the project's own file"},
        {"a link to a chapter", link, "the document \"One\" in \"Manuscript\""},
    };
    for (const auto& c : cases) {
        for (const int answer : {int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
            SCOPED_TRACE(std::string(c.what) + (answer == tw::ui::IDYES ? ", replaced" : ", kept"));
            // Keeps the content for two purposes: to show that No left the file alone, and to put
            // it back afterwards.
            const std::string before = twtest::readFile(c.target);
            edtest::SaveDialogAnswer save(c.target);
            twtest::MessageBoxRecorder boxes({answer});
            ExportProjectManuscript(nullptr, &book.project);
            ASSERT_GE(boxes.requests().size(), 1u);
            const tw::ui::MessageBoxRequest& asked = boxes.requests().front();
            // The question must say both what the file is to the project and where it lies. Case
            // is ignored because the description may open a sentence.
            EXPECT_TRUE(asked.text.contains(QString::fromUtf8(c.named), Qt::CaseInsensitive) &&
                        asked.text.contains(c.target))
                << asked.text.toStdString();
            // The low four bits of a message box type hold the set of buttons, so they are masked
            // out before comparing. The default button is a separate flag, and with Yes and No the
            // second button is No.
            EXPECT_EQ(asked.type & 0x0F, unsigned(tw::ui::MB_YESNO));
            EXPECT_TRUE(asked.type & tw::ui::MB_DEFBUTTON2);
            if (answer == tw::ui::IDNO) {
                EXPECT_EQ(boxes.requests().size(), 1u);
                EXPECT_EQ(twtest::readFile(c.target), before);
            } else {
                EXPECT_NE(twtest::readFile(c.target).find("HARBOUR"), std::string::npos);
            }
            // After a Yes the target holds the whole book. One of the targets is the chapter
            // itself, the source of every export here, so its text must be restored or the next
            // pass would export the previous book.
            tw::saveFileAtomic(c.target, before);
        }
    }
    // A file of no document of the project's is not asked about.
    edtest::SaveDialogAnswer save(book.dir.file(QStringLiteral("Book/Texts/Book.txt")));
    twtest::MessageBoxRecorder boxes;
    ExportProjectManuscript(nullptr, &book.project);
    // One box only, the final report. Lying in the project's own text folder does not make a name
    // a project file.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith("The manuscript was exported to")) << boxes.lastText().toStdString();
}

// A project without a book title is exported under its name: the Title field
// shows it from the start (and again after the title button, which hands
// back the empty book title), and so does the title page. A book title wins.
TEST_F(ExportRun, TheTitleIsTheProjectsNameWhileItHasNoBookTitle)
{
    book.project.m_Name = QStringLiteral("Moonfall");
    const QString target = book.dir.file(QStringLiteral("book.txt"));
    const struct {
        const char* bookTitle;
        const char* shown;
    } cases[] = {{"", "Moonfall"}, {"Tides", "Tides"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bookTitle);
        book.project.m_BookTitle = QString::fromUtf8(c.bookTitle);
        book.project.m_Export.title = book.project.m_BookTitle;   // as the frame sets it
        QStringList shown;
        // Replaces the fixture's hook. It refers to variables of this pass of the loop, so it is
        // good for this one export only, and the next pass installs a new one before it exports.
        CExportDlg::SetRunHook([&](CExportDlg& dlg) {
            shown << child<QLineEdit>(dlg, "BookTitle")->text();
            child<QPushButton>(dlg, "EditTitle")->click();
            shown << child<QLineEdit>(dlg, "BookTitle")->text();
            dlg.accept();
            return dlg.result() == QDialog::Accepted;
        });
        edtest::SaveDialogAnswer save(target);
        twtest::MessageBoxRecorder done;
        ExportProjectManuscript(nullptr, &book.project);
        // Two equal entries, read before and after the title button. With an empty book title the
        // host hands back an empty string, and the field must still return to "Moonfall" rather
        // than go blank.
        EXPECT_EQ(shown, QStringList(2, QString::fromUtf8(c.shown)));
        EXPECT_TRUE(twtest::readFile(target).starts_with("\r\n\r\n\r\n\r\n\t\t\t" + QString::fromUtf8(c.shown).toUpper().toStdString()))
            << twtest::readFile(target);
    }
}

// "Export" refused for want of a folder, then Escape: the stored folders and
// their order stay, whether the changed options are kept or dropped.
TEST_F(ExportRun, ARefusedExportThenEscapeKeepsTheStoredFolders)
{
    // Not the project's own order, in which Manuscript comes first, so a list rebuilt from the
    // project would be noticed.
    const QStringList stored{QStringLiteral("Research"), QStringLiteral("Manuscript")};
    const struct {
        const char* what;
        bool changeOption;
        int answer;
    } cases[] = {
        {"nothing else changed", false, tw::ui::IDOK},
        {"an option changed and kept", true, tw::ui::IDYES},
        {"an option changed and dropped", true, tw::ui::IDNO},
    };
    for (const auto& c : cases) {
        book.project.m_Export.folders = stored;
        CExportDlg::SetRunHook([&](CExportDlg& dlg) {
            dlg.show();
            // Each click moves the first folder out and the rest move up, so index 0 is right
            // until the list is empty.
            while (dlg.IncludedList().GetSize() > 0)
                dlg.OnIncludedClicked(0);
            if (c.changeOption)
                child<QLineEdit>(dlg, "PageBreakTag")->setText(QStringLiteral("<NEWPAGE>"));
            {
                // A recorder of its own in a block of its own: the refusal must not use up the
                // answer meant for the question that Escape may raise.
                twtest::MessageBoxRecorder refused;
                dlg.accept();
                EXPECT_EQ(refused.lastText(), "No folders seleced!") << c.what;
            }
            twtest::MessageBoxRecorder question({c.answer});
            QTest::keyClick(&dlg, Qt::Key_Escape);
            EXPECT_FALSE(dlg.isVisible()) << c.what;
            return dlg.result() == QDialog::Accepted;
        });
        edtest::SaveDialogAnswer save(QString{});
        ExportProjectManuscript(nullptr, &book.project);
        EXPECT_EQ(book.project.m_Export.folders, stored) << c.what;
        // No caption recorded means that the save dialog never came up.
        EXPECT_TRUE(save.captions.isEmpty()) << c.what;
    }
    CExportDlg::SetRunHook({});
}

TEST_F(ExportRun, CancelledDialogOrNoProjectWritesNothing)
{
    accept = false;
    book.project.m_Export.folders = {QStringLiteral("Ideas")};
    ExportProjectManuscript(nullptr, &book.project);   // no save dialog comes up
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(book.project.m_Export.folders, QStringList{QStringLiteral("Ideas")});
    // A project with nothing in it and a null project both return before the dialog is run, so the
    // count stays at 1 from the cancelled run.
    ProjectModel none;
    ExportProjectManuscript(nullptr, &none);
    ExportProjectManuscript(nullptr, nullptr);
    EXPECT_EQ(runs, 1);
}

} // namespace

// A read-only chapter changed on screen (its copy not saved anywhere) goes
// into the book as it stands on screen, not as its file last was.
TEST_F(ExportRun, AChapterChangedOnScreenIsExportedAsItStands)
{
    const ProjectItemArray& items = book.project.m_Items;
    const QString chapter = book.project.ExistingItemPath(items.GetAt(1)->id);
    ASSERT_TRUE(chapter.endsWith(QStringLiteral(".txt")));
    // Set before the view opens the file, so that the view meets it as read-only and typing has to
    // be allowed first. The Yes given below answers that question.
    QFile::setPermissions(chapter, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    edtest::OpenView view(new CQuorvelWriterView(2));
    ASSERT_TRUE(view->OpenDocument(chapter));
    // "First." is six characters long, so position 6 is the end of the text and the typed words
    // follow the full stop.
    edtest::select(*view, 6, 6);
    {
        twtest::MessageBoxRecorder allow({tw::ui::IDYES});
        QTest::keyClicks(view->GetCtrl(), " Then the tide.");
    }
    ASSERT_TRUE(view->IsModified());
    const QString target = book.dir.file(QStringLiteral("book.txt"));
    {
        edtest::SaveDialogAnswer save(target);
        twtest::MessageBoxRecorder done;
        ExportProjectManuscript(nullptr, &book.project);
    }
    EXPECT_NE(twtest::readFile(target).find("First. Then the tide."), std::string::npos) << twtest::readFile(target);
    // The file still holds the old text, so the words found in the book can only have come from
    // the open view.
    EXPECT_EQ(twtest::readFile(chapter), "First.");
    QFile::setPermissions(chapter, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The deleter of OpenView calls SaveBeforeClose. With the flag cleared, the view has no change
    // left to save or ask about when it goes.
    view->GetDocument()->SetModifiedFlag(false);
}

// Cancel, Escape and the close box after a changed option: "Keep the
// changes" stores the options without exporting, "Discard them" drops them,
// "Keep editing" leaves the dialog open; unchanged, no question.
TEST_F(ExportRun, ClosingKeepsOrDropsChangedOptionsAsTheWriterSays)
{
    CExportDlg::SetRunHook({});
    const struct {
        int answer;
        bool stays, stored;
    } cases[] = {
        {tw::ui::IDCANCEL, true, false},
        {tw::ui::IDNO, false, false},
        {tw::ui::IDYES, false, true},
    };
    for (const auto& c : cases) {
        // Put back for each pass, because the Yes case stores the new tag in the project.
        book.project.m_Export.endTag = QStringLiteral("<PB>");
        bool stayed = false;
        int asked = 0;
        CExportDlg::SetRunHook([&](CExportDlg& dlg) {
            dlg.show();
            child<QLineEdit>(dlg, "PageBreakTag")->setText(QStringLiteral("<NEWPAGE>"));
            twtest::MessageBoxRecorder boxes({c.answer});
            QTest::keyClick(&dlg, Qt::Key_Escape);
            // Taken right after Escape, before the dialog that stayed open is closed by code, so
            // only the question raised by the key is counted.
            asked = int(boxes.requests().size());
            stayed = dlg.isVisible();
            // After "Keep editing" the dialog is still open, and the hook has to close it itself
            // before it can return a result.
            if (stayed)
                dlg.done(QDialog::Rejected);
            return dlg.result() == QDialog::Accepted;
        });
        edtest::SaveDialogAnswer save(QString{});
        ExportProjectManuscript(nullptr, &book.project);
        EXPECT_EQ(asked, 1) << c.answer;
        EXPECT_EQ(stayed, c.stays) << c.answer;
        EXPECT_EQ(book.project.m_Export.endTag, c.stored ? "<NEWPAGE>" : "<PB>") << c.answer;
        EXPECT_TRUE(save.captions.isEmpty()) << c.answer;   // nothing exported
    }
    // Nothing changed: Escape closes without a question.
    CExportDlg::SetRunHook([&](CExportDlg& dlg) {
        dlg.show();
        twtest::MessageBoxRecorder none;
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(none.requests().empty());
        EXPECT_FALSE(dlg.isVisible());
        return false;
    });
    ExportProjectManuscript(nullptr, &book.project);
    // The last hook refers to this test's surroundings, so it is removed before they go out of
    // scope.
    CExportDlg::SetRunHook({});
}
