// The chat view: opening (a long chat coming in on workers), the default prompt,
// layout, keys, wheel, tags, theme, the server and prompt template commands;
// screenshots.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "ai/AiDialogHook.h"
#include "ai/AiDoc.h"
#include "ai/AiLLMSettings.h"
#include "ai/AiView.h"
#include "ai/ChatBlocks.h"
#include "ai/ChatStyles.h"
#include "ai/TextEntryDlg.h"
#include "ai/TextRendererWnd.h"
#include "core/Thread.h"
#include "core/UserDiffData.h"
#include "editor/EditorHost.h"
#include "items/TraitsItemList.h"
#include "itemviews/TraitsRLWnd.h"
#include "navigation/KeywordsDlg.h"
#include "navigation/ProjectHost.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"
#include "project/RecoveryStore.h"
#include "support/FailingReads.h"
#include "support/KillPoints.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

class ChatView : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        tw::Settings::setFile(dir.file("Writer.ini"));
        tw::setSecretKeyFile(dir.file("keys/Writer.key"));
        CUserDiffData::SetDocumentsRootForTesting(dir.file("docs"));
        CUserDiffData::SetProgramFolderForTesting(dir.file("program"));
    }
    void TearDown() override
    {
        tw::setAiDialogHook(nullptr);
        editorHost() = EditorHost{};
        tw::Settings::setFile(QString());
        tw::setSecretKeyFile(QString());
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    std::unique_ptr<tw::CAiView> open(const std::string& transcript = "", const QString& name = "c.chat")
    {
        const QString path = dir.write("chats/" + name, transcript);
        auto view = std::make_unique<tw::CAiView>();
        view->resize(900, 700);
        EXPECT_TRUE(view->OpenDocument(path));
        return view;
    }
    static QString text(tw::CAiView& v) { return v.m_Transcript.GetTextWithTagNames(); }
    static void key(QWidget& w, int k, Qt::KeyboardModifiers mods = {}, const QString& t = QString())
    {
        QKeyEvent e(QEvent::KeyPress, k, mods, t);
        QApplication::sendEvent(&w, &e);
    }

    twtest::TempDir dir;
};

} // namespace

// A project of chats, for their titles.
class ChatProject : public ProjectHost {
public:
    ProjectModel* Project() override { return &model; }
    ProjectModel model;
};

// A tree item renamed: every open chat is given its title again, and only the
// chat whose title changed is marked changed (its side file holds its title).
// While the key file cannot be read, that chat's save writes its key back as
// it was stored, and the chat nobody touched is not written at all. Once the
// key file reads again, both keys open.
TEST_F(ChatView, ARenameMarksOnlyItsChatAndNoSaveLosesAKeyThatCannotBeOpened)
{
    const std::string meta = [&] {
        tw::CAiDoc doc;
        doc.m_ApiUrl = "https://x.org/api";
        doc.m_ApiKey = "sk-chat";
        return doc.MetaBytes();
    }();
    ChatProject project;
    ScopedProjectHost host(&project);
    std::vector<std::unique_ptr<tw::CAiView>> views;
    for (const char* name : {"renamed", "untouched"}) {
        dir.write(QStringLiteral("chats/%1.meta").arg(name), meta);
        project.model.m_Items.AddDocument(nullptr, name, 0, "chats", QStringLiteral("%1.chat").arg(name), 17);
        views.push_back(open("[###User:]Q", QStringLiteral("%1.chat").arg(name)));
    }
    const QString renamedMeta = tw::CAiDoc::MetaPath(views[0]->DocumentPath());
    const QString untouchedMeta = tw::CAiDoc::MetaPath(views[1]->DocumentPath());
    const std::string untouchedBytes = twtest::readFile(untouchedMeta);
    {
        const twtest::FailingReads failing(tw::secretKeyFile());
        twtest::MessageBoxRecorder boxes;   // the key file's failed read is said
        views[0]->GetDocument()->OnOpenDocument(views[0]->DocumentPath());
        views[1]->GetDocument()->OnOpenDocument(views[1]->DocumentPath());
        EXPECT_EQ(views[0]->GetDocument()->m_ApiKey, "");
        ASSERT_TRUE(project.model.RenameItem(views[0]->DocumentPath(), "A new title"));
        for (auto& view : views) {   // as the main frame refreshes its open views
            int revision = 0, colorTag = 0, kind = 0;
            const QString path = view->DocumentPath();
            view->SetTitleAndColorTag(project.model.GetItemInfo(path, revision, colorTag, kind), revision, colorTag,
                                      path);
            view->MarkModified();
        }
        EXPECT_TRUE(views[0]->IsModified());
        EXPECT_FALSE(views[1]->IsModified());
        for (auto& view : views)
            EXPECT_TRUE(view->SaveModified());
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(twtest::readFile(untouchedMeta), untouchedBytes);
    const std::string renamedBytes = twtest::readFile(renamedMeta);
    tw::ArchiveReader ar(renamedBytes);
    ar.readI32();
    EXPECT_EQ(ar.readString(), "A new title");
    for (auto& view : views) {
        tw::CAiDoc back;
        ASSERT_TRUE(back.OnOpenDocument(view->DocumentPath()));
        EXPECT_EQ(back.m_ApiKey, "sk-chat");
    }
}

TEST_F(ChatView, ShortChatsGetTheDefaultPrompt)
{
    const struct { const char* what; std::string chat; std::string prompt; QString expect; } cases[] = {
        {"empty file, built-in prompt", "", "",
         "System:You are an expert writing assistant.\nAssistant:What are we working on today?\n"},
        {"four zero bytes", std::string(4, '\0'), "",
         "System:You are an expert writing assistant.\nAssistant:What are we working on today?\n"},
        {"comments stripped", "", "a // b\nc", "a c"},
        {"a URL line is cut", "", "see http://x.org", "see http:"},
        {"a long chat stays", "[###User:]Hello there, how are you?", "x", "User:Hello there, how are you?"},
    };
    for (const auto& c : cases) {
        QDir(dir.file("program/AISettings")).removeRecursively();
        if (!c.prompt.empty())
            dir.write("program/AISettings/DefaultPrompt.txt", c.prompt);
        auto view = open(c.chat);
        EXPECT_EQ(text(*view), c.expect) << c.what;
        EXPECT_FALSE(text(*view).contains(QChar(0))) << c.what;
    }
}

TEST_F(ChatView, UnreadableTranscriptIsReportedAndNeverWrittenOver)
{
    QDir().mkpath(dir.file("chats/bad.chat"));   // a folder where the file should be: cannot be read
    twtest::MessageBoxRecorder boxes;
    {
        tw::CAiView view;
        ASSERT_TRUE(view.OpenDocument(dir.file("chats/bad.chat")));
        EXPECT_TRUE(boxes.lastText().contains("could not be read")) << boxes.lastText().toStdString();
        view.m_Transcript.AppendText("more");
        view.GetDocument()->m_bModified = 1;
        // What is typed is kept in recovery copies like any chat's, and a
        // restored copy is still never saved over the file.
        std::vector<tw::recovery::File> files;
        ASSERT_TRUE(view.CaptureRecoveryCopy(files));
        tw::recovery::Copy copy;
        copy.files = files;
        ASSERT_TRUE(tw::recovery::finishCopy(copy, nullptr));
        const QString restored =
            tw::recovery::RecoveryStore::ExtractCopy(copy, dir.file("restoring"), QStringLiteral("recovered"), nullptr);
        ASSERT_FALSE(restored.isEmpty());
        QString error;
        ASSERT_TRUE(view.RestoreRecoveryCopy(restored, &error)) << error.toStdString();
        EXPECT_TRUE(text(view).contains(QStringLiteral("more")));
        EXPECT_TRUE(view.GetDocument()->SaveRefused());
        {
            // Save and Save All write nothing and say so; no success is reported.
            twtest::MessageBoxRecorder saving({tw::ui::IDNO});
            EXPECT_FALSE(view.SaveModified());
            EXPECT_TRUE(saving.lastText().contains("was not saved")) << saving.lastText().toStdString();
            EXPECT_FALSE(view.SaveDocument());
            EXPECT_TRUE(saving.lastText().contains("Nothing was saved")) << saving.lastText().toStdString();
            EXPECT_EQ(saving.requests().size(), 2u);
            EXPECT_TRUE(view.IsModified());
        }
        // Closing asks whether to export the conversation, drop it or keep the chat open.
        twtest::MessageBoxRecorder closing({tw::ui::IDCANCEL, tw::ui::IDNO});
        EXPECT_FALSE(view.SaveBeforeClose());
        EXPECT_TRUE(closing.lastText().contains("not saved over its file")) << closing.lastText().toStdString();
        EXPECT_TRUE(view.IsModified());
        EXPECT_TRUE(view.SaveBeforeClose());
        EXPECT_FALSE(view.IsModified());
        EXPECT_EQ(closing.requests().size(), 2u);
    }
    EXPECT_TRUE(QFileInfo(dir.file("chats/bad.chat")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.file("chats/bad.meta")));
}

// A chat whose side file could not be read keeps only this session's tags;
// its recovery copy, restored once the disk answers, takes the side file's
// own tags again and adds this session's, and the save keeps them.
TEST_F(ChatView, ARestoredCopyOfAChatWhoseSideFileWasNotReadKeepsItsTags)
{
    const QString path = dir.write("chats/c.chat", "[###User:]Hello");
    const QString meta = tw::CAiDoc::MetaPath(path);
    {
        tw::CAiDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.m_Tags.AddItem(QStringLiteral("ChatTag"), 0xE5E0D8, 0, 0, 0);
        ASSERT_TRUE(doc.OnSaveDocument(path, nullptr));
    }
    twtest::MessageBoxRecorder boxes;
    tw::recovery::Copy copy;
    {
        tw::CAiView view;
        {
            const twtest::FailingReads failing(meta);
            ASSERT_TRUE(view.OpenDocument(path));
        }
        ASSERT_TRUE(view.GetDocument()->SideFileUnread());
        view.GetDocument()->m_Tags.AddItem(QStringLiteral("Chat2"), 0xE5E0D8, 0, 0, 0);
        view.m_Transcript.AppendText(" more");
        view.GetDocument()->m_bModified = 1;
        std::vector<tw::recovery::File> files;
        ASSERT_TRUE(view.CaptureRecoveryCopy(files));
        copy.files = files;
        ASSERT_TRUE(tw::recovery::finishCopy(copy, nullptr));
        view.GetDocument()->m_bModified = 0;   // the program was killed: nothing saved
        view.m_Transcript.SetModified(false);
    }
    const QString restored =
        tw::recovery::RecoveryStore::ExtractCopy(copy, dir.file("restoring"), QStringLiteral("recovered"), nullptr);
    ASSERT_FALSE(restored.isEmpty());
    tw::CAiView view;
    ASSERT_TRUE(view.OpenDocument(path));
    QString error;
    ASSERT_TRUE(view.RestoreRecoveryCopy(restored, &error)) << error.toStdString();
    EXPECT_TRUE(text(view).contains(QStringLiteral("more")));
    ASSERT_TRUE(view.SaveModified());
    tw::CAiDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    QStringList tags;
    for (const TraitsItem& t : back.m_Tags.items)
        tags << t.text;
    EXPECT_EQ(tags, (QStringList{QStringLiteral("ChatTag"), QStringLiteral("Chat2")}));
}

// A recovery copy of a chat whose side file could not be read holds the
// settings the writer changed and the ones shown in the side file's place:
// restored, each setting the writer changed is stored as the writer set it and
// every other one as the side file holds it, whether the disk gives the side
// file at the restore or only at a later save.
TEST_F(ChatView, ARestoredCopyOfAChatWhoseSideFileWasNotReadKeepsBothSidesSettings)
{
    for (const bool failingAtRestore : {false, true}) {
        SCOPED_TRACE(failingAtRestore ? "the disk answers after the restore" : "the disk answers at the restore");
        twtest::TempDir files;
        const QString path = files.write("chats/c.chat", "[###User:]Hello");
        const QString meta = tw::CAiDoc::MetaPath(path);
        {
            tw::CAiDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(path));
            doc.m_Tags.AddItem(QStringLiteral("ChatTag"), 0xE5E0D8, 0, 0, 0);
            doc.m_Model = "disk-model";
            doc.m_FontSize = 17;
            ASSERT_TRUE(doc.OnSaveDocument(path, nullptr));
        }
        twtest::MessageBoxRecorder boxes;
        tw::recovery::Copy copy;
        {
            tw::CAiView view;
            {
                const twtest::FailingReads failing(meta);
                ASSERT_TRUE(view.OpenDocument(path));
            }
            ASSERT_TRUE(view.GetDocument()->SideFileUnread());
            view.GetDocument()->m_FontSize = 21;
            view.GetDocument()->m_Tags.AddItem(QStringLiteral("Chat2"), 0xE5E0D8, 0, 0, 0);
            view.m_Transcript.AppendText(" more");
            view.GetDocument()->m_bModified = 1;
            std::vector<tw::recovery::File> copied;
            ASSERT_TRUE(view.CaptureRecoveryCopy(copied));
            copy.files = copied;
            ASSERT_TRUE(tw::recovery::finishCopy(copy, nullptr));
            view.GetDocument()->m_bModified = 0;   // the program was killed: nothing saved
            view.m_Transcript.SetModified(false);
        }
        const QString restored = tw::recovery::RecoveryStore::ExtractCopy(copy, files.file("restoring"),
                                                                          QStringLiteral("recovered"), nullptr);
        ASSERT_FALSE(restored.isEmpty());
        tw::CAiView view;
        {
            std::optional<twtest::FailingReads> failing;
            if (failingAtRestore)
                failing.emplace(meta);
            ASSERT_TRUE(view.OpenDocument(path));
            QString error;
            ASSERT_TRUE(view.RestoreRecoveryCopy(restored, &error)) << error.toStdString();
            EXPECT_EQ(view.GetDocument()->SideFileUnread(), failingAtRestore);
        }
        ASSERT_TRUE(view.SaveModified());
        EXPECT_FALSE(view.GetDocument()->SideFileUnread());
        tw::CAiDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_EQ(back.m_FontSize, 21);
        EXPECT_EQ(back.m_Model, "disk-model");
        QStringList tags;
        back.m_Tags.AppendTextsTo(tags);
        EXPECT_EQ(tags, (QStringList{QStringLiteral("ChatTag"), QStringLiteral("Chat2")}));
    }
}

// A chat whose side file the disk did not give is saved all the same: the
// transcript is written and the side file kept as it is (said once). What the
// writer changes meanwhile in what the side file holds is not lost: while it
// cannot be read, the save says so and the chat stays modified; once the disk
// gives it again, the save reads it, puts those changes on top, and writes it
// whole.
TEST_F(ChatView, AChatWhoseSideFileCannotBeReadSavesItsTranscript)
{
    const QString path = dir.write("chats/c.chat", "[###User:]Hello");
    const QString meta = tw::CAiDoc::MetaPath(path);
    {
        tw::CAiDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.m_Tags.AddItem(QStringLiteral("ChatTag"), 0xE5E0D8, 0, 0, 0);
        doc.m_Model = "disk-model";
        doc.m_FontSize = 17;
        ASSERT_TRUE(doc.OnSaveDocument(path, nullptr));
    }
    const std::string side = twtest::readFile(meta);
    const auto count = [](const twtest::MessageBoxRecorder& boxes, const char* words) {
        return std::count_if(boxes.requests().begin(), boxes.requests().end(),
                             [&](const tw::ui::MessageBoxRequest& r) { return r.text.contains(words); });
    };
    twtest::MessageBoxRecorder boxes;
    tw::CAiView view;
    {
        const twtest::FailingReads failing(meta);
        ASSERT_TRUE(view.OpenDocument(path));
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(view.GetDocument()->SideFileUnread());
        view.m_Transcript.AppendText(" more");
        EXPECT_TRUE(view.SaveModified());
        EXPECT_FALSE(view.IsModified());
        view.m_Transcript.AppendText(" typed");
        EXPECT_TRUE(view.SaveModified());
        EXPECT_EQ(count(boxes, "The conversation was saved"), 1);

        // A tag added and a text size chosen meanwhile are on screen only.
        view.GetDocument()->m_Tags.AddItem(QStringLiteral("Chat2"), 0xE5E0D8, 0, 0, 0);
        view.GetDocument()->m_FontSize = 21;
        view.m_Transcript.AppendText(" again");
        EXPECT_FALSE(view.SaveModified());
        EXPECT_TRUE(boxes.lastText().contains("could not be saved whole")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(meta))) << boxes.lastText().toStdString();
        EXPECT_TRUE(view.IsModified());
    }
    EXPECT_TRUE(QString::fromStdString(twtest::readFile(path)).contains("more typed again"));
    EXPECT_EQ(twtest::readFile(meta), side);

    // The disk answers: the side file's own tags and settings, with this session's on top.
    EXPECT_TRUE(view.SaveModified());
    EXPECT_FALSE(view.IsModified());
    EXPECT_FALSE(view.GetDocument()->SideFileUnread());
    tw::CAiDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    QStringList tags;
    back.m_Tags.AppendTextsTo(tags);
    EXPECT_EQ(tags, (QStringList{QStringLiteral("ChatTag"), QStringLiteral("Chat2")}));
    EXPECT_EQ(back.m_Model, "disk-model");
    EXPECT_EQ(back.m_FontSize, 21);
}

// An embedding the chat cannot take is never written over unseen: one larger
// than the chat reads (256 MB) is kept as it is, said, and its editor does not
// open on an empty list that would be written over it; a damaged one is kept
// aside under a name of its own and said, and the editor opens on a new one.
TEST_F(ChatView, AnEmbeddingTheChatCannotTakeIsKeptAndSaid)
{
    for (const bool tooLarge : {true, false}) {
        SCOPED_TRACE(tooLarge ? "too large" : "damaged");
        twtest::TempDir files;
        const QString path = files.write("chats/c.chat", "[###User:]Hello");
        const QString embedding = tw::CAiDoc::EmbeddingPath(path);
        ASSERT_TRUE(tw::SaveChatBlocksFile(embedding, {{4, "Canon", 1}}));
        std::string held = twtest::readFile(embedding);
        const qint64 size = tooLarge ? (qint64(256) << 20) + 1 : qint64(held.size()) - 2;
        ASSERT_TRUE(QFile::resize(embedding, size));   // sparse when larger: nothing is written
        if (!tooLarge)
            held.resize(size_t(size));
        bool edited = false;
        tw::setAiDialogHook([&](QDialog&) {
            edited = true;
            return int(QDialog::Rejected);
        });
        twtest::MessageBoxRecorder boxes;
        tw::CAiView view;
        ASSERT_TRUE(view.OpenDocument(path));
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(embedding))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(tooLarge ? "too large" : "damaged")) << boxes.lastText().toStdString();
        view.OnCommand(tw::CAiView::ID_EDIT_EMBEDDING);
        EXPECT_EQ(edited, !tooLarge);
        QString kept = embedding;
        if (tooLarge) {
            EXPECT_TRUE(boxes.lastText().contains("could not be read")) << boxes.lastText().toStdString();
        } else {
            const QStringList aside =
                QDir(files.file("chats")).entryList({QStringLiteral("c.emb1.damaged-*")}, QDir::Files);
            ASSERT_EQ(aside.size(), 1);
            kept = files.file("chats/" + aside.front());
        }
        EXPECT_EQ(QFileInfo(kept).size(), size);
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(qint64(held.size())).toStdString(), held);
    }
}

// A recovery copy takes the chat's embedding file (up to 256 MB) without
// reading it on the window thread: the writer thread reads it as it stores
// the copy; a chat without one stores none.
TEST_F(ChatView, RecoveryCopyLeavesTheEmbeddingToTheWriterThread)
{
    for (const bool withEmbedding : {true, false}) {
        SCOPED_TRACE(withEmbedding ? "with an embedding" : "without one");
        auto view = open("[###User:]Hello", withEmbedding ? "e.chat" : "n.chat");
        const std::string embedding(300000, 'e');
        if (withEmbedding)
            dir.write("chats/e.emb1", embedding);
        view->m_Transcript.AppendText(" more");
        view->m_Transcript.SetModified(true);
        std::vector<tw::recovery::File> files;
        ASSERT_TRUE(view->CaptureRecoveryCopy(files));
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files[2].suffix, QStringLiteral(".emb1"));
        EXPECT_TRUE(files[2].bytes.empty());   // not read here
        tw::recovery::Copy copy;
        copy.files = std::move(files);
        ASSERT_TRUE(tw::recovery::finishCopy(copy, nullptr));
        if (withEmbedding) {
            ASSERT_EQ(copy.files.size(), 3u);
            EXPECT_EQ(copy.files[2].bytes, embedding);
        } else {
            EXPECT_EQ(copy.files.size(), 2u);
        }
    }
}

// Whoever closes the chat asks it to save first; destroying the view writes nothing.
TEST_F(ChatView, SavesTheTranscriptAndSideFileBeforeItCloses)
{
    QString path;
    {
        auto view = open();
        path = view->DocumentPath();
        view->m_Transcript.AppendText("Lost");
    }
    EXPECT_EQ(twtest::readFile(path).find("Lost"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(tw::CAiDoc::MetaPath(path)));
    {
        auto view = open();
        view->m_Transcript.AppendText("Note");
        EXPECT_TRUE(view->SaveBeforeClose());
    }
    EXPECT_TRUE(twtest::readFile(path).find("Note") != std::string::npos);
    EXPECT_TRUE(QFileInfo::exists(tw::CAiDoc::MetaPath(path)));
}

// A save killed at any moment leaves the chat's old transcript with its old
// side file or its new transcript with the new one: opened again, the chat
// shows the settings and smart tags it was saved with, and no file of the
// save is left behind.
TEST_F(ChatView, ASaveKilledAtAnyMomentKeepsTheTranscriptWithItsOwnSideFile)
{
    struct Shown {
        QString transcript, model;
        QStringList tags;
        int fontSize = 0;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [](tw::CAiView& v) {
        Shown s{text(v), v.GetDocument()->m_Model, {}, v.GetDocument()->m_FontSize};
        v.GetDocument()->m_Tags.AppendTextsTo(s.tags);
        return s;
    };
    auto view = open("[###User:]Where does the road to the harbour begin?");
    const QString path = view->DocumentPath();
    const QString folder = QFileInfo(path).absolutePath();
    tw::CAiDoc& doc = *view->GetDocument();
    doc.m_Tags.AddItem(QStringLiteral("Harbour"), 0xE5E0D8, 0, 0, 0);
    doc.m_Model = "old-model";
    doc.m_FontSize = 13;
    doc.m_bModified = 1;
    ASSERT_TRUE(view->SaveModified());
    const std::string oldTranscript = twtest::readFile(path);
    const std::string oldSide = twtest::readFile(tw::CAiDoc::MetaPath(path));
    const Shown before = shown(*view);
    // The writer goes on: the conversation, a tag, the model and the text size change.
    view->m_Transcript.AppendText(" At the old mill.");
    doc.m_Tags.AddItem(QStringLiteral("Mill"), 0xE5E0D8, 0, 0, 0);
    doc.m_Model = "new-model";
    doc.m_FontSize = 19;
    doc.m_bModified = 1;
    const Shown after = shown(*view);
    ASSERT_NE(after.transcript, before.transcript);

    bool finished = false;
    for (int n = 1; !finished; ++n) {
        SCOPED_TRACE("killed before name change " + std::to_string(n));
        ASSERT_LT(n, 40) << "the save never finished";
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + u'/' + name);
        dir.write("chats/c.chat", oldTranscript);
        dir.write("chats/c.meta", oldSide);
        const std::string child = twtest::inChild(
            [&] {
                twtest::killBeforeNameChange(n);
                return std::string(view->SaveModified() ? "saved" : "failed");
            },
            {});
        finished = child == "saved";
        ASSERT_TRUE(finished || child.starts_with("the child ended by signal 9")) << child;

        twtest::MessageBoxRecorder boxes;
        tw::CAiView again;
        ASSERT_TRUE(again.OpenDocument(path));
        again.FinishLoading();
        const Shown reopened = shown(again);
        ASSERT_TRUE(reopened.transcript == before.transcript || reopened.transcript == after.transcript)
            << reopened.transcript.toStdString();
        EXPECT_TRUE(reopened == (reopened.transcript == after.transcript ? after : before))
            << reopened.model.toStdString() << " " << reopened.tags.join(u',').toStdString() << " "
            << reopened.fontSize;
        EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
        if (finished) {
            EXPECT_EQ(reopened, after);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"c.chat", "c.meta"}));
    }
}

// Clear asks before a conversation goes, since its undo step goes with the
// tab: "Keep", the default, leaves the chat, its undo steps and its file as
// they were; "Clear" is one undo step. A chat that holds only what Clear
// leaves is not asked about, and Clear takes no step there.
TEST_F(ChatView, ClearAsksBeforeTheConversationGoes)
{
    const std::string chat = "[###User:]Where does the keeper live?\n[###Assistant:]On the rock, alone.";
    auto view = open(chat);
    const QString path = view->DocumentPath();
    const QString before = text(*view);
    ASSERT_FALSE(view->IsModified());
    const size_t steps = view->m_Transcript.UndoCount();
    {
        twtest::MessageBoxRecorder boxes;   // not answered: the default
        view->OnCommand(tw::CAiView::ID_CLEAR);
        ASSERT_EQ(boxes.requests().size(), 1u);
        const tw::ui::MessageBoxRequest& asked = boxes.requests().front();
        EXPECT_EQ(asked.type & 0x0Fu, unsigned(tw::ui::MB_YESNO));
        EXPECT_EQ(asked.type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON2));
        EXPECT_EQ(asked.buttonTexts, QStringList({"Clear", "Keep"}));
        EXPECT_EQ(text(*view), before);
        EXPECT_EQ(view->m_Transcript.UndoCount(), steps);
        EXPECT_FALSE(view->IsModified());
        EXPECT_TRUE(view->SaveBeforeClose());
        EXPECT_EQ(twtest::readFile(path), chat);
    }
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    view->OnCommand(tw::CAiView::ID_CLEAR);
    const QString cleared = "System:You are an expert writing assistant.\nAssistant:What are we working on today?\n";
    EXPECT_EQ(text(*view), cleared);
    EXPECT_EQ(view->m_Transcript.UndoCount(), steps + 1);
    EXPECT_TRUE(view->IsModified());
    view->OnCommand(tw::CAiView::ID_CLEAR);
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(view->m_Transcript.UndoCount(), steps + 1);
    view->m_Transcript.Undo();
    EXPECT_EQ(text(*view), before);
}

// A side file that cannot be replaced fails the save before the transcript
// is written: the chat file keeps what it had and the chat stays modified.
TEST_F(ChatView, AReadOnlySideFileFailsTheSaveBeforeTheTranscriptIsWritten)
{
    auto view = open("Earlier words.");
    const QString path = view->DocumentPath();
    const QString meta = tw::CAiDoc::MetaPath(path);
    dir.write("chats/c.meta", "old side file");
    QFile::setPermissions(meta, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    view->m_Transcript.AppendText("Note");
    twtest::MessageBoxRecorder boxes;
    EXPECT_FALSE(view->SaveBeforeClose());
    EXPECT_EQ(twtest::readFile(path), "Earlier words.");
    EXPECT_EQ(twtest::readFile(meta), "old side file");
    EXPECT_TRUE(view->IsModified());
    QFile::setPermissions(meta, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(view->SaveBeforeClose());
    EXPECT_NE(twtest::readFile(path).find("Note"), std::string::npos);
}

// A message typed and not sent is asked about before the chat closes; the
// default keeps the chat open.
TEST_F(ChatView, ClosingWithAnUnsentMessageAsks)
{
    auto view = open("[###User:]Hello there, how are you?");
    view->m_Input.ReplaceText("half a question");
    for (const int answer : {0, int(tw::ui::IDNO)}) {
        twtest::MessageBoxRecorder boxes(answer ? std::vector<int>{answer} : std::vector<int>{});
        EXPECT_FALSE(view->SaveBeforeClose()) << answer;
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("has not been sent")) << boxes.lastText().toStdString();
        EXPECT_EQ(boxes.requests().front().buttonTexts, QStringList({"Close the chat", "Keep editing"}));
        EXPECT_EQ(boxes.requests().front().type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON2));
    }
    EXPECT_EQ(view->m_Input.GetPlainText(), "half a question");
    twtest::MessageBoxRecorder yes({tw::ui::IDYES});
    EXPECT_TRUE(view->SaveBeforeClose());
    view->m_Input.ReplaceText("  \n ");
    twtest::MessageBoxRecorder none;
    EXPECT_TRUE(view->SaveBeforeClose());
    EXPECT_TRUE(none.requests().empty());
}

TEST_F(ChatView, InputRowGrowsWithItsTextUpToAThird)
{
    EXPECT_EQ(tw::CAiView::InputRowHeight(400, 450), 150);
    EXPECT_EQ(tw::CAiView::InputRowHeight(60, 450), 100);
    EXPECT_EQ(tw::CAiView::InputRowHeight(120, 450), 120);
    // A short view (a small screen, a large scale factor): the transcript keeps two thirds.
    EXPECT_EQ(tw::CAiView::InputRowHeight(60, 140), 46);
    EXPECT_EQ(tw::CAiView::InputRowHeight(400, 140), 46);
    EXPECT_EQ(tw::CAiView::InputRowHeight(60, 0), 0);

    auto view = open();
    view->Relayout();
    const tw::RECT input = view->NodeRect(tw::CAiView::kInputRow);
    EXPECT_EQ(input.height(), 100);
    EXPECT_EQ(view->NodeRect(tw::CAiView::kToolStrip).bottom, 700);
    EXPECT_EQ(view->NodeRect(tw::CAiView::kTranscript).top, view->TopOffset());
    EXPECT_EQ(view->NodeRect(tw::CAiView::kRunStrip).width(), 100);
}

// A short view (the chat at a scale factor of 2 in a 1600 x 1000 window):
// the transcript keeps a third of the room under the title at least, and the
// input keeps a row to type in; the tool strip keeps its buttons whole.
TEST_F(ChatView, AShortViewKeepsRoomForTheTranscript)
{
    auto view = open();
    view->m_Input.ReplaceText(QStringLiteral("a question"));
    for (const int room : {120, 140, 180, 260}) {
        SCOPED_TRACE(room);
        view->resize(800, view->TopOffset() + room);
        view->Relayout();
        EXPECT_GE(view->NodeRect(tw::CAiView::kTranscript).height(), room / 3);
        EXPECT_GT(view->NodeRect(tw::CAiView::kInputText).height(), 0);
        EXPECT_EQ(view->NodeRect(tw::CAiView::kToolStrip).height(), 40);
        EXPECT_EQ(view->NodeRect(tw::CAiView::kToolStrip).bottom, view->TopOffset() + room);
    }
}

// The chat as a 1600 x 1000 main window at a scale factor of 2 shows it (468
// x 218), narrower, and roomy: the transcript keeps half the room under the
// title, every button shown lies whole inside the view and its strip, and
// the tool buttons the strip has no room for are in the menu of "More", whose
// entries run their commands.
TEST_F(ChatView, AChatAtAScaleOfTwoKeepsHalfForTheTranscriptAndEveryButton)
{
    auto view = open();
    view->show();
    view->m_Input.ReplaceText(QStringLiteral("a question"));
    const QStringList tools{"Server Settings", "CTX",        "Prompt Template", "Roleplay",
                            "Remove Last",     "Regenerate", "Reverse Roles",   "Continue"};
    const auto inside = [](const tw::WRect& r, const tw::RECT& node) {
        return QRect(node.left, node.top, node.width(), node.height()).contains(r.toQRect());
    };
    for (const QSize size : {QSize(468, 218), QSize(330, 218), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        view->resize(size);
        view->Relayout();
        view->grab();   // painted: the strips lay their buttons out
        const int room = size.height() - view->TopOffset();
        EXPECT_GE(view->NodeRect(tw::CAiView::kTranscript).height(), room / 2);
        const tw::RECT whole{0, 0, size.width(), size.height()};
        for (const auto& run : view->m_RunButtons.items)
            EXPECT_TRUE(!run.visible || inside(run.rect, view->NodeRect(tw::CAiView::kRunStrip)))
                << run.label.toStdString();
        QStringList reached;
        const tw::ButtonRendererItem* more = nullptr;
        for (const auto& item : view->m_ToolButtons.items) {
            if (!item.visible || item.kind == tw::ButtonRendererItem::Label)
                continue;
            EXPECT_TRUE(inside(item.rect, whole) && inside(item.rect, view->NodeRect(tw::CAiView::kToolStrip)))
                << item.label.toStdString();
            if (item.id == tw::CAiView::kMoreTools)
                more = &item;
            else
                reached << item.label;
        }
        EXPECT_EQ(more != nullptr, size.width() < 900);
        if (more) {
            QSignalSpy commands(view.get(), &tw::CAiView::commandRequested);
            QTimer::singleShot(0, view.get(), [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                QAction* reverse = nullptr;
                for (QAction* a : menu->actions()) {
                    reached << a->text();
                    if (a->text() == "Reverse Roles")
                        reverse = a;
                }
                ASSERT_NE(reverse, nullptr);
                menu->setActiveAction(reverse);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, more->rect.toQRect().center());
            ASSERT_EQ(commands.count(), 1);
            EXPECT_EQ(commands.front().front().toInt(), tw::CAiView::ID_REVERSE_ROLES);
        }
        EXPECT_EQ(reached, tools);
    }
}

TEST_F(ChatView, ReturnSendsOnlyFromAnIdleInputWithoutShiftOrCtrl)
{
    auto view = open();
    QSignalSpy starts(view.get(), &tw::CAiView::startRequested);
    key(*view, Qt::Key_H, {}, "h");
    key(*view, Qt::Key_Return, Qt::ShiftModifier, "\r");
    key(*view, Qt::Key_Return, Qt::ControlModifier, "\r");
    EXPECT_EQ(starts.count(), 0);
    EXPECT_EQ(view->m_Input.GetPlainText(), "h\n\n");
    key(*view, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(starts.count(), 1);
    view->SetBusy(true);
    key(*view, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(starts.count(), 1);
    view->SetBusy(false);
    view->ActivateInput(false);
    key(*view, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(starts.count(), 1);
}

// Keys typed into the input are taken back a word at a time, as the chapter's
// typing is; Ctrl+Y makes them again.
TEST_F(ChatView, CtrlZTakesBackTheInputsTypingAWordAtATime)
{
    auto view = open();
    for (const QChar c : QStringLiteral("Hello world"))
        key(*view, c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()), {}, QString(c));
    key(*view, Qt::Key_Backspace);
    key(*view, Qt::Key_Backspace);
    const auto input = [&] { return view->m_Input.GetPlainText(); };
    EXPECT_EQ(input(), "Hello wor");
    const QStringList undone = {"Hello world", "Hello ", ""};
    for (const QString& expected : undone) {
        key(*view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(input(), expected);
    }
    key(*view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(input(), "Hello ");
}

TEST_F(ChatView, CtrlWheelChangesBothFontsWithoutScrolling)
{
    auto view = open();
    for (int i = 0; i < 40; ++i)
        view->m_Transcript.AppendText("line\n");
    view->m_Transcript.SetCaret(0);
    view->Relayout();
    const int before = view->m_Transcript.FontSize();
    const QPointF at(100, view->NodeRect(tw::CAiView::kTranscript).top + 20);
    // Down would scroll the transcript without Ctrl.
    QWheelEvent down(at, view->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(view.get(), &down);
    const int smaller = view->m_Transcript.FontSize();
    EXPECT_LT(smaller, before);
    EXPECT_EQ(view->m_Input.FontSize(), smaller);
    EXPECT_EQ(view->m_Transcript.FirstLine(), 0);
    EXPECT_EQ(tw::Settings::getInt("Settings", "FontSize", 0), smaller);
    QWheelEvent up(at, view->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &up);
    EXPECT_EQ(view->m_Transcript.FontSize(), before);
    EXPECT_EQ(view->m_Input.FontSize(), before);
    QWheelEvent plain(at, view->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &plain);
    EXPECT_GT(view->m_Transcript.FirstLine(), 0);
    EXPECT_EQ(view->m_Transcript.FontSize(), before);
}

// After a smart tag is clicked, the writer's keys go on into the chat: after
// a tag's command (a web page) at once, after a click that only selects a tag
// with the first key the row has no use for.
TEST_F(ChatView, KeysTypedAfterASmartTagClickGoIntoTheChat)
{
    QStringList pages;
    tw::ui::Hooks saved = tw::ui::hooks();
    tw::ui::Hooks h = saved;
    h.openExternal = [&pages](const QString& target) {
        pages << target;
        return true;
    };
    tw::ui::setHooks(h);
    const struct {
        const char* what;
        int trigger;
        int pages;
    } cases[] = {
        {"a web page tag", 0, 1},
        {"a tag that waits for a double click", 1, 0},
    };
    for (const auto& c : cases) {
        pages.clear();
        auto view = open();
        TraitsItemList& tags = view->GetDocument()->m_Tags;
        tags.AddItem(QStringLiteral("Sea"), 0xE0E0E0, 2, 0, 0);
        tags.items.back().extra1 = 2;
        tags.items.back().extra2 = c.trigger;
        tags.items.back().note = QStringLiteral("https://example.org/");
        auto* row = view->findChild<tw::CTraitsRLWnd*>(QStringLiteral("TopBarTags"));
        ASSERT_NE(row, nullptr);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->ActivateInput(false);
        view->setFocus();
        row->grab();   // lays the tags out where the row paints them
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, tags.items.back().rect.center());
        QCoreApplication::sendPostedEvents();   // the row's click notice comes queued
        EXPECT_EQ(pages.size(), c.pages) << c.what;
        for (const QChar ch : QStringLiteral("ab c"))
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), view.get()) << c.what;
        EXPECT_TRUE(view->m_Transcript.GetPlainText().contains("ab c\n"))
            << c.what << ": " << view->m_Transcript.GetPlainText().toStdString();
    }
    tw::ui::setHooks(saved);
}

TEST_F(ChatView, DoubleClickInTheTranscriptAsksForAForcedLookUp)
{
    std::vector<std::string> asked;
    editorHost().requestThesaurusLookup = [&](const QString& w, const std::string& ctx, bool forced) {
        EXPECT_TRUE(ctx.empty());
        EXPECT_TRUE(forced);
        asked.push_back(w.toStdString());
    };
    dir.write("program/AISettings/DefaultPrompt.txt", "Lantern");
    auto view = open();
    view->show();
    view->Relayout();
    const tw::RECT t = view->NodeRect(tw::CAiView::kTranscript);
    const QPointF at(t.left + 20, t.top + 8);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(view.get(), &dbl);
    EXPECT_EQ(asked, std::vector<std::string>{"Lantern"});
    const tw::RECT i = view->NodeRect(tw::CAiView::kInputText);
    const QPointF in(i.left + 5, i.top + 5);
    QMouseEvent dbl2(QEvent::MouseButtonDblClick, in, view->mapToGlobal(in), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(view.get(), &dbl2);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ChatView, FunctionTagsOpenTheirCommandsAndTheEmbeddingLabelsItsTag)
{
    const QString chat = dir.write("chats/e.chat", "");
    ASSERT_TRUE(tw::SaveChatBlocksFile(tw::CAiDoc::EmbeddingPath(chat), {{4, "Story bible\nmore", 4}, {1, "x", 1}}));
    tw::CAiView view;
    ASSERT_TRUE(view.OpenDocument(chat));
    EXPECT_EQ(view.m_Transcript.GetStyle(6).label, "Story bible");
    EXPECT_EQ(view.m_Transcript.GetStyle(7).label, "Documents: None");

    QSignalSpy commands(&view, &tw::CAiView::commandRequested);
    QStringList opened;
    tw::setAiDialogHook([&](QDialog& d) {
        opened << d.windowTitle();
        return int(QDialog::Rejected);
    });
    CKeywordsDlg::SetRunHook([&](CKeywordsDlg&) {
        opened << "smart tags";
        return int(tw::ui::IDCANCEL);
    });
    view.m_Transcript.InsertTagAt(0, 6);
    view.m_Transcript.InsertTagAt(0, 7);
    view.m_Transcript.InsertTagAt(0, 1);
    view.m_Transcript.ClickTag(0);
    view.m_Transcript.ClickTag(1);
    view.m_Transcript.ClickTag(2);
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands[0][0].toInt(), tw::CAiView::ID_EDIT_DOCUMENTS);
    EXPECT_EQ(commands[1][0].toInt(), tw::CAiView::ID_EDIT_EMBEDDING);
    EXPECT_EQ(opened, QStringList({"smart tags", "Embedding"}));
    CKeywordsDlg::SetRunHook(nullptr);
}

TEST_F(ChatView, ThemeCommandTwiceRestoresTheScheme)
{
    auto view = open();
    const tw::COLORREF light = view->m_Transcript.m_BackColor;
    EXPECT_EQ(light, 0xE5E5E5u);
    view->OnCommand(tw::CAiView::ID_DARK_THEME);
    EXPECT_EQ(view->m_Transcript.m_BackColor, 0x1D1E1Fu);
    EXPECT_EQ(view->m_Input.m_BackColor, 0x33312Fu);
    EXPECT_EQ(tw::Settings::getInt("Settings", "AiDefaultDarkTheme", -1), 1);
    view->OnCommand(tw::CAiView::ID_DARK_THEME);
    EXPECT_EQ(view->m_Transcript.m_BackColor, light);
    EXPECT_EQ(tw::Settings::getInt("Settings", "AiDefaultDarkTheme", -1), 0);
    EXPECT_TRUE(view->IsModified());
}

TEST_F(ChatView, ServerSettingsOpenOnTheChatsOwnServerOrTheStoredOnes)
{
    auto view = open();
    QString shownUrl, offeredUrl;
    bool ollama = false;
    tw::setAiDialogHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<tw::CAiLLMSettings&>(d);
        shownUrl = dlg.findChild<QLineEdit*>("ollamaUrl")->text();
        offeredUrl = dlg.findChild<QLineEdit*>("ollamaUrl")->placeholderText();
        ollama = dlg.findChild<QRadioButton*>("kind1")->isChecked();
        EXPECT_EQ(dlg.windowTitle(), "Server Settings - AI Chat");
        dlg.findChild<QLineEdit*>("ollamaModel")->setText("qwen");
        dlg.OnSet();
        return dlg.result();
    });
    {
        twtest::MessageBoxRecorder boxes;   // the cloud kind without a key is refused
        view->OnCommand(tw::CAiView::ID_LLM_SETTINGS);   // no server yet: the stored settings, the cloud kind
    }
    EXPECT_FALSE(ollama);
    EXPECT_EQ(shownUrl, "");   // nothing stored: the usual address is only offered
    EXPECT_EQ(offeredUrl, "http://127.0.0.1:11434");

    tw::CAiDoc* doc = view->GetDocument();
    doc->m_ApiUrl = "http://127.0.0.1:7777";
    doc->m_ApiType = 1;
    doc->m_Model = "llama3";
    doc->m_bModified = 0;
    view->OnCommand(tw::CAiView::ID_LLM_SETTINGS);
    EXPECT_TRUE(ollama);
    EXPECT_EQ(shownUrl, "http://127.0.0.1:7777");
    EXPECT_EQ(doc->m_Model, "qwen");
    EXPECT_EQ(doc->m_ApiKey, "no_key");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(tw::Settings::getString("Settings", "Current_Model"), "qwen");
}

TEST_F(ChatView, PromptTemplateSetAsDefaultAndUseNow)
{
    dir.write("program/AISettings/DefaultPrompt.txt", "[###User:]Shipped prompt text here");
    auto view = open();
    const QString before = text(*view);
    int mode = 0;
    int runs = 0;
    QStringList reopened;
    tw::setAiDialogHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<tw::CTextEntryDlg&>(d);
        if (dlg.m_TextWnd->m_Renderer.IsModified()) {   // opened again with the text that was not saved
            reopened << dlg.m_TextWnd->m_Renderer.GetMarkedText();
            return int(QDialog::Rejected);
        }
        if (runs++ == 0) {
            EXPECT_EQ(dlg.m_TemplateText, "[###User:]Shipped prompt text here");
        }
        dlg.m_CloseMode = mode;
        dlg.m_TemplateText = "[###System:]New // gone\nprompt";
        return int(QDialog::Accepted);
    });
    view->OnCommand(tw::CAiView::ID_PROMPT_TEMPLATE);
    const QString user = dir.file("docs/Tamblewick/AISettings/DefaultPrompt.txt");
    EXPECT_NE(twtest::readFile(user).find("New // gone"), std::string::npos);
    EXPECT_EQ(text(*view), before);
    EXPECT_TRUE(reopened.isEmpty());

    QFile::remove(user);
    QDir().mkpath(user);   // the user copy cannot be written now
    {
        // Said, and the editor opens again with the text set, which Cancel may drop.
        twtest::MessageBoxRecorder boxes;
        view->OnCommand(tw::CAiView::ID_PROMPT_TEMPLATE);
        EXPECT_TRUE(boxes.lastText().startsWith("File could not be saved: ")) << boxes.lastText().toStdString();
        EXPECT_EQ(reopened, QStringList{"[###System:]New // gone\nprompt"});
    }
    QDir(user).removeRecursively();

    mode = 1;
    view->OnCommand(tw::CAiView::ID_PROMPT_TEMPLATE);
    EXPECT_EQ(text(*view), "System:New prompt");
    EXPECT_FALSE(QFileInfo::exists(user));
}

// A transcript the disk does not give as the chat opens (short or long) is
// never written over while the chat is open, even once the disk answers again
// and another reader reads it whole: a save of the changed chat fails and says
// why, and the chat stays changed. A side file the disk did not give holds
// the transcript back from nothing: once the disk answers, the save reads it
// again and writes the chat whole, with the side file's own settings. The
// chat unchanged closes without a word.
TEST_F(ChatView, ChatFilesTheDiskDoesNotGiveAreNeverWrittenOver)
{
    const std::string meta = [] {
        tw::CAiDoc doc;
        doc.m_ApiUrl = "https://x.org/api";
        doc.m_UserName = "Ann";
        return doc.MetaBytes();
    }();
    const std::string longChat = "[###User:]" + std::string(size_t(tw::CAiView::kChatReadOnAWorkerBytes), 'a');
    const struct { const char* what; std::string transcript; bool sideFile; } cases[] = {
        {"a short transcript", "[###User:]Q", false},
        {"a long transcript", longChat, false},
        {"the side file", "[###User:]Q", true},
    };
    for (const auto& c : cases) {
        const QString path = dir.write("chats/c.chat", c.transcript);
        const QString metaPath = dir.write("chats/c.meta", meta);
        const QString unread = c.sideFile ? metaPath : path;
        twtest::MessageBoxRecorder boxes;
        auto view = std::make_unique<tw::CAiView>();
        view->resize(900, 700);
        {
            const twtest::FailingReads failing(unread);
            ASSERT_TRUE(view->OpenDocument(path)) << c.what;
            view->FinishLoading();
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_FALSE(boxes.requests().empty()) << c.what;   // said
        EXPECT_FALSE(view->IsModified()) << c.what;
        EXPECT_TRUE(view->SaveBeforeClose()) << c.what;
        std::string bytes;
        ASSERT_TRUE(tw::readWholeFile(unread, bytes)) << c.what;   // another reader, the disk answering again
        view->m_Transcript.AppendText("more");
        const size_t said = boxes.requests().size();
        EXPECT_EQ(view->SaveModified(), c.sideFile) << c.what;
        EXPECT_EQ(boxes.requests().size(), said + (c.sideFile ? 0 : 1)) << c.what;
        EXPECT_EQ(view->IsModified(), !c.sideFile) << c.what;
        if (c.sideFile) {
            EXPECT_TRUE(QString::fromStdString(twtest::readFile(path)).endsWith("more")) << c.what;
            tw::CAiDoc back;
            ASSERT_TRUE(back.OnOpenDocument(path));
            EXPECT_EQ(back.m_ApiUrl, "https://x.org/api");
            EXPECT_EQ(back.m_UserName, "Ann");
        } else {
            EXPECT_EQ(twtest::readFile(path), c.transcript) << c.what;
            EXPECT_EQ(twtest::readFile(metaPath), meta) << c.what;
        }
        view->GetDocument()->m_bModified = 0;
        view->m_Transcript.SetModified(false);
    }
}

// A default prompt the disk does not give opens the prompt template editor
// empty; "Set as Default" then writes nothing over the file, says so, and the
// editor opens again with the text set.
TEST_F(ChatView, ADefaultPromptTheDiskDoesNotGiveIsNeverWrittenOver)
{
    const QString user = dir.write("docs/Tamblewick/AISettings/DefaultPrompt.txt", "[###User:]The writer's own prompt");
    auto view = open("[###User:]Q");
    QStringList shown;
    tw::setAiDialogHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<tw::CTextEntryDlg&>(d);
        shown << dlg.m_TextWnd->m_Renderer.GetMarkedText();
        if (shown.size() > 1)
            return int(QDialog::Rejected);
        dlg.m_TextWnd->m_Renderer.ReplaceWithString("[###System:]Typed anew");
        dlg.OnSetAsDefault();
        return dlg.result();
    });
    twtest::MessageBoxRecorder boxes;
    {
        const twtest::FailingReads failing(user);
        view->OnCommand(tw::CAiView::ID_PROMPT_TEMPLATE);
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(shown, QStringList({"", "[###System:]Typed anew"}));
    EXPECT_EQ(twtest::readFile(user), "[###User:]The writer's own prompt");
    bool told = false;
    for (const auto& r : boxes.requests())
        told = told || r.text.startsWith("File could not be saved: ");
    EXPECT_TRUE(told);
}

TEST_F(ChatView, Screenshots)
{
    // Pictures for a look only when asked for (TW_SHOTS names the folder).
    const QString shots = QString::fromLocal8Bit(qgetenv("TW_SHOTS"));
    auto keep = [&](const auto& picture, const QString& name) {
        if (!shots.isEmpty())
            picture.save(shots + QLatin1Char('/') + name);
    };
    for (int dark = 0; dark < 2; ++dark) {
        tw::Settings::setInt("Settings", "AiDefaultDarkTheme", dark);
        auto view = open("[###System:]You are an expert writing assistant. Keep the story's voice.\n"
                         "[###User:]Suggest a name for the lighthouse keeper // a comment\n"
                         "[###Assistant:]How about \"Orrin Vale\"? It sounds weathered and calm.\n",
                         QStringLiteral("shot%1.chat").arg(dark));
        view->SetTitleAndColorTag("Lighthouse ideas", 0, 3);
        view->m_Input.AppendText("And his daughter?");
        view->resize(1000, 640);
        view->show();
        view->Relayout();
        while (!view->m_Transcript.HighlightIdle())
            QThread::msleep(5);
        const QImage shot = view->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        keep(shot, QStringLiteral("chat-view-%1.png").arg(dark ? "dark" : "light"));
    }
}

namespace {

// A chat longer than the view reads at once: tags, escapes and quotes on every line.
std::string longTranscript()
{
    std::string transcript = "\xEF\xBB\xBF";
    for (int turn = 0; transcript.size() < size_t(tw::CAiView::kChatReadOnAWorkerBytes) + 4096; ++turn) {
        transcript += turn % 2 ? "[###Assistant:]" : "[###User:]";
        transcript += "Line " + std::to_string(turn) + " of \"quoted\" words [###]### and *more*\n";
    }
    return transcript;
}

bool waitUntilLoaded(tw::CAiView& view)
{
    while (view.IsLoading()) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    return !view.IsLoading();
}

} // namespace

// A long chat comes in on workers while the view answers: once it is in, the
// view holds what a transcript reading the file itself holds (tags, escapes
// and all), laid out as the window thread lays it out, with no undo step and
// nothing modified.
TEST_F(ChatView, ALongChatComesInOnWorkersAsIfReadAtOnce)
{
    const std::string transcript = longTranscript();
    const QString path = dir.write("chats/long.chat", transcript);
    tw::TextRenderer direct;
    tw::DefineChatRoleStyles(direct);
    ASSERT_TRUE(direct.LoadFromFile(path));

    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "opened before it is shown");
        tw::CAiView view;
        view.resize(900, 700);
        if (shown)
            view.show();
        ASSERT_TRUE(view.OpenDocument(path));
        EXPECT_TRUE(view.IsLoading());
        EXPECT_FALSE(view.IsModified());
        ASSERT_TRUE(waitUntilLoaded(view));
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(view.m_Transcript.GetTextWithTagNames(), direct.GetTextWithTagNames());
        EXPECT_FALSE(view.IsModified());
        EXPECT_FALSE(view.m_Transcript.CanUndo());
        EXPECT_FALSE(view.m_Transcript.m_bLocked);
        EXPECT_EQ(view.m_Transcript.Caret(), 0u);
        EXPECT_EQ(view.m_Transcript.FirstLine(), 0);
        const uint64_t n = view.m_Transcript.CellCount();
        std::vector<tw::Cell> placed(n);
        for (uint64_t i = 0; i < n; ++i)
            placed[i] = view.m_Transcript.CellAt(i);
        EXPECT_GT(placed.back().y, 0);
        const int height = view.m_Transcript.ContentHeight();
        {
            // Once more on this thread alone, one cell after the other.
            cpu_set_t all, one;
            ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            view.m_Transcript.Layout(0, true, 0);
            sched_setaffinity(0, sizeof all, &all);
        }
        EXPECT_EQ(view.m_Transcript.ContentHeight(), height);
        uint64_t moved = 0;
        for (uint64_t i = 0; i < n; ++i) {
            const tw::Cell c = view.m_Transcript.CellAt(i);
            moved += c.x != placed[i].x || c.y != placed[i].y || c.width != placed[i].width;
        }
        EXPECT_EQ(moved, 0u);
    }
    EXPECT_EQ(twtest::readFile(path), transcript);
}

// What the writer does while a long chat comes in loses nothing: a message
// typed in the input box stays there, a key in the transcript lands in the
// whole conversation, a save writes the whole conversation, and a close
// leaves the file as it was.
TEST_F(ChatView, TypingSavingOrClosingWhileALongChatComesInLosesNothing)
{
    const std::string transcript = longTranscript();
    const QString path = dir.write("chats/long.chat", transcript);
    tw::TextRenderer direct;
    tw::DefineChatRoleStyles(direct);
    ASSERT_TRUE(direct.LoadFromFile(path));
    const QString whole = direct.GetTextWithTagNames();
    const std::string saved = direct.SaveToBytes();

    {
        auto view = std::make_unique<tw::CAiView>();
        view->resize(900, 700);
        view->show();
        ASSERT_TRUE(view->OpenDocument(path));
        ASSERT_TRUE(view->IsLoading());
        for (QChar ch : QStringLiteral("And then?"))
            key(*view, ch == u' ' ? Qt::Key_Space : Qt::Key_A, {}, QString(ch));
        EXPECT_TRUE(view->IsLoading());   // typing in the input box does not wait for it
        ASSERT_TRUE(waitUntilLoaded(*view));
        EXPECT_EQ(view->m_Input.GetPlainText().remove(QChar(26)), QStringLiteral("And then?"));
        EXPECT_EQ(text(*view), whole);
    }
    {
        auto view = std::make_unique<tw::CAiView>();
        view->resize(900, 700);
        view->show();
        ASSERT_TRUE(view->OpenDocument(path));
        view->ActivateInput(false);
        key(*view, Qt::Key_X, {}, QStringLiteral("x"));
        EXPECT_FALSE(view->IsLoading());
        EXPECT_EQ(text(*view), QStringLiteral("x") + whole);
    }
    {
        auto view = std::make_unique<tw::CAiView>();
        view->resize(900, 700);
        view->show();
        ASSERT_TRUE(view->OpenDocument(path));
        view->GetDocument()->m_bModified = 1;   // the chat's settings changed
        EXPECT_TRUE(view->SaveModified());
        EXPECT_EQ(twtest::readFile(path), saved);
        EXPECT_EQ(text(*view), whole);
    }
    for (const bool modified : {false, true}) {
        dir.write("chats/long.chat", transcript);
        auto view = std::make_unique<tw::CAiView>();
        view->show();
        ASSERT_TRUE(view->OpenDocument(path));
        view->GetDocument()->m_bModified = modified ? 1 : 0;
        EXPECT_TRUE(view->SaveBeforeClose());
        view.reset();   // closed while it comes in, unless the save waited for it
        EXPECT_TRUE(WaitForHandedOffWorkers(CThread::kWaitForever));
        EXPECT_EQ(twtest::readFile(path), modified ? saved : transcript);
    }
}

// A long chat whose file turns out unreadable only when it comes in, at a
// save or close that waits for it, is written over by neither: the save
// fails and says why, and the file keeps its conversation.
TEST_F(ChatView, ALongChatFoundUnreadableByTheSaveThatWaitsForItIsNeverWrittenOver)
{
    const std::string transcript = longTranscript();
    const QString path = dir.write("chats/long.chat", transcript);
    // The folders stay open to everyone: only the file cannot be read. Root
    // reads any file, so it acts as another user while the chat comes in.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
                      | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
    ASSERT_TRUE(QFile::setPermissions(dir.file("chats"), open));
    struct Unprivileged {
        Unprivileged() { ok = geteuid() != 0 || seteuid(65534) == 0; }
        ~Unprivileged()
        {
            if (getuid() == 0)
                EXPECT_EQ(seteuid(0), 0);
        }
        bool ok = false;
    };
    const struct {
        const char* what;
        bool (tw::CAiView::*close)();
    } cases[] = {
        {"saved", &tw::CAiView::SaveModified},
        {"closed", &tw::CAiView::SaveBeforeClose},
    };
    for (const auto& c : cases) {
        dir.write("chats/long.chat", transcript);
        twtest::MessageBoxRecorder boxes;
        {
            auto view = std::make_unique<tw::CAiView>();
            view->resize(900, 700);
            view->show();
            ASSERT_TRUE(view->OpenDocument(path)) << c.what;
            ASSERT_TRUE(view->IsLoading()) << c.what;
            view->GetDocument()->m_bModified = 1;   // the chat's settings changed
            ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
            {
                const Unprivileged as;
                ASSERT_TRUE(as.ok) << c.what;
                EXPECT_FALSE(((*view).*c.close)()) << c.what;
            }
            EXPECT_FALSE(view->IsLoading()) << c.what;
            EXPECT_TRUE(view->GetDocument()->SaveRefused()) << c.what;
            // The file's own reason is said, and the failed save after it.
            ASSERT_EQ(boxes.requests().size(), 2u) << c.what;
            EXPECT_TRUE(boxes.requests()[0].text.contains("Permission denied"))
                << c.what << ": " << boxes.requests()[0].text.toStdString();
            EXPECT_TRUE(boxes.lastText().contains("could not be saved")) << c.what << ": " << boxes.lastText().toStdString();
        }
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        const std::string kept = twtest::readFile(path);
        EXPECT_TRUE(kept == transcript) << c.what << ": " << kept.size() << " bytes: " << kept.substr(0, 80);
    }
}

// A chat opened into a view that has no place yet (the tab it goes into is
// still being made) is laid out once, at the size it is shown at, and not
// first at the size of a widget without a place: a long chat costs one layout.
TEST_F(ChatView, AChatOpenedBeforeItsViewIsShownIsLaidOutOnceAtItsShownSize)
{
    struct CountingMeasurer : tw::FixedMeasurer {
        explicit CountingMeasurer(uint64_t* asked) : asked(asked) {}
        int charWidth(char16_t code) override
        {
            ++*asked;
            return FixedMeasurer::charWidth(code);
        }
        uint64_t* asked;
    };
    std::string transcript = "[###User:]";
    for (int i = 0; i < 400; ++i)
        transcript += "a few words of a long question ";
    const QString path = dir.write("chats/c.chat", transcript);
    QWidget frame;
    frame.resize(900, 700);
    frame.show();
    uint64_t asked = 0;
    auto* view = new tw::CAiView(&frame);
    view->m_Transcript.SetMeasurer(std::make_unique<CountingMeasurer>(&asked));
    ASSERT_TRUE(view->OpenDocument(path));
    EXPECT_EQ(asked, 0u);   // nothing laid out while it has no size of its own
    view->setGeometry(0, 0, 900, 700);
    view->show();
    QApplication::processEvents();
    const uint64_t cells = view->m_Transcript.CellCount();
    EXPECT_GE(asked, cells);
    EXPECT_LT(asked, cells * 3 / 2);   // once
    EXPECT_GT(view->m_Transcript.TextWidth(), 700);
    EXPECT_GT(view->m_Transcript.CellAt(cells - 1).y, 0);
}
