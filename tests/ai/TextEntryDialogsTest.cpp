// The prompt template editor and the tagged block editor.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "RichTextTestUtil.h"
#include "ai/TextEntryDlg.h"
#include "ai/TextEntrySimpleDlg.h"
#include "ai/ChatBlocks.h"
#include "ai/TextRendererWnd.h"
#include "ai/UnicodeText.h"
#include "core/UserDiffData.h"
#include "support/FailingReads.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// Both data folders in a temporary place: Documents/Tamblewick/<sub> and the program's <sub>.
class AiDataFolders : public ::testing::Test {
protected:
    // Both roots must be set before a dialog is built in the test body, since the dialogs look for
    // templates under them.
    void SetUp() override
    {
        CUserDiffData::SetDocumentsRootForTesting(documents.path());
        CUserDiffData::SetProgramFolderForTesting(program.path());
    }
    // The hooks go back as well, so that a file dialog answer given in one test does not reach the
    // next. The temporary folders are members and still exist at this point.
    void TearDown() override
    {
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
        tw::ui::setHooks(saved);
    }
    QString userFile(const QString& name) { return documents.file("Tamblewick/AISettings/" + name); }
    // Changes only the file dialog hook and leaves the others as they are. The path is captured by
    // value, so the answer outlives this call, and it holds until the next call replaces it.
    void answerFileDialog(const QString& path)
    {
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
        tw::ui::setHooks(h);
    }
    // The button's handler runs inside click(), so its effects can be checked as soon as this
    // returns. A failed assertion here leaves only this helper; the calling test goes on.
    void click(QWidget& dialog, const char* name)
    {
        auto* button = dialog.findChild<QPushButton*>(name);
        ASSERT_TRUE(button) << name;
        button->click();
    }

    twtest::TempDir documents;
    twtest::TempDir program;
    // Taken while the fixture is constructed, before a test can change a hook, which is what makes
    // it fit for TearDown to restore.
    tw::ui::Hooks saved = tw::ui::hooks();
};

QStringList comboItems(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The user's "Story.txt" and the shipped "story.txt" differ only in case and count as one
// template, with the user's file winning. The default prompt appears under its own title and not
// under its file name.
TEST_F(AiDataFolders, TemplateEditorListsTemplatesOnceAndLoadsTheChosenOne)
{
    documents.write("Tamblewick/AISettings/Story.txt", "\xEF\xBB\xBF[###System:]Be brief.");
    program.write("AISettings/story.txt", "shipped");
    program.write("AISettings/DefaultPrompt.txt", "[###User:]Hello");
    program.write("AISettings/Poem.txt", "poem");

    tw::CTextEntryDlg dlg;
    dlg.m_TemplateText = "[###User:]Start";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_TextWnd->m_Renderer.GetMarkedText(), "[###User:]Start");
    QStringList items = comboItems(dlg.m_TemplateList);
    // Only the first entry has a fixed place. The rest are sorted here, so the test does not
    // depend on the order in which the folders are read.
    std::sort(items.begin() + 1, items.end());
    EXPECT_EQ(items, (QStringList{"Default Template", "Poem", "Story"}));
    // The paths run parallel to the list entries, so an index into one is valid for the other;
    // entry 0 stands for the default prompt.
    EXPECT_TRUE(dlg.m_TemplatePaths[0].endsWith("DefaultPrompt.txt"));

    const int story = int(dlg.m_TemplatePaths.indexOf(userFile("Story.txt")));
    // Both -1 (the user's file is not listed) and 0 (the default prompt) would be wrong here.
    ASSERT_GT(story, 0);
    dlg.OnSelectTemplate(story);
    EXPECT_EQ(dlg.m_TextWnd->m_Renderer.GetMarkedText(), "[###System:]Be brief.");
    // Kind 3 is the System role: the byte order mark was taken off and the marker became a real
    // tag instead of staying text.
    EXPECT_EQ(dlg.m_TextWnd->m_Renderer.GetBlocks().at(0).kind, 3);

    click(dlg, "setAsDefault");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The close mode tells the caller which button accepted the dialog: 0 after "setAsDefault", 1
    // after "useNow". The text goes back through m_TemplateText with its markers.
    EXPECT_EQ(dlg.m_CloseMode, 0);
    EXPECT_EQ(dlg.m_TemplateText, "[###System:]Be brief.");
}

TEST_F(AiDataFolders, TemplateEditorOverwritesOnlyAChosenTemplate)
{
    program.write("AISettings/Poem.txt", "poem");
    tw::CTextEntryDlg dlg;
    dlg.m_TemplateText = "[###User:]New words";
    dlg.OnInitDialog();
    {
        twtest::MessageBoxRecorder boxes;
        click(dlg, "overwrite");   // "Default Template" is selected
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), "Please select a template to overwrite");
        EXPECT_EQ(boxes.requests()[0].caption, "Warning");
    }
    // The refused overwrite must not have created a user copy of the default prompt either.
    EXPECT_FALSE(QFileInfo::exists(userFile("DefaultPrompt.txt")));

    // Entry 1 is "Poem", the only template besides the default. Setting the index from code does
    // not send activated(), so the editor keeps "New words", and that is the text to be written.
    dlg.m_TemplateList->setCurrentIndex(1);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        click(dlg, "overwrite");
        // The question names the path in the user's folder, where the text will go, although the
        // template was found in the program's folder.
        EXPECT_EQ(boxes.lastText(), QStringLiteral("Are you sure you want to overwrite the template \"Poem\"?\n%1")
                                        .arg(QDir::toNativeSeparators(userFile("Poem.txt"))));
        // With the second button as the default, a hasty Enter answers No and the file stays as it
        // is.
        EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);
    }
    // The shipped template is left alone; the user's copy takes its place.
    EXPECT_EQ(twtest::readFile(program.file("AISettings/Poem.txt")), "poem");
    EXPECT_EQ(twtest::readFile(userFile("Poem.txt")), "\xEF\xBB\xBF[###User:]New words");
}

// A template the writer declined to load (the default No to replacing the
// typed text) or that cannot be read is not the one the editor holds: the list
// shows the held one again, and "Overwrite" names the template it replaces and
// writes only that one.
TEST_F(AiDataFolders, TheListKeepsTheTemplateTheEditorHoldsAndOverwriteNamesIt)
{
    // The returned full path serves twice: to find the entry in m_TemplatePaths and to compare the
    // file's bytes at the end.
    const QString alpha = documents.write("Tamblewick/AISettings/Alpha.txt", "[###System:]Alpha's text");
    const QString beta = documents.write("Tamblewick/AISettings/Beta.txt", "[###System:]Beta's text");
    tw::CTextEntryDlg dlg;
    dlg.m_TemplateText = "[###User:]Start";
    dlg.OnInitDialog();
    // As a click in the list does it: the list's entry first, then the choice.
    const auto choose = [&](const QString& path) {
        const int index = int(dlg.m_TemplatePaths.indexOf(path));
        ASSERT_GT(index, 0);
        dlg.m_TemplateList->setCurrentIndex(index);
        // QComboBox sends activated() only for a choice made by the user, so it has to be sent by
        // hand after setCurrentIndex().
        emit dlg.m_TemplateList->activated(index);
    };
    choose(alpha);
    ASSERT_EQ(dlg.m_TemplateList->currentText(), "Alpha");
    tw::TextRenderer& r = dlg.m_TextWnd->m_Renderer;
    // The last cell is the end marker of the content, so CellCount() - 1 is the place right behind
    // the text. The edit is what makes the next choice ask before it replaces anything.
    r.InsertTextAt(r.CellCount() - 1, " and more");
    const QString edited = r.GetMarkedText();
    {
        twtest::MessageBoxRecorder declined({tw::ui::IDNO});
        choose(beta);
        ASSERT_EQ(declined.requests().size(), 1u);
        EXPECT_EQ(declined.lastText(), "Replace the text in the editor with this template?");
    }
    // choose() had already moved the list to "Beta", so "Alpha" here means that the dialog put the
    // entry back after the No.
    EXPECT_EQ(dlg.m_TemplateList->currentText(), "Alpha");
    {
        // Two answers, because a failed read can bring up a second notice besides the dialog's
        // own. The first request is the one checked below, since the last may be that other
        // notice.
        twtest::MessageBoxRecorder unread({tw::ui::IDOK, tw::ui::IDOK});
        const twtest::FailingReads failing(beta);
        choose(beta);
        EXPECT_TRUE(unread.requests().front().text.contains("could not be read")) << unread.lastText().toStdString();
        // Delivers events still queued by the failed read while this recorder is there to answer,
        // so that no late notice reaches the recorder of the overwrite below.
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(dlg.m_TemplateList->currentText(), "Alpha");
    EXPECT_EQ(r.GetMarkedText(), edited);

    // A single Yes is enough: the overwrite must ask once, and about "Alpha", the template whose
    // text is in the editor.
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    click(dlg, "overwrite");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("\"Alpha\"") && boxes.lastText().contains(QDir::toNativeSeparators(alpha)))
        << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);
    // Beta keeps its bytes without a mark, while Alpha gets the edited text with a UTF-8 byte
    // order mark in front.
    EXPECT_EQ(twtest::readFile(beta), "[###System:]Beta's text");
    EXPECT_EQ(twtest::readFile(alpha), "\xEF\xBB\xBF" + edited.toStdString());
}

TEST_F(AiDataFolders, TemplateEditorCreatesCleanFileNames)
{
    // An extension already typed is kept in its own case, and characters a file name cannot hold
    // are dropped: "wh?at" becomes "what" and then gets ".txt". When nothing is left of the name,
    // the extension alone remains.
    const struct {
        const char* typed;
        const char* file;
    } cases[] = {{"Short.TXT", "Short.TXT"}, {"wh?at", "what.txt"}, {"?*<>", ".txt"}};
    for (const auto& c : cases) {
        tw::CTextEntryDlg dlg;
        dlg.m_TemplateText = "[###User:]x";
        dlg.OnInitDialog();
        click(dlg, "saveAsNew");
        EXPECT_EQ(dlg.m_NewNameEdit->text(), "New_template");
        dlg.m_NewNameEdit->setText(c.typed);
        click(dlg, "create");
        EXPECT_TRUE(QFileInfo::exists(userFile(c.file))) << c.typed;
        // A successful "create" closes the name row again, which tells it from the declined one at
        // the end of this test.
        EXPECT_EQ(dlg.m_bNewNameShown, 0);
    }
    // Creating over an existing file asks first; No keeps the name row.
    tw::CTextEntryDlg dlg;
    dlg.OnInitDialog();
    click(dlg, "saveAsNew");
    // The extension is added before the check for an existing file: "what" meets the "what.txt"
    // that the second case above left in the same folder.
    dlg.m_NewNameEdit->setText("what");
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
    click(dlg, "create");
    EXPECT_EQ(boxes.lastText(), "File already exists. Do you want to overwrite it?");
    EXPECT_EQ(dlg.m_bNewNameShown, 1);
}

// "Save as New" offers the name "New_template": the writer's first text,
// typed after a click in it or pasted, names the template whole.
TEST_F(AiDataFolders, TheNewTemplatesOfferedNameGivesWayWholeToTheWritersFirstText)
{
    for (bool paste : {false, true}) {
        SCOPED_TRACE(paste ? "pasted" : "typed after a click in the name");
        tw::CTextEntryDlg dlg;
        dlg.m_TemplateText = "[###User:]x";
        // The dialog is really shown here, and the test waits for its window, because the mouse
        // and key events below need a visible field that can take the focus.
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        click(dlg, "saveAsNew");
        QLineEdit* name = dlg.m_NewNameEdit;
        ASSERT_EQ(name->text(), "New_template");
        // The click lands inside the offered name. In an ordinary line edit it would drop the
        // selection and set the caret there, and the new text would end up in the middle of the
        // old.
        QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() / 3, name->height() / 2));
        if (paste) {
            QApplication::clipboard()->setText(QStringLiteral("Mine"));
            QTest::keySequence(name, QKeySequence::Paste);
        } else {
            QTest::keyClicks(name, QStringLiteral("Mine"));
        }
        EXPECT_EQ(name->text(), "Mine");
        click(dlg, "create");
        EXPECT_TRUE(QFileInfo::exists(userFile("Mine.txt")));
        // This is the name that would come out if the text were added behind the offered one.
        EXPECT_FALSE(QFileInfo::exists(userFile("New_templateMine.txt")));
        // Both passes create the same file; left in place, it would make the second pass ask about
        // overwriting.
        QFile::remove(userFile("Mine.txt"));
    }
}

// A name typed for a new template and not created is asked about before
// Cancel, Escape or the close box drop it: "Create" writes the template.
TEST_F(AiDataFolders, ANewTemplatesTypedNameIsAskedAboutBeforeTheEditorCloses)
{
    // Cancel keeps the dialog open and writes nothing, Yes creates the template and closes, No
    // closes and drops the name.
    const struct {
        int answer;
        bool open;
        bool created;
    } answers[] = {{tw::ui::IDCANCEL, true, false}, {tw::ui::IDYES, false, true}, {tw::ui::IDNO, false, false}};
    // Way 0 is Escape in the name field, 1 the cancel button and 2 the close box. Each is tried
    // with all three answers, nine runs in all, every one with a new dialog.
    for (int way = 0; way < 3; ++way) {
        for (const auto& a : answers) {
            SCOPED_TRACE(testing::Message() << "way " << way << ", answer " << a.answer);
            tw::CTextEntryDlg dlg;
            dlg.m_TemplateText = "[###User:]x";
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            click(dlg, "saveAsNew");
            QTest::keyClicks(dlg.m_NewNameEdit, QStringLiteral("Mine"));
            twtest::MessageBoxRecorder boxes({a.answer});
            if (way == 0)
                QTest::keyClick(dlg.m_NewNameEdit, Qt::Key_Escape);
            else if (way == 1)
                click(dlg, "cancel");
            else
                dlg.close();
            // One question per attempt: after Yes or No the dialog has to close without asking a
            // second time.
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().contains("Mine"));
            // The first button carries the label "Create", though the code it returns is still the
            // one for Yes.
            EXPECT_EQ(boxes.requests()[0].buttonTexts.value(0), "Create");
            EXPECT_EQ(dlg.isVisible(), a.open);
            EXPECT_EQ(QFileInfo::exists(userFile("Mine.txt")), a.created);
            // Clears the file made by the Yes case; otherwise the next case, where nothing may be
            // created, would find it.
            QFile::remove(userFile("Mine.txt"));
        }
    }
}

TEST_F(AiDataFolders, TemplateEditorUseNowAsksFirst)
{
    tw::CTextEntryDlg dlg;
    dlg.m_TemplateText = "[###Assistant:]Hi";
    dlg.OnInitDialog();
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        click(dlg, "useNow");
        EXPECT_EQ(boxes.lastText(), "This will replace the current chat with this template.");
        // Enter keeps the chat as it is.
        EXPECT_EQ(boxes.requests().back().type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON2));
        // Declining leaves the dialog unaccepted, so the same dialog can be asked again below.
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    click(dlg, "useNow");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Mode 1 marks the text as one for the current chat, in contrast to the 0 that "setAsDefault"
    // leaves.
    EXPECT_EQ(dlg.m_CloseMode, 1);
    EXPECT_EQ(dlg.m_TemplateText, "[###Assistant:]Hi");
}

TEST_F(AiDataFolders, BlockEditorStartsAnEmptyListAsAComment)
{
    // The dialog works on the caller's vector through the pointer, so the vector has to outlive
    // it. The tests read the result from there after "ok".
    std::vector<tw::ChatBlock> blocks;
    tw::CTextEntrySimpleDlg dlg(&blocks);
    dlg.m_DefaultText = "My Embedding";
    dlg.m_WindowTitle = "Embedding";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_TextWnd->m_Renderer.GetMarkedText(), "[###Comment:]My Embedding");
    // Filling in the default text is no edit: an undo must not be able to empty the editor behind
    // the writer's back.
    EXPECT_FALSE(dlg.m_TextWnd->m_Renderer.CanUndo());
    click(dlg, "ok");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Kind 4 is the Comment role. The last number is the count worked out from the text: two words
    // give 2 here, and a punctuation mark counts too, so "Answer." elsewhere gives 2.
    EXPECT_EQ(blocks, (std::vector<tw::ChatBlock>{{4, "My Embedding", 2}}));
}

TEST_F(AiDataFolders, BlockEditorKeepsTextBeforeTheFirstTagAndRefusesNoTags)
{
    std::vector<tw::ChatBlock> blocks{{1, "Hi", 1}, {2, "Hello", 1}};
    const auto original = blocks;
    tw::CTextEntrySimpleDlg dlg(&blocks);
    // The label changes only what the tag shows. The marked text below still says "User:", so a
    // saved text does not depend on a person's label.
    dlg.m_UserLabel = "Ann";
    dlg.OnInitDialog();
    tw::TextRenderer& r = dlg.m_TextWnd->m_Renderer;
    EXPECT_EQ(r.GetMarkedText(), "[###User:]Hi\n[###Assistant:]Hello");
    EXPECT_EQ(r.GetStyle(1).label, "Ann");

    // Without a tag there is no block to store, so "ok" has to refuse and leave the caller's list
    // untouched instead of emptying it.
    r.LoadFromString("no tags here");
    {
        twtest::MessageBoxRecorder boxes;
        click(dlg, "ok");
        EXPECT_TRUE(boxes.lastText().startsWith("You need to use at least one tag"));
    }
    EXPECT_EQ(blocks, original);
    click(dlg, "cancel");
    EXPECT_EQ(blocks, original);

    tw::CTextEntrySimpleDlg second(&blocks);
    second.OnInitDialog();
    // GetBlocks() leaves out words in front of the first tag. The dialog keeps them in a block of
    // kind kUntaggedText, with the trailing blank intact.
    second.m_TextWnd->m_Renderer.LoadFromString("preface [###System:]Rules");
    click(second, "ok");
    EXPECT_EQ(blocks, (std::vector<tw::ChatBlock>{{tw::kUntaggedText, "preface ", 1}, {3, "Rules", 1}}));
}

// Text typed above the first tag belongs to no block, yet it is the writer's:
// "Ok", and Escape answered "Yes" (save), keep it in front of the blocks, and
// the editor shows it there again. Blanks alone are not kept.
TEST_F(AiDataFolders, BlockEditorKeepsTextTypedAboveTheFirstTag)
{
    // Each case gives the text typed at the very top, the way the dialog is closed, and the blocks
    // expected afterwards.
    const struct {
        const char* what;
        QString typed;
        std::function<void(tw::CTextEntrySimpleDlg&)> close;
        std::vector<tw::ChatBlock> kept;
    } cases[] = {
        {"Ok", "Notes for me\n", [this](tw::CTextEntrySimpleDlg& d) { click(d, "ok"); },
         {{tw::kUntaggedText, "Notes for me\n", 3}, {1, "Hi", 1}}},
        {"Escape, then Yes", "Notes for me\n",
         [](tw::CTextEntrySimpleDlg& d) {
             twtest::MessageBoxRecorder save({tw::ui::IDYES});
             // QDialog turns Escape into reject(), so calling it directly takes the same path.
             // With Yes it must end as Accepted, which the loop checks for all cases.
             d.reject();
             EXPECT_EQ(save.requests().size(), 1u);
         },
         {{tw::kUntaggedText, "Notes for me\n", 3}, {1, "Hi", 1}}},
        {"blanks only", " \n", [this](tw::CTextEntrySimpleDlg& d) { click(d, "ok"); }, {{1, "Hi", 1}}},
    };
    for (const auto& c : cases) {
        std::vector<tw::ChatBlock> blocks{{1, "Hi", 1}};
        tw::CTextEntrySimpleDlg dlg(&blocks);
        dlg.OnInitDialog();
        // Cell 0 holds the User tag, so this puts the text in front of it and outside any block.
        dlg.m_TextWnd->m_Renderer.InsertTextAt(0, c.typed);
        c.close(dlg);
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(blocks, c.kept) << c.what;

        // Opens the stored blocks once more and confirms them unchanged. The kept text must come
        // back as it was, neither doubled nor moved into the User block.
        tw::CTextEntrySimpleDlg again(&blocks);
        again.OnInitDialog();
        EXPECT_EQ(again.m_TextWnd->m_Renderer.GetMarkedText(),
                  c.kept.size() == 2 ? "Notes for me\n[###User:]Hi" : "[###User:]Hi") << c.what;
        click(again, "ok");
        EXPECT_EQ(blocks, c.kept) << c.what;
    }
}

TEST_F(AiDataFolders, BlockEditorExportsAndImportsTheSameTags)
{
    std::vector<tw::ChatBlock> blocks{{1, "Question?", 2}, {2, "Answer.", 2}};
    tw::CTextEntrySimpleDlg dlg(&blocks);
    dlg.m_UserLabel = "Ann";   // labels are shown, names are written
    dlg.OnInitDialog();
    // Chosen without an extension on purpose: the export is expected to add ".txt" itself.
    const QString file = documents.file("export");
    answerFileDialog(file);
    click(dlg, "export");
    EXPECT_EQ(twtest::readFile(file + ".txt"), "\xEF\xBB\xBF[###User:]Question?\n[###Assistant:]Answer.");

    // Both dialogs share one vector. The first only exported, so this one still starts with the
    // two original blocks.
    tw::CTextEntrySimpleDlg other(&blocks);
    other.OnInitDialog();
    twtest::MessageBoxRecorder replace({tw::ui::IDYES, tw::ui::IDYES});   // over the blocks shown
    // The length is given because the literal is full of zero bytes: 2 for the mark and 2 for each
    // of the 14 characters make 30.
    const std::string utf16("\xFF\xFE[\0#\0#\0#\0S\0y\0s\0t\0e\0m\0:\0]\0G\0o\0", 30);
    answerFileDialog(documents.write("in.txt", utf16));
    click(other, "import");
    EXPECT_EQ(other.m_TextWnd->m_Renderer.GetMarkedText(), "[###System:]Go");
    answerFileDialog(file + ".txt");
    click(other, "import");
    click(other, "ok");
    // The export put a line break before the second marker, and on import that break belongs to
    // the block in front of it. The count stays 2, as a line break adds nothing.
    EXPECT_EQ(blocks, (std::vector<tw::ChatBlock>{{1, "Question?\n", 2}, {2, "Answer.", 2}}));
}

TEST_F(AiDataFolders, BlockEditorReportsAFailedExport)
{
    std::vector<tw::ChatBlock> blocks;
    tw::CTextEntrySimpleDlg dlg(&blocks);
    dlg.OnInitDialog();
    // The folder does not exist, so the file cannot be opened for writing.
    answerFileDialog(documents.file("no/such/folder/out.txt"));
    twtest::MessageBoxRecorder boxes;
    click(dlg, "export");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith("The text could not be exported"));
}

// A template file the disk does not give: choosing it says so and leaves the
// editor's text; "Overwrite" then writes nothing over it, says so, and the
// editor keeps the text.
TEST_F(AiDataFolders, ATemplateTheDiskDoesNotGiveIsNeverWrittenOver)
{
    const QString story = documents.write("Tamblewick/AISettings/Story.txt", "[###System:]Be brief.");
    tw::CTextEntryDlg dlg;
    dlg.m_TemplateText = "[###User:]Mine";
    dlg.OnInitDialog();
    const int index = int(dlg.m_TemplatePaths.indexOf(story));
    ASSERT_GT(index, 0);
    // "could not be read", the read's own notice, then "overwrite?"
    twtest::MessageBoxRecorder boxes({tw::ui::IDOK, tw::ui::IDOK, tw::ui::IDYES});
    {
        const twtest::FailingReads failing(story);
        dlg.OnSelectTemplate(index);
        EXPECT_TRUE(boxes.lastText().contains("could not be read")) << boxes.lastText().toStdString();
        // Uses up the second OK while reads still fail. If the notice came later, it would take
        // the Yes meant for the overwrite question.
        QCoreApplication::sendPostedEvents();
    }
    // Points the list at the template again without loading it, so that "overwrite" is aimed at a
    // file whose text the editor never held.
    dlg.m_TemplateList->setCurrentIndex(index);
    // Reads work again by now, yet the template still must not be written, because choosing it had
    // failed.
    click(dlg, "overwrite");
    EXPECT_EQ(boxes.lastText(), "Failed to save template");
    EXPECT_EQ(twtest::readFile(story), "[###System:]Be brief.");
    EXPECT_EQ(dlg.m_TextWnd->m_Renderer.GetMarkedText(), "[###User:]Mine");
}

// A template chosen from the list or a file imported over typed text asks
// first (the default keeps the text), and then is one undo step; a file that
// holds nothing readable changes nothing and says so.
TEST_F(AiDataFolders, LoadingOverTypedTextAsksAndIsOneUndoStep)
{
    documents.write("Tamblewick/AISettings/Story.txt", "[###System:]Be brief.");
    tw::CTextEntryDlg dlg;
    dlg.m_TemplateText = "[###User:]Start";
    dlg.OnInitDialog();
    tw::TextRenderer& r = dlg.m_TextWnd->m_Renderer;
    // Typed text is what makes loading ask. The ending " typed" also serves as the sign, further
    // down, that the text survived.
    r.InsertTextAt(r.CellCount() - 1, " typed");
    const int story = int(dlg.m_TemplatePaths.indexOf(userFile("Story.txt")));
    ASSERT_GT(story, 0);

    std::vector<tw::ChatBlock> blocks{{1, "Question?", 2}};
    tw::CTextEntrySimpleDlg block(&blocks);
    block.OnInitDialog();
    tw::TextRenderer& b = block.m_TextWnd->m_Renderer;
    b.InsertTextAt(b.CellCount() - 1, " typed");
    const QString file = documents.write("in.txt", "[###System:]Imported");
    const QString empty = documents.write("empty.txt", "");

    // The struct holds a reference to the renderer, so after load() the case sees the live text of
    // its dialog.
    const struct { const char* what; std::function<void()> load; tw::TextRenderer& text; QString after; } cases[] = {
        {"template", [&] { dlg.OnSelectTemplate(story); }, r, "[###System:]Be brief."},
        {"import", [&] { answerFileDialog(file); click(block, "import"); }, b, "[###System:]Imported"},
    };
    for (const auto& c : cases) {
        const QString typed = c.text.GetMarkedText();
        ASSERT_TRUE(typed.endsWith(" typed")) << c.what;
        // An empty answer list leaves the recorder to its default, which has to have the same
        // effect as a plain No: one question and no change.
        for (const std::vector<int>& answers : {std::vector<int>{}, std::vector<int>{tw::ui::IDNO}}) {
            twtest::MessageBoxRecorder boxes(answers);
            c.load();
            EXPECT_EQ(boxes.requests().size(), 1u) << c.what;
            EXPECT_EQ(c.text.GetMarkedText(), typed) << c.what;
        }
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});
        c.load();
        EXPECT_EQ(c.text.GetMarkedText(), c.after) << c.what;
        // One undo must bring back the whole typed text. Loading as a removal followed by an
        // insertion would need two.
        c.text.Undo();
        EXPECT_EQ(c.text.GetMarkedText(), typed) << c.what;
    }

    twtest::MessageBoxRecorder boxes;
    answerFileDialog(empty);
    click(block, "import");
    EXPECT_TRUE(boxes.lastText().contains("Nothing was changed")) << boxes.lastText().toStdString();
    // The dialog still lists the path, so the index remains valid and only the read fails.
    QFile::remove(userFile("Story.txt"));
    dlg.OnSelectTemplate(story);
    EXPECT_TRUE(boxes.lastText().contains("could not be read")) << boxes.lastText().toStdString();
    // One notice for each of the two loads: neither asks about replacing the text before it knows
    // that there is something to replace it with.
    EXPECT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(b.GetMarkedText().endsWith(" typed"));
    EXPECT_TRUE(r.GetMarkedText().endsWith(" typed"));
}
