// "Export As..." of the sheet, board and story kinds over a file the writer's
// work lives in: a chapter of the open project.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>

#include "documents/CharacterView.h"
#include "documents/ImageView.h"
#include "documents/PlacesView.h"
#include "documents/PlotBoardView.h"
#include "documents/TimelineView.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"
#include "sheets/GridView.h"
#include "support/TestSupport.h"

namespace {

// The save dialog's own question is about any file of that name: a chapter of
// the project is named first (No the default), and No writes nothing.
TEST(KindExport, AChapterOfTheProjectIsNamedBeforeAnExportReplacesIt)
{
    twtest::ensureApp();
    twtest::TempDir dir;
    ProjectModel project;
    project.m_Location = dir.path();
    project.m_FileName = QStringLiteral("Book.korrin");
    project.m_Folder = dir.file(QStringLiteral("Book"));
    project.m_FilePath = project.m_Folder + QStringLiteral("/Book.korrin");
    ProjectItem* manuscript = project.m_Items.AddFolder(QStringLiteral("Manuscript"), 1, QStringLiteral("Texts"), 2, 1);
    project.m_Items.AddDocument(manuscript, QStringLiteral("Harbour Night"), 2, QStringLiteral("Texts"),
                                QStringLiteral("Text00004.txt"), 2);
    const std::string words = "The chapter the writer wrote.";
    const QString chapter = dir.write(QStringLiteral("Book/Texts/Text00004.txt"), words);

    using OpenKind = std::function<CSheetKindView*(const QString&)>;
    const struct {
        const char* kind;
        const char* file;
        OpenKind open;
    } kinds[] = {
        {"timeline", "Timelines/plot.tml", [](const QString& p) { return CTimelineView::Open(p, nullptr); }},
        {"plot board", "Plots/plot.plb", [](const QString& p) { return CPlotBoardView::Open(p, nullptr); }},
        {"image board", "Boards/wall.img", [](const QString& p) { return CImageView::Open(p, nullptr); }},
        {"character", "Characters/ada.chr", [](const QString& p) { return CCharacterView::Open(p, nullptr); }},
        {"place", "Places/mill.plc", [](const QString& p) { return CPlacesView::Open(p, nullptr); }},
        {"wordsheet", "Sheets/names.xbl", [](const QString& p) { return CGridView::Open(p, nullptr); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const QString path = dir.write(QStringLiteral("Book/") + QString::fromLatin1(k.file), std::string(4, '\0'));
        std::unique_ptr<CSheetKindView> view(k.open(path));
        ASSERT_TRUE(view);
        const std::string own = twtest::readFile(path);
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{chapter}; };
        const tw::ui::Hooks old = tw::ui::setHooks(h);
        for (const int answer : {int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
            twtest::MessageBoxRecorder boxes({answer});
            EXPECT_EQ(view->OnExportAs(), answer == tw::ui::IDYES);
            ASSERT_GE(boxes.requests().size(), 1u);
            const tw::ui::MessageBoxRequest& asked = boxes.requests().front();
            EXPECT_TRUE(asked.text.contains(QStringLiteral("the document \"Harbour Night\" in \"Manuscript\""), Qt::CaseInsensitive) &&
                        asked.text.contains(QDir::toNativeSeparators(chapter)))
                << asked.text.toStdString();
            EXPECT_EQ(asked.type & 0x0F, unsigned(tw::ui::MB_YESNO));
            EXPECT_TRUE(asked.type & tw::ui::MB_DEFBUTTON2);
            if (answer == tw::ui::IDNO)
                EXPECT_EQ(twtest::readFile(chapter), words);
            else
                EXPECT_NE(twtest::readFile(chapter), words);
        }
        tw::ui::setHooks(old);
        EXPECT_EQ(twtest::readFile(path), own);   // the document's own file is as it was
        view.reset();
        ASSERT_TRUE(tw::saveFileAtomic(chapter, words));
    }
}

} // namespace
