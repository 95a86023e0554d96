// The global template editor: what it stores, what it refuses, and the
// questions it asks before edits are lost.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ai/AiDialogHook.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/AiGlobalTemplateDlg.h"
#include "ai/TextRendererWnd.h"
#include "controls/TitleControls.h"
#include "platform/Settings.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "support/TextEvents.h"

namespace {

using tw::AiGlobalTemplate;

// Every test starts from the same two templates. The dialog gets a pointer to `list` and edits it
// in place, so a test drives the dialog's handlers directly and then looks at `list` to see what
// was stored. No dialog may outlive the fixture.
class TemplateEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt widgets cannot be constructed before the application object exists, and the tests
        // below construct dialogs.
        twtest::ensureApp();
        tw::Settings::setFile(dir.file("Writer.ini"));
        // Tag 77 is one the editor does not know. It lets tests tell what the editor shows from
        // what the list holds.
        list = {{"First", "G", "", {{tw::kTagUser, "one"}}},
                {"Second", "", "", {{tw::kTagSystem, "sys"}, {tw::kTagUser, "two"}, {77, "hidden"}}}};
    }
    // The settings must stop pointing into `dir`, which is destroyed together with the fixture.
    void TearDown() override { tw::Settings::setFile(QString()); }

    // Initializes the dialog without showing it or entering a modal loop. `m_SaveList` is not set
    // here, so tests that want the file written set it themselves.
    std::unique_ptr<tw::CAiGlobalTemplateDlg> open(int start = 0)
    {
        auto d = std::make_unique<tw::CAiGlobalTemplateDlg>(&list, start);
        d->OnInitDialog();
        return d;
    }
    static tw::TextRenderer& editor(tw::CAiGlobalTemplateDlg& d) { return d.m_Editor->m_Renderer; }
    // Inserts in front of the last cell, which puts the text at the end of the last block: "one"
    // with " edited" typed becomes "one edited".
    static void type(tw::CAiGlobalTemplateDlg& d, const QString& text)
    {
        editor(d).InsertTextAt(editor(d).CellCount() - 1, text);
    }

    twtest::TempDir dir;
    std::vector<AiGlobalTemplate> list;
};

// Saving rebuilds the template from the tagged text in the editor, then cleans the group and
// description. What the editor does not show, or what stands before the first tag, does not
// survive a save.
TEST_F(TemplateEditor, ShowsTheStartTemplateAndStoresTheEditorsBlocks)
{
    auto d = open(1);
    EXPECT_EQ(d->m_TemplateChoice->currentText(), "Second");
    EXPECT_EQ(d->m_NameEdit->text(), "Second");
    EXPECT_EQ(editor(*d).GetTextWithTagNames(), "System:sys\nUser:two");   // unknown tags are not shown
    // Filling the editor from the list must not count as an edit, or every switch of template
    // would ask about changes.
    EXPECT_FALSE(editor(*d).IsModified());

    tw::TextRenderer& r = editor(*d);
    r.InsertTextAt(0, QStringLiteral("lost "));   // before the first tag
    // Two group tags are added on purpose: the later one decides the stored group. Its tab and
    // line break are dropped and its outer spaces trimmed, so " Fav\torites \r\n" is stored as
    // "Favorites".
    r.AppendTag(tw::kTagGroup);
    r.AppendText(QStringLiteral("  \tOld \n"));
    r.AppendTag(tw::kTagGroup);
    r.AppendText(QStringLiteral(" Fav\torites \r\n"));
    r.AppendTag(tw::kTagDescription);
    r.AppendText(QStringLiteral("Line\none "));
    d->m_NameEdit->setText(QStringLiteral("Renamed \u00E9"));
    twtest::MessageBoxRecorder boxes;
    d->OnSaveTemplate();
    EXPECT_TRUE(boxes.requests().empty());
    const AiGlobalTemplate& t = list[1];
    // The list holds names as single bytes of the code page, while the name field and the choice
    // list hold Unicode: U+00E9 becomes the byte E9.
    EXPECT_EQ(t.name, "Renamed \xE9");
    EXPECT_EQ(t.group, "Favorites");
    EXPECT_EQ(t.description, "Lineone");
    // System and User as shown, plus two groups and a description, make five. The block with tag
    // 77 was not in the editor and is gone.
    ASSERT_EQ(t.blocks.size(), 5u);
    // The line break in front of the next tag belongs to the block before it, so "sys" comes back
    // as "sys\n".
    EXPECT_EQ(t.blocks[0], (tw::AiTemplateBlock{tw::kTagSystem, "sys\n"}));
    EXPECT_EQ(d->m_TemplateChoice->itemText(1), QStringLiteral("Renamed \u00E9"));
    EXPECT_EQ(d->m_TemplateChoice->currentIndex(), 1);
    EXPECT_FALSE(r.IsModified());

    // Loading again from the list shows that the text before the first tag was not stored: it
    // belonged to no block.
    d->LoadTemplate(1);
    EXPECT_FALSE(r.GetPlainText().contains(QStringLiteral("lost")));
}

// Each refusal is checked twice over: by the message and by the list, which must still hold what
// the last successful save put there.
TEST_F(TemplateEditor, SaveRefusesWhatCannotBeStored)
{
    // Compared whole with the dialog's question, so any change of the wording there has to be made
    // here too.
    const QString unrealized = QStringLiteral(
        "You are have unrealized tags (written as text instead as a Tag, such as 'System:'). Unrealized tags will "
        "not work as intended.\nSave Anyway?");
    {
        auto d = open();
        d->m_NameEdit->setText(QStringLiteral("New Template"));
        twtest::MessageBoxRecorder boxes;
        d->OnSaveTemplate();
        EXPECT_EQ(boxes.lastText(), "Please name the template first., Don't use 'New Template'");
        EXPECT_EQ(list[0].name, "First");
    }
    {
        auto d = open();
        // A word with a colon is not enough to raise the question; "Comment:" passes, while
        // "System:" below does not.
        type(*d, QStringLiteral("\nComment: fine"));
        twtest::MessageBoxRecorder none;
        d->OnSaveTemplate();
        EXPECT_TRUE(none.requests().empty());
        EXPECT_EQ(list[0].blocks[0].text, "one\nComment: fine");

        type(*d, QStringLiteral("\nSystem: not a tag"));
        // The recorders in this block are alive together, and the newest one receives the message.
        // Answering No stores nothing but leaves the typed line in the editor, so the next save
        // meets the same question.
        twtest::MessageBoxRecorder no({tw::ui::IDNO});
        d->OnSaveTemplate();
        EXPECT_EQ(no.lastText(), unrealized);
        EXPECT_EQ(list[0].blocks[0].text, "one\nComment: fine");
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});
        d->OnSaveTemplate();
        // After Yes the line is stored as ordinary text inside the user block; it does not become
        // a system block.
        EXPECT_EQ(list[0].blocks[0].text, "one\nComment: fine\nSystem: not a tag");

        editor(*d).SetText({});
        type(*d, QStringLiteral("no tags at all"));
        twtest::MessageBoxRecorder boxes;
        d->OnSaveTemplate();
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("You don't have any valid Tags.")));
        EXPECT_EQ(list[0].blocks.size(), 1u);
    }
    // With an empty list the start index 0 has nothing to select, so the current index is -1 and
    // even a valid name has no template to be saved to.
    list.clear();
    auto d = open();
    EXPECT_EQ(d->m_nCurrentIndex, -1);
    d->m_NameEdit->setText(QStringLiteral("Mine"));
    twtest::MessageBoxRecorder boxes;
    d->OnSaveTemplate();
    EXPECT_EQ(boxes.lastText(), "Please select a template first to edit or Create New");
}

// A new template's name "New Template" is the program's: a click into it and
// a word, a paste, a drop or an input method's text take its place whole,
// also when the template is chosen again after another one.
TEST_F(TemplateEditor, TheNewTemplatesNameGivesWayWhole)
{
    // Each way reaches the line edit by a different event, so handling key presses alone would not
    // be enough.
    const struct {
        const char* name;
        std::function<void(QLineEdit*)> bring;
    } ways[] = {
        {"a click in the middle, then keys", [](QLineEdit* e) {
             // The click lands near the end of "New Te". In a plain line edit the keys would then
             // go in at the cursor and give something like "New TeNoirmplate".
             QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier,
                               QPoint(e->fontMetrics().horizontalAdvance("New Te"), e->height() / 2));
             QTest::keyClicks(e, QStringLiteral("Noir"));
         }},
        {"an input method", [](QLineEdit* e) {
             e->setFocus();
             twtest::commitText(e, QStringLiteral("Noir"));
         }},
        {"a paste", [](QLineEdit* e) {
             e->setFocus();
             // The paste takes whatever the clipboard holds, so the word has to be there first.
             QGuiApplication::clipboard()->setText(QStringLiteral("Noir"));
             QTest::keySequence(e, QKeySequence::Paste);
         }},
        {"a drop", [](QLineEdit* e) { twtest::dropText(e, QStringLiteral("Noir")); }},
    };
    for (const auto& w : ways) {
        for (const bool again : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (again ? ", chosen again" : ""));
            // SetUp runs once for the whole test, while each of the eight rounds adds a template;
            // without this reset the list would grow and index 1 would no longer be the new one.
            list = {{"First", "G", "", {{tw::kTagUser, "one"}}}};
            auto d = open(0);
            d->show();
            d->activateWindow();
            // Focus and input events behave as for a user only in an active window, so the round
            // stops here if the window does not become active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
            twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
            d->OnAddNew();
            ASSERT_EQ(list.size(), 2u);
            if (again) {
                // Moving the choice and telling the dialog about it are two steps here: the test
                // calls the handler itself after each change of index.
                d->m_TemplateChoice->setCurrentIndex(0);
                d->OnChooseTemplate(0);
                d->m_TemplateChoice->setCurrentIndex(1);
                d->OnChooseTemplate(1);
            }
            ASSERT_EQ(d->m_NameEdit->text(), "New Template");
            w.bring(d->m_NameEdit);
            EXPECT_EQ(d->m_NameEdit->text(), "Noir");
        }
    }
}

// A name, group or description with a letter the code page cannot hold is
// refused with the reason, by "Save Template" and by the question before a
// close alike: nothing is stored as "?", and the dialog stays open with it.
TEST_F(TemplateEditor, ANameTheCodePageCannotHoldIsRefusedNotNarrowed)
{
    // Windows-1252 has the letter U+00F3 but neither U+0141 nor U+017A, so part of this text could
    // be stored and part could not.
    const QString lodz = QStringLiteral("\u0141\u00F3d\u017A style");
    const struct {
        const char* what;
        bool name;
        uint8_t tag;   // the block that holds it, when not the name
    } fields[] = {
        {"name", true, 0},
        {"group", false, tw::kTagGroup},
        {"description", false, tw::kTagDescription},
    };
    for (const auto& f : fields) {
        for (const bool byClose : {false, true}) {
            const std::vector<AiGlobalTemplate> before = list;
            auto d = open();
            if (f.name) {
                d->m_NameEdit->setText(lodz);
            } else {
                editor(*d).AppendTag(f.tag);
                editor(*d).AppendText(lodz);
            }
            QSignalSpy finished(d.get(), &QDialog::finished);
            // On a close, Yes answers the question whether to save, which leads to the same store
            // and the same refusal as the button.
            twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
            byClose ? d->OnClose() : d->OnSaveTemplate();
            EXPECT_EQ(list, before) << f.what;
            ASSERT_FALSE(boxes.requests().empty()) << f.what;
            // The last message has to be the refusal, naming the text and the code page, and not
            // the question that came before it on a close.
            EXPECT_TRUE(boxes.lastText().contains(lodz)) << f.what << ": " << boxes.lastText().toStdString();
            EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("Windows-1252"))) << f.what;
            EXPECT_EQ(finished.size(), 0) << f.what;
            // The edit still counts as unsaved after the refusal, so a later close asks again.
            EXPECT_TRUE(d->IsTemplateEdited()) << f.what;
        }
    }
}

TEST_F(TemplateEditor, AddNewMakesOneNewTemplateEmptyOrCopied)
{
    auto d = open(1);
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDNO});
    d->OnAddNew();
    // The second call finds the "New Template" that has not been renamed yet and adds no other:
    // two templates become three, not four.
    d->OnAddNew();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].name, "New Template");
    EXPECT_EQ(list[2].blocks.size(), 6u);
    EXPECT_EQ(list[2].blocks.front(), (tw::AiTemplateBlock{tw::kTagGroup, "New"}));
    EXPECT_EQ(d->m_TemplateChoice->currentIndex(), 2);
    EXPECT_EQ(d->m_NameEdit->text(), "New Template");
    EXPECT_TRUE(editor(*d).GetTextWithTagNames().startsWith(QStringLiteral("Group:New\nDescription:")));
    EXPECT_EQ(boxes.requests().front().type & tw::ui::MB_ICONQUESTION, unsigned(tw::ui::MB_ICONQUESTION));

    // Yes copies the template that is current, so "Second" is loaded first. The copy goes into the
    // unrenamed new template and the list stays at three.
    d->LoadTemplate(1);
    twtest::MessageBoxRecorder copy({tw::ui::IDYES});
    d->OnAddNew();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].blocks, list[1].blocks);   // unknown tags are copied too
}

// The answers are tried in turn on one dialog: Cancel keeps the edits and the selection, Yes
// stores into the template being left before the other is loaded, No drops the edits.
TEST_F(TemplateEditor, ChoosingAnotherTemplateAsksBeforeEditsAreLost)
{
    auto d = open();
    type(*d, QStringLiteral(" edited"));
    {
        twtest::MessageBoxRecorder cancel({tw::ui::IDCANCEL});
        // By the time the dialog asks, the choice list already shows the new entry, so Cancel has
        // to set it back to 0.
        d->m_TemplateChoice->setCurrentIndex(1);
        d->OnChooseTemplate(1);
        EXPECT_TRUE(cancel.lastText().startsWith("The template has been modified. Do you want to save the changes?"));
        // The one question before typed text goes: "Save", keeping it, is the default.
        EXPECT_EQ(cancel.requests().front().buttonTexts, QStringList({"Save", "Discard them", "Keep editing"}));
        // These bits of a message box type select the default button; zero means the first one,
        // here "Save".
        EXPECT_EQ(cancel.requests().front().type & 0xF00u, 0u);
        EXPECT_EQ(d->m_TemplateChoice->currentIndex(), 0);
        EXPECT_EQ(editor(*d).GetPlainText(), "one edited");
    }
    {
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});
        d->OnChooseTemplate(1);
        EXPECT_EQ(list[0].blocks[0].text, "one edited");
        EXPECT_EQ(d->m_nCurrentIndex, 1);
        EXPECT_EQ(d->m_NameEdit->text(), "Second");
    }
    // The typed text goes into the user block, the last one shown; the block with tag 77 is not in
    // the editor.
    type(*d, QStringLiteral(" dropped"));
    twtest::MessageBoxRecorder no({tw::ui::IDNO});
    d->OnChooseTemplate(0);
    EXPECT_EQ(list[1].blocks[1].text, "two");
    EXPECT_EQ(editor(*d).GetPlainText(), "one edited");
    d->OnChooseTemplate(1);   // unmodified: no question
    EXPECT_EQ(no.requests().size(), 1u);
}

TEST_F(TemplateEditor, CloseAsksAndDeleteShowsWhatRemains)
{
    auto d = open();
    type(*d, QStringLiteral("!"));
    {
        twtest::MessageBoxRecorder cancel({tw::ui::IDCANCEL});
        d->OnClose();
        EXPECT_EQ(d->result(), 0);
    }
    {
        // Yes stores the edit and only then ends the dialog, with Accepted as its result.
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});
        d->OnClose();
        EXPECT_EQ(d->result(), int(QDialog::Accepted));
        EXPECT_EQ(list[0].blocks[0].text, "one!");
    }

    d = open(1);
    {
        twtest::MessageBoxRecorder no({tw::ui::IDNO});
        d->OnDelete();
        EXPECT_EQ(list.size(), 2u);
    }
    // One answer for each of the two deletes below. The first leaves "First" selected; the second
    // empties the list, and the name, the text and the choices must be cleared with it.
    twtest::MessageBoxRecorder yes({tw::ui::IDYES, tw::ui::IDYES});
    d->OnDelete();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(d->m_NameEdit->text(), "First");
    EXPECT_EQ(editor(*d).GetPlainText(), "one!");
    d->OnDelete();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(d->m_NameEdit->text(), "");
    EXPECT_EQ(editor(*d).GetPlainText(), "");
    EXPECT_EQ(d->m_TemplateChoice->count(), 0);
}

// What the editor stores reaches the file at once, whatever way the editor
// ends: its close box after "Add New" and "Save Template" leaves the new
// template in the file a later start reads. A name typed and not stored is
// asked about before any close.
TEST_F(TemplateEditor, EveryStoredChangeIsWrittenAndCloseAsksAboutANewName)
{
    const QString path = dir.file("AISettings/GlobalTemplate.tpl");
    // The folder has to exist beforehand, because saving the templates fails without it, as the
    // test of failed writes shows.
    QDir().mkpath(dir.file("AISettings"));
    auto withWriter = [&](int start) {
        auto d = open(start);
        // The dialog writes through this callback, which reads `list` and `path` by reference, so
        // each call stores the list as it is at that moment.
        d->m_SaveList = [&](QString* error) { return tw::SaveGlobalTemplates(list, path, error); };
        return d;
    };
    // Reads the file into a fresh list, so that a change made only in memory cannot pass for a
    // stored one.
    auto onDisk = [&] {
        std::vector<AiGlobalTemplate> read;
        EXPECT_TRUE(tw::LoadGlobalTemplates(read, path));
        return read;
    };
    {
        auto d = withWriter(0);
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // an empty new template
        d->OnAddNew();
        // "Add New" alone already writes: two templates and the new one, before any save.
        EXPECT_EQ(onDisk().size(), 3u);
        d->m_NameEdit->setText("Mine");
        d->OnSaveTemplate();
        // A QDialog's close event goes through reject() only while the dialog is visible; hidden,
        // it would close without the finished signal.
        d->show();
        QSignalSpy finished(d.get(), &QDialog::finished);
        EXPECT_TRUE(d->close());   // the close box
        EXPECT_EQ(finished.size(), 1);
        // The one message is the question of "Add New"; neither the save nor the close after it
        // has anything to ask.
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    std::vector<AiGlobalTemplate> read = onDisk();   // as the next start reads it
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].name, "Mine");
    EXPECT_EQ(read, list);

    // A new name typed, then "Close" or the close box: the question keeps it.
    for (const bool closeBox : {false, true}) {
        auto d = withWriter(0);
        const std::string name = closeBox ? "Renamed by the box" : "Renamed by Close";
        d->m_NameEdit->setText(QString::fromStdString(name));
        QSignalSpy finished(d.get(), &QDialog::finished);
        {
            twtest::MessageBoxRecorder keep({tw::ui::IDCANCEL});
            // reject() stands for the close box, since that is where QDialog's close event leads.
            closeBox ? d->reject() : d->OnClose();
            EXPECT_EQ(keep.requests().size(), 1u) << name;
            EXPECT_EQ(finished.size(), 0) << name;
        }
        twtest::MessageBoxRecorder save({tw::ui::IDYES});
        closeBox ? d->reject() : d->OnClose();
        EXPECT_EQ(finished.size(), 1) << name;
        EXPECT_EQ(onDisk().front().name, name);
    }

    // Delete asks with "No" as its default and writes the shorter list.
    auto d = withWriter(2);
    {
        // No answer is queued, and the template must stay: only an explicit Yes deletes.
        twtest::MessageBoxRecorder boxes;
        d->OnDelete();
        EXPECT_EQ(list.size(), 3u);
        EXPECT_EQ(boxes.requests().front().type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON2));
    }
    twtest::MessageBoxRecorder yes({tw::ui::IDYES});
    d->OnDelete();
    EXPECT_EQ(onDisk().size(), 2u);
}

// A write that fails (a full disk, the folder taken away) is said, the
// editor stays open with the list, and the close writes it once it can.
TEST_F(TemplateEditor, AFailedWriteIsToldAndKeepsTheEditorOpen)
{
    const QString folder = dir.file("AISettings");
    const QString path = folder + "/GlobalTemplate.tpl";
    auto withWriter = [&] {
        auto d = open(0);
        d->m_SaveList = [&](QString* error) { return tw::SaveGlobalTemplates(list, path, error); };
        return d;
    };
    // The folder is gone.
    {
        auto d = withWriter();
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        d->OnAddNew();
        EXPECT_TRUE(boxes.lastText().startsWith("The templates could not be saved")) << boxes.lastText().toStdString();
        EXPECT_EQ(list.size(), 3u);
        QSignalSpy finished(d.get(), &QDialog::finished);
        d->reject();
        EXPECT_EQ(finished.size(), 0);
        // Three messages in all: the question of "Add New", its failed write, and the failed write
        // that reject() tried again before refusing to close.
        EXPECT_EQ(boxes.requests().size(), 3u);
        // Once the folder is back, the same reject() writes the pending list and closes; the
        // writer does not have to save again.
        QDir().mkpath(folder);
        d->reject();
        EXPECT_EQ(finished.size(), 1);
        std::vector<AiGlobalTemplate> read;
        ASSERT_TRUE(tw::LoadGlobalTemplates(read, path));
        EXPECT_EQ(read, list);
    }
    // A full disk: the old file stays whole.
    const std::string before = twtest::readFile(path);
    // The size limit is applied to a child, so this process can go on writing. The child reports
    // by its returned text, where an empty one means that all went as expected.
    const std::string failed = twtest::inChild(
        [&]() -> std::string {
            auto d = withWriter();
            // The limit is the present size of the file, and this name of 34 characters replaces
            // "First" with its five, so the new content cannot fit.
            d->m_NameEdit->setText("A longer name than the disk allows");
            twtest::MessageBoxRecorder boxes;
            d->OnSaveTemplate();
            if (!boxes.lastText().startsWith("The templates could not be saved"))
                return "not told: " + boxes.lastText().toStdString();
            QSignalSpy finished(d.get(), &QDialog::finished);
            d->OnClose();
            if (!finished.isEmpty())
                return "closed after a failed write";
            return "";
        },
        {.fileSizeBytes = qint64(before.size())});
    EXPECT_EQ(failed, "");
    // The failed writes must not have touched the old file, not even by cutting it short.
    EXPECT_EQ(twtest::readFile(path), before);
}

// The program's templates are read as the AI pane is made. When the disk does
// not give their file then, the list in use is empty: the editor reads the file
// again before it opens, so that the writer edits the templates the file holds
// (three stay three), and while it still cannot be read it says so, does not
// open and writes nothing.
TEST_F(TemplateEditor, TemplatesTheDiskDidNotGiveAreReadAgainBeforeTheEditorOpens)
{
    const QString path = dir.file("AISettings/GlobalTemplate.tpl");
    const std::vector<AiGlobalTemplate> held{{"One", "", "", {{tw::kTagUser, "1"}}},
                                             {"Two", "", "", {{tw::kTagUser, "2"}}},
                                             {"Three", "", "", {{tw::kTagUser, "3"}}}};
    QDir().mkpath(dir.file("AISettings"));
    ASSERT_TRUE(tw::SaveGlobalTemplates(held, path));
    const std::string bytes = twtest::readFile(path);
    // This list belongs to the whole program, not to the fixture, so it is emptied before and
    // after to keep the tests apart.
    std::vector<AiGlobalTemplate>& global = tw::GlobalTemplates();
    global.clear();
    int opened = 0;
    // The hook takes the place of showing the dialog: it counts the openings, adds a template as
    // the writer would, and its return value becomes the result of RunModal. The previous hook is
    // put back at the end.
    const tw::AiDialogHook previous = tw::setAiDialogHook([&](QDialog& d) {
        ++opened;
        auto& editor = dynamic_cast<tw::CAiGlobalTemplateDlg&>(d);
        twtest::MessageBoxRecorder empty({tw::ui::IDNO});
        editor.OnAddNew();
        return int(QDialog::Accepted);
    });
    auto run = [&] {
        tw::CAiGlobalTemplateDlg d(&global, 0);
        d.m_SaveList = [&](QString* error) { return tw::SaveGlobalTemplates(global, path, error); };
        return d.RunModal();
    };
    {
        const twtest::FailingReads failing(path);
        twtest::MessageBoxRecorder boxes;
        EXPECT_FALSE(tw::LoadGlobalTemplatesFile(path));
        EXPECT_TRUE(global.empty());
        // The notice about the failed read is posted, not shown at once. It is delivered before
        // the count is taken, so that the one message expected from RunModal is the editor's own.
        QCoreApplication::sendPostedEvents();   // the read's own notice
        const size_t said = boxes.requests().size();
        EXPECT_EQ(run(), int(QDialog::Rejected));
        // The hook was not reached, so nothing could be added to the empty list and written over
        // the three stored templates.
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(boxes.requests().size(), said + 1);
        EXPECT_TRUE(boxes.lastText().startsWith("The templates could not be read")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(path)) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(twtest::readFile(path), bytes);

    // The file reads again, and RunModal fills the empty list from it before the hook runs. "Add
    // New" therefore writes four templates; without that reading the file would end up with the
    // new one alone.
    EXPECT_EQ(run(), int(QDialog::Accepted));
    EXPECT_EQ(opened, 1);
    std::vector<AiGlobalTemplate> read;
    ASSERT_TRUE(tw::LoadGlobalTemplates(read, path));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(std::vector<AiGlobalTemplate>(read.begin(), read.begin() + 3), held);
    EXPECT_EQ(read[3].name, "New Template");
    tw::setAiDialogHook(previous);
    global.clear();
}

// The check box acts on the open editor and on the settings at once, so a second dialog opened
// while the first still exists already starts with it checked.
TEST_F(TemplateEditor, AutoExpandIsRememberedAndKeysNeverEndTheDialog)
{
    auto d = open();
    EXPECT_FALSE(d->m_AutoExpand->isChecked());
    d->m_AutoExpand->click();
    EXPECT_TRUE(editor(*d).m_bAutoTagOnPaste);
    EXPECT_EQ(tw::Settings::getInt("Settings", "AutoExpandTags", 0), 1);
    auto again = open();
    EXPECT_TRUE(again->m_AutoExpand->isChecked());

    // The dialog has to be visible first, or the check after each key would say nothing about the
    // key.
    d->show();
    // By default a QDialog is rejected by Escape, and Return presses its default button; from the
    // name field neither may close the editor.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(d->m_NameEdit, Qt::Key(key));
        EXPECT_TRUE(d->isVisible()) << key;
    }
    d->hide();
}

// Makes a picture for people to look at and compares nothing. It runs only when the environment
// names a folder, and uses the program's own template file in place of the fixture's list.
TEST_F(TemplateEditor, Screenshot)
{
    const QString shots = qEnvironmentVariable("TW_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TW_SHOTS_DIR is not set";
    ASSERT_TRUE(tw::LoadGlobalTemplates(list, twtest::programDir() + "/AISettings/GlobalTemplate.tpl"));
    auto d = open(1);
    d->show();
    // Gives the window time to be laid out and painted before it is grabbed.
    QTest::qWait(500);
    QDir().mkpath(shots);
    ASSERT_TRUE(d->grab().save(QDir(shots).filePath("template-editor.png")));
}

} // namespace
