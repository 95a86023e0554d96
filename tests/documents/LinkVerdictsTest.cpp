// Links read from files reach the desktop opener from three places: a plot
// board card's chip, a timeline item and a smart tag of a manuscript's top
// bar. One table of links followed through all three gives the link
// checker's verdicts, and every refusal names its link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include "documents/PlannerWnd.h"
#include "documents/PlotBoardView.h"
#include "documents/PlotBoardWnd.h"
#include "documents/TimelineView.h"
#include "editor/CTextEditroTopBar.h"
#include "items/TraitsItemList.h"
#include "navigation/LinkTarget.h"
#include "navigation/ProjectHost.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"
#include "sheets/SheetHost.h"
#include "support/TestSupport.h"

namespace {

class Host : public ProjectHost {
public:
    void OpenItemByLinkKey(int32_t, int) override {}
    void BuildDocumentTagList(TraitsItemList&, bool, int64_t*) override {}
};

class Manuscript : public TopBarOwner {
public:
    Kind TopBarOwnerKind() const override { return ManuscriptOwner; }
    int& TopBarPinned() override { return pinned; }
    QString TopBarDocumentPath() const override { return QStringLiteral("/p/Texts/a.txt"); }
    void TopBarRename(const QString&) override {}
    QString TopBarSelectedText() const override { return QStringLiteral("selected words"); }
    int pinned = 0;
};

// What reached the opener, and the texts of the refusals.
struct Followed {
    QStringList opened;
    QStringList refusals;
};

class LinkVerdicts : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        sheetHost().getItemInfo = [](const QString&, int& marker, int& tag, int& kind) {
            marker = tag = kind = 0;
            return QString();
        };
    }
    void TearDown() override { sheetHost() = SheetHost(); }

    // The link types of chips, timeline items and smart tags: 2 a web page, 3 a file.
    static int LinkType(const QString& link) { return link.startsWith(QStringLiteral("http")) ? 2 : 3; }

    template <class Follow>
    Followed Run(Follow follow)
    {
        Followed out;
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.openExternal = [&out](const QString& target) {
            out.opened << target;
            return true;
        };
        hooks.process = [](const tw::ui::ProcessRequest& r) {
            ADD_FAILURE() << "a link started " << r.program.toStdString();
            return tw::ui::ProcessResult{};
        };
        const tw::ui::Hooks old = tw::ui::setHooks(hooks);
        {
            twtest::MessageBoxRecorder boxes;
            follow();
            for (const auto& r : boxes.requests())
                out.refusals << r.text;
        }
        tw::ui::setHooks(old);
        return out;
    }

    Followed ThroughPlotBoard(const QStringList& links)
    {
        return Run([&] {
            for (const QString& link : links) {
                CPlotBoardData board;
                board.AddCard(QStringLiteral("Card"), QString(), 0, 0, 10, 10);
                CPlotCard& card = *board.GetAt(0);
                card.x = card.y = 0.02;
                card.width = 0.3;
                card.height = 0.2;
                TraitsItem chip;
                chip.text = QStringLiteral("link");
                chip.extra1 = LinkType(link);
                chip.note = link;
                card.linkedItems.AppendItem(&chip);
                tw::ArchiveWriter ar;
                board.Serialize(ar);
                std::unique_ptr<CPlotBoardView> view(
                    CPlotBoardView::Open(dir.write(QStringLiteral("plot.plb"), ar.take()), nullptr));
                ASSERT_TRUE(view);
                view->resize(1000, 800);
                view->show();
                view->Canvas()->grab();
                const CPlotBoardData& shown = view->PlotDocument().Board();
                const QPoint at = shown.GetAt(0)->linkedItems.items[0].rect.center();
                ASSERT_FALSE(at.isNull()) << link.toStdString();
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                    QWidget* canvas = view->Canvas();
                    QMouseEvent e(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton,
                                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                  Qt::NoModifier);
                    QApplication::sendEvent(canvas, &e);
                }
            }
        });
    }

    Followed ThroughTimeline(const QStringList& links)
    {
        CPlannerData planner;
        planner.m_nType = 1;
        planner.m_nDays = 365;
        for (int i = 0; i < links.size(); ++i) {
            CPlannerItem* item = planner.AddItem(0x222222, 1, 5, i, 0);
            item->m_nTargetType = LinkType(links[i]);
            item->m_strTarget = links[i];
        }
        tw::ArchiveWriter ar;
        planner.Serialize(ar);
        std::unique_ptr<CTimelineView> view(
            CTimelineView::Open(dir.write(QStringLiteral("Timelines/plot.tml"), ar.take()), nullptr));
        EXPECT_TRUE(view);
        if (!view)
            return {};
        view->resize(1200, 1400);
        view->show();
        QApplication::processEvents();
        CCalendarPlaner* p = view->PlannerWnd();
        const PlannerCanvas& c = p->Canvas();
        return Run([&] {
            for (int i = 0; i < links.size(); ++i) {
                const QPoint at(c.ColumnX(2), c.m_nTopMargin + i * c.m_nRowHeight + c.m_nRowHeight / 2);
                QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(p, Qt::LeftButton, Qt::NoModifier, at);
                QApplication::processEvents();
            }
        });
    }

    Followed ThroughSmartTags(const QStringList& links)
    {
        TraitsItemList tags;
        for (const QString& link : links) {
            tags.AddItem(QStringLiteral("tag"), 0xE0E0E0, 2, 0, 0);
            tags.items.back().extra1 = LinkType(link);
            tags.items.back().note = link;
        }
        Manuscript owner;
        CTextEditroTopBar bar;
        bar.m_Owner = &owner;
        bar.OnInitDialog();
        bar.SetTagList(&tags);
        return Run([&] {
            for (int i = 0; i < links.size(); ++i)
                bar.ActivateSmartTag(i, 0);
        });
    }

    twtest::TempDir dir;
    Host host;
    ScopedProjectHost scoped{&host};
};

} // namespace

TEST_F(LinkVerdicts, PlotBoardTimelineAndSmartTagsGiveTheLinkCheckersVerdicts)
{
    twtest::TempDir files;
    const QString doc = files.write(QStringLiteral("notes.txt"), "text");
    const QString tool = files.write(QStringLiteral("tool.sh"), "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    const QString disguised = files.file(QStringLiteral("letter.txt"));
    QFile::link(tool, disguised);
    const std::string jnlp = "<?xml version=\"1.0\"?>\n<jnlp codebase=\"https://example.org/\" href=\"a.jnlp\">"
                         "<resources><jar href=\"tool.jar\"/></resources><application-desc/></jnlp>\n";
    const QStringList links = {
        QStringLiteral("https://example.org/a?b=c"),
        QStringLiteral("http://example.org"),
        doc,
        QUrl::fromLocalFile(doc).toString(),
        tool,
        disguised,
        files.write(QStringLiteral("app.desktop"), "[Desktop Entry]\nExec=sh\n"),
        files.write(QStringLiteral("setup.EXE"), std::string("MZ\x90")),
        files.write(QStringLiteral("install.sh"), "echo hi\n"),
        files.write(QStringLiteral("tool.jar"), "PK\x03\x04"),
        files.write(QStringLiteral("start.jnlp"), jnlp),
        files.write(QStringLiteral("Start.JNLP"), "<jnlp/>"),
        files.write(QStringLiteral("site.url"), "[InternetShortcut]\nURL=file:///bin/sh\n"),
        files.write(QStringLiteral("Main.class"), "\xCA\xFE\xBA\xBE"),
        files.path(),
        files.file(QStringLiteral("missing.txt")),
        QStringLiteral("notes.txt"),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("/bin/sh"),
    };
    QStringList allowed, refused;
    for (const QString& link : links) {
        QString target;
        if (ClassifyLinkTarget(link, &target) == LinkTargetKind::Refused)
            refused << link;
        else
            allowed << target;
    }
    ASSERT_EQ(allowed, (QStringList{QStringLiteral("https://example.org/a?b=c"), QStringLiteral("http://example.org"),
                                    QFileInfo(doc).canonicalFilePath()}));

    const Followed paths[] = {ThroughPlotBoard(links), ThroughTimeline(links), ThroughSmartTags(links)};
    const char* names[] = {"plot board", "timeline", "smart tag"};
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(paths[p].opened, allowed) << names[p];
        ASSERT_EQ(paths[p].refusals.size(), refused.size()) << names[p];
        for (qsizetype i = 0; i < refused.size(); ++i)
            EXPECT_TRUE(paths[p].refusals[i].contains(refused[i])) << names[p] << ": " << refused[i].toStdString();
    }
}
