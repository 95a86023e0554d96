// Every operation on a project document, for every kind of document, takes
// all of the document's files with it and keeps the title the writer gave
// it. The kinds and the files beside each are the program's own table
// (project/DocumentFiles.h): a kind or a file added there is checked here
// without a line of this test changing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "ai/ChatBlocks.h"
#include "app/AiWiring.h"
#include "app/ChildFrame.h"
#include "app/DocumentsWiring.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "app/SheetsWiring.h"
#include "controls/TitleControls.h"
#include "navigation/DocumentView.h"
#include "platform/FileIO.h"
#include "project/DocumentFiles.h"
#include "project/ProjectFiles.h"
#include "project/ProjectModel.h"
#include "project/RecoveryStore.h"
#include "sheets/SheetKindView.h"
#include "OpenProjectFixture.h"
#include "ShellTestEnv.h"
#include "support/QtPrinters.h"

namespace {

// One document as the writer left it: its record, its file, the title the
// writer typed and the bytes of every one of its files.
struct WritersDocument {
    const tw::DocumentKindFiles* kind = nullptr;
    int id = 0;
    QString path;
    QString title;
    std::map<QString, std::string> files;   // path -> bytes, its own file and each file beside it
};

// The relative path the project's records use.
QString relativeOf(const QString& path)
{
    const QFileInfo file(path);
    return file.dir().dirName() + u'/' + file.fileName();
}

// The files of the document at path as the table names them: its own, then each beside it.
QStringList filesOf(const QString& path)
{
    return QStringList{path} + tw::companionPaths(path);
}

std::map<QString, std::string> bytesOf(const QStringList& paths)
{
    std::map<QString, std::string> bytes;
    for (const QString& p : paths)
        if (QFileInfo(p).isFile())
            bytes[p] = twtest::readFile(p);
    return bytes;
}

class DocumentFilesTest : public OpenProjectTest {
protected:

    DocumentView* Open(const QString& path)
    {
        frame->OpenProjectItem(Model().FindItemId(path), 0, false);
        CChildFrame* child = frame->FindOpenDocument(path);
        return child ? child->ActiveView() : nullptr;
    }
    void Close(const QString& path)
    {
        if (CChildFrame* child = frame->FindOpenDocument(path))
            frame->TabHost()->RemoveChild(child);
    }

    // A new document of the kind, titled by the writer in its own view and
    // saved there, with every file beside it that its kind has.
    WritersDocument Write(const tw::DocumentKindFiles& kind, const QString& title)
    {
        WritersDocument doc;
        doc.kind = &kind;
        doc.title = title;
        doc.path = Model().CreateNewItem(Model().GetTypeFolderId(kind.kind));
        EXPECT_FALSE(doc.path.isEmpty());
        doc.id = Model().FindItemId(doc.path);
        DocumentView* view = Open(doc.path);
        EXPECT_TRUE(view);
        if (!view)
            return doc;
        auto* sheet = dynamic_cast<CSheetKindView*>(frame->FindOpenDocument(doc.path)->ViewWidget());
        tw::CTitleEdit* edit =
            sheet ? sheet->Form()->TitleEdit()
                  : frame->FindOpenDocument(doc.path)->ViewWidget()->findChild<tw::CTitleEdit*>("TopBarTitle");
        EXPECT_TRUE(edit);
        if (!edit)
            return doc;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, title);
        EXPECT_TRUE(view->SaveDocument());
        Close(doc.path);
        if (kind.title != tw::TitleIn::Nowhere)
            EXPECT_EQ(tw::storedTitle(doc.path), title) << "the files do not keep the title typed";
        // Each file beside it that the save did not write, as the program would leave it.
        for (const tw::CompanionFile& c : kind.companions) {
            const QString beside = tw::companionPath(doc.path, c.role);
            if (QFileInfo::exists(beside))
                continue;
            switch (c.role) {
            case tw::Companion::SideFile:
                ADD_FAILURE() << "the save wrote no side file";
                break;
            case tw::Companion::PendingSideFile:
                // A save cut short after its text: the side file it was writing.
                EXPECT_TRUE(tw::saveFileAtomic(beside, twtest::readFile(tw::companionPath(doc.path, tw::Companion::SideFile))));
                break;
            case tw::Companion::Embedding:
                EXPECT_TRUE(tw::SaveChatBlocksFile(beside, {tw::ChatBlock{1, QStringLiteral("The harbour at night."), 4}}));
                break;
            }
        }
        doc.files = bytesOf(filesOf(doc.path));
        EXPECT_EQ(doc.files.size(), size_t(1 + kind.companions.size())) << "every file of the document is there";
        return doc;
    }

    // The files of the document at path, with the bytes of the writer's document they stand for.
    // A snapshot first finishes a side file a save cut short left pending, as
    // the document's opening would (finished): its copy has the side file
    // written for its text, and nothing pending.
    void ExpectCarried(const WritersDocument& doc, const QString& copy, bool finished = false)
    {
        const QStringList from = filesOf(doc.path);
        const QStringList to = filesOf(copy);
        ASSERT_EQ(from.size(), to.size());
        for (qsizetype i = 0; i < from.size(); ++i) {
            if (finished && from[i] == tw::companionPath(doc.path, tw::Companion::PendingSideFile)) {
                EXPECT_FALSE(QFileInfo::exists(to[i])) << to[i].toStdString() << " is still pending";
                continue;
            }
            EXPECT_TRUE(QFileInfo(to[i]).isFile()) << to[i].toStdString() << " is missing";
            if (QFileInfo(to[i]).isFile())
                EXPECT_EQ(twtest::readFile(to[i]), doc.files.at(from[i])) << to[i].toStdString();
        }
    }
    void ExpectUntouched(const WritersDocument& doc) { EXPECT_EQ(bytesOf(filesOf(doc.path)), doc.files); }
    // The same once the document was opened, which finishes a side file left pending.
    void ExpectUntouchedButOpened(const WritersDocument& doc)
    {
        std::map<QString, std::string> files = doc.files;
        files.erase(tw::companionPath(doc.path, tw::Companion::PendingSideFile));
        std::map<QString, std::string> now = bytesOf(filesOf(doc.path));
        now.erase(tw::companionPath(doc.path, tw::Companion::PendingSideFile));
        EXPECT_EQ(now, files);
    }
    QString TitleOf(const QString& path)
    {
        int revision = 0, colorTag = 0, kind = 0;
        return Model().GetItemInfo(path, revision, colorTag, kind);
    }
    int KindOf(const QString& path)
    {
        int revision = 0, colorTag = 0, kind = 0;
        Model().GetItemInfo(path, revision, colorTag, kind);
        return kind;
    }

};

} // namespace

TEST_F(DocumentFilesTest, EveryOperationTakesEveryFileOfEveryKindAndKeepsTheWritersTitle)
{
    twtest::TempDir outside;
    struct Operation {
        const char* name;
        std::function<void(const WritersDocument&)> check;
    };
    const Operation operations[] = {
        {"new", [&](const WritersDocument& doc) {
             // A new document has no file beside it: none left by another is taken for its own.
             const QString made = Model().CreateNewItem(Model().GetTypeFolderId(doc.kind->kind));
             ASSERT_FALSE(made.isEmpty());
             EXPECT_EQ(KindOf(made), doc.kind->kind);
             EXPECT_TRUE(QFileInfo(made).isFile());
             for (const QString& beside : tw::companionPaths(made))
                 EXPECT_FALSE(QFileInfo::exists(beside)) << beside.toStdString();
             ExpectUntouched(doc);
         }},
        {"import", [&](const WritersDocument& doc) {
             // The document with its files, from a folder outside the project.
             const QString folder = outside.file(doc.kind->extension);
             QDir().mkpath(folder);
             const QString source = folder + "/Brought." + doc.kind->extension;
             const QStringList from = filesOf(doc.path), to = filesOf(source);
             for (qsizetype i = 0; i < from.size(); ++i)
                 ASSERT_TRUE(tw::saveFileAtomic(to[i], doc.files.at(from[i])));
             const QString imported = Model().ImportFile(source, GetDocumentKindFromPath(source));
             ASSERT_FALSE(imported.isEmpty());
             EXPECT_EQ(KindOf(imported), doc.kind->kind);
             EXPECT_EQ(TitleOf(imported), doc.title + " [imported]");
             ExpectCarried(doc, imported);
         }},
        {"snapshot", [&](const WritersDocument& doc) {
             ASSERT_EQ(Model().CreateSnapshot(doc.id), 1);
             const ProjectItemArray& items = Model().m_Items;
             const ProjectItem* snapshot = items.GetAt(items.IndexOf(items.FindFolderByKind(5)) + 1);
             EXPECT_EQ(snapshot->title, doc.title + " (1)");
             int kind = 0;
             ExpectCarried(doc, Model().GetItemPath(snapshot->id, kind), true);
             ExpectUntouchedButOpened(doc);
         }},
        {"rename", [&](const WritersDocument& doc) {
             // The title is the record's; no file moves or changes.
             ASSERT_TRUE(Model().RenameItem(doc.path, doc.title + " renamed"));
             EXPECT_EQ(TitleOf(doc.path), doc.title + " renamed");
             ExpectUntouched(doc);
         }},
        {"bin", [&](const WritersDocument& doc) {
             // Only the record moves: the document still opens from the Bin with all of its files.
             ASSERT_EQ(Model().MoveItemToBin(doc.id), 1);
             QStringList bin;
             Model().m_Items.CollectBinPaths(bin);
             EXPECT_TRUE(bin.contains(relativeOf(doc.path)));
             EXPECT_EQ(Model().ExistingItemPath(Model().FindItemId(doc.path)), doc.path);
             EXPECT_EQ(TitleOf(doc.path), doc.title);
             ExpectUntouched(doc);
         }},
        {"shred", [&](const WritersDocument& doc) {
             ASSERT_EQ(Model().MoveItemToBin(doc.id), 1);
             frame->ShredBinItems({relativeOf(doc.path)});
             EXPECT_EQ(Model().FindItemId(doc.path), 0);
             for (const QString& file : filesOf(doc.path))
                 EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString() << " is left behind";
         }},
        {"Find Orphans", [&](const WritersDocument& doc) {
             // The document and a snapshot of it, both lost from the tree, are found again.
             ASSERT_EQ(Model().CreateSnapshot(doc.id), 1);
             const ProjectItemArray& items = Model().m_Items;
             int kind = 0;
             const QString snapshot =
                 Model().GetItemPath(items.GetAt(items.IndexOf(items.FindFolderByKind(5)) + 1)->id, kind);
             Model().m_Items.RemoveItemByPath(relativeOf(doc.path));
             Model().m_Items.RemoveItemByPath(relativeOf(snapshot));
             {
                 twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
                 frame->OnFindOrphans();
             }
             EXPECT_EQ(KindOf(doc.path), doc.kind->kind);
             EXPECT_EQ(TitleOf(doc.path), doc.title);
             EXPECT_EQ(KindOf(snapshot), 5) << "the snapshot is not offered";
             // Titled as its files hold it, wherever its kind keeps the title.
             if (doc.kind->title != tw::TitleIn::Nowhere)
                 EXPECT_EQ(TitleOf(snapshot), doc.title);
             else
                 EXPECT_EQ(TitleOf(snapshot), "Archive:" + QFileInfo(snapshot).completeBaseName());
             ExpectUntouchedButOpened(doc);
             ExpectCarried(doc, snapshot, true);
         }},
        {"export", [&](const WritersDocument& doc) {
             DocumentView* view = Open(doc.path);
             ASSERT_TRUE(view);
             const QString folder = outside.file("exported/" + doc.kind->extension);
             QDir().mkpath(folder);
             const QString chosen = folder + "/Exported." + doc.kind->extension;
             tw::ui::Hooks hooks = tw::ui::hooks();
             hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{chosen}; };
             const tw::ui::Hooks old = tw::ui::setHooks(hooks);
             const bool exported = view->ExportDocument();
             tw::ui::setHooks(old);
             ASSERT_TRUE(exported);
             ASSERT_TRUE(QFileInfo(chosen).isFile());
             // Each file beside it that the kind's export writes, and no other.
             for (const tw::CompanionFile& c : doc.kind->companions)
                 EXPECT_EQ(QFileInfo::exists(tw::companionPath(chosen, c.role)), c.exported)
                     << tw::companionPath(chosen, c.role).toStdString();
             switch (doc.kind->exports) {
             case tw::ExportWrites::Document:
                 // A copy of the document, under the writer's title.
                 if (doc.kind->title != tw::TitleIn::Nowhere)
                     EXPECT_EQ(tw::storedTitle(chosen), doc.title);
                 break;
             case tw::ExportWrites::Transcript:
                 // The text alone: no title and nothing beside it.
                 EXPECT_EQ(twtest::readFile(chosen), doc.files.at(doc.path));
                 break;
             }
             Close(doc.path);
             ExpectUntouchedButOpened(doc);
         }},
        {"restore", [&](const WritersDocument& doc) {
             // A recovery copy holds the document's own file and each file
             // beside it that the table says it keeps; restored and saved,
             // the document has them again under the writer's title.
             DocumentView* view = Open(doc.path);
             ASSERT_TRUE(view);
             // Words typed since (a text's and a chat's), or a change of a sheet or a board.
             for (int mode : {3, 0})
                 if (!view->IsModified())
                     view->InsertText(QStringLiteral("Words typed since. "), mode);
             if (!view->IsModified())   // a sheet or a board: a change of its title
                 if (auto* sheet = dynamic_cast<CSheetKindView*>(frame->FindOpenDocument(doc.path)->ViewWidget()))
                     sheet->Document().SetModifiedFlag();
             ASSERT_TRUE(view->IsModified());
             tw::recovery::Copy copy;
             ASSERT_TRUE(view->CaptureRecoveryCopy(copy.files));
             ASSERT_TRUE(tw::recovery::finishCopy(copy, nullptr));
             std::set<QString> kept, expected{u'.' + doc.kind->extension};
             for (const tw::recovery::File& f : copy.files)
                 if (f.suffix != QLatin1String(tw::recovery::kSideFileKeptSuffix))
                     kept.insert(f.suffix);
             for (const tw::CompanionFile& c : doc.kind->companions)
                 if (c.recovered)
                     expected.insert(c.suffix);
             EXPECT_EQ(kept, expected);
             const QString main = tw::recovery::RecoveryStore::ExtractCopy(
                 copy, outside.file("restored/" + doc.kind->extension), QStringLiteral("recovered"), nullptr);
             ASSERT_FALSE(main.isEmpty());
             Close(doc.path);
             view = Open(doc.path);
             ASSERT_TRUE(view);
             QString error;
             ASSERT_TRUE(view->RestoreRecoveryCopy(main, &error)) << error.toStdString();
             EXPECT_EQ(view->DocumentPath(), doc.path);
             ASSERT_TRUE(view->SaveDocument());
             Close(doc.path);
             EXPECT_EQ(TitleOf(doc.path), doc.title);
             if (doc.kind->title != tw::TitleIn::Nowhere)
                 EXPECT_EQ(tw::storedTitle(doc.path), doc.title);
             for (const tw::CompanionFile& c : doc.kind->companions)
                 if (c.recovered)
                     EXPECT_TRUE(QFileInfo::exists(tw::companionPath(doc.path, c.role)));
         }},
    };
    int n = 0;
    for (const tw::DocumentKindFiles& kind : tw::documentKinds()) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(("." + kind.extension + ", " + op.name).toStdString());
            const WritersDocument doc = Write(kind, QStringLiteral("Harbour Night %1").arg(++n));
            if (doc.files.size() == 1 + kind.companions.size())
                op.check(doc);
        }
    }
}
