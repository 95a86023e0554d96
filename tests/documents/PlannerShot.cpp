// Draws the timeline in real-time and item-based mode and its two dialogs
// for screenshots (run under Xvfb):
//   planner_shot <folder>
// writes timeline_realtime.png, timeline_items.png, link_dialog.png and
// range_dialog.png.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include "core/UserDiffData.h"
#include "documents/PlannerDialogs.h"
#include "documents/PlannerWnd.h"
#include "documents/TimelineView.h"
#include "navigation/ProjectHost.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"
#include "sheets/GridMetrics.h"
#include "sheets/SheetHost.h"

namespace {

void save(QWidget* w, const QString& path)
{
    w->show();
    w->raise();
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = w->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
}

class ShotHost : public ProjectHost {
public:
    ProjectModel* Project() override { return &model; }
    void BuildDocumentTagList(TraitsItemList& list, bool, int64_t*) override
    {
        list.AddItem(QStringLiteral("Ada Brightwater"), 0xF0A0A1, 6, 5, 2);
        list.AddItem(QStringLiteral("Corwin"), 0xE1E1E1, 6, 6, 0);
        list.AddItem(QStringLiteral("The Old Mill"), 0xE1E1E1, 12, 7, 0);
        list.AddItem(QStringLiteral("Chapter 1"), 0xE1E1E1, 2, 8, 0);
    }
    ProjectModel model;
};

void Fill(CPlannerData& d, bool realTime)
{
    d.m_nType = realTime ? 1 : 0;
    d.m_nStartDay = 1;
    d.m_nStartMonth = 3;
    d.m_nStartYear = 2024;
    d.m_nDays = 120;
    d.m_nLength = 25;
    d.m_strUnit = QStringLiteral("Chapter");
    d.m_dScale = realTime ? 1.0 : 0.5;
    const char* lanes[] = {"Ada", "Corwin", "The mill", "Village", "Weather"};
    for (int i = 0; i < 5; ++i)
        d.SetLaneLabel(i * 2, QString::fromLatin1(lanes[i]));
    auto add = [&](double s, double e, int row, int kind, const char* caption) {
        CPlannerItem* item = d.AddItem(PlannerPaletteColor(d.GetCount()), s, e, row, kind);
        item->m_strCaption = QString::fromLatin1(caption);
        return item;
    };
    CPlannerItem* arrive = add(2, 9, 0, 0, "Ada arrives");
    arrive->m_nLinkId = 5;
    CPlannerItem* fire = add(12, 14, 2, 0, "The fire");
    arrive->m_nConnection = fire->m_nId;
    add(6, 16, 4, CPlannerItem::EventRange, "Corwin away");
    add(20, 28, 6, CPlannerItem::StartEvent, "Rebuilding");
    add(3, 11, 9, CPlannerItem::Divider, "Part two");
    add(15, 15, 1, CPlannerItem::Pin, "Letter");
    add(25, 25, 3, CPlannerItem::Label, "Storm");
    CPlannerItem* note = add(30, 38, 7, CPlannerItem::Note, "Note");
    note->m_strDescription = QStringLiteral("Who was at the mill on the night of the fire?");
    CPlannerItem* thumb = add(32, 40, 1, CPlannerItem::Thumbnail, "Mill");
    QImage image(150, 100, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 100);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(250, 220, 170));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(80, 120, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(50, 110), 90, 40);
    p.end();
    thumb->m_picture.FromQImage(image);
}

QString Write(CPlannerData& d, const QString& path)
{
    tw::ArchiveWriter ar;
    d.Serialize(ar);
    tw::saveFileAtomic(path, ar.data());
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    tw::Settings::setFile(tmp.filePath(QStringLiteral("settings.ini")));
    CUserDiffData::SetDocumentsRootForTesting(tmp.filePath(QStringLiteral("Documents")));
    GridMetrics::SetMenuFontHeight(QFontInfo(QApplication::font("QMenu")).pixelSize());
    ShotHost host;
    host.model.m_UserTags.AddItem(QStringLiteral("Storm"), 0x9FCDBD, 0, 0, 0);
    ScopedProjectHost scoped(&host);
    sheetHost().getItemInfo = [](const QString& path, int& marker, int& tag, int& kind) {
        marker = 0;
        tag = 3;
        kind = 8;
        return path.contains(QStringLiteral("real")) ? QStringLiteral("Spring of the fire")
                                                      : QStringLiteral("Chapter plan");
    };
    sheetHost().tagColor = [](int) { return uint32_t(0xA1A0F0); };

    CPlannerData real;
    Fill(real, true);
    CTimelineView* realView = CTimelineView::Open(Write(real, tmp.filePath(QStringLiteral("real.tml"))), nullptr);
    realView->resize(1240, 860);
    realView->PlannerWnd()->Canvas().m_nSelected = 1;
    realView->TimelineForm()->UpdateItemFields(false);
    save(realView, out + QStringLiteral("/timeline_realtime.png"));

    // A range that would pass the calendar's last day, read from its file and
    // scrolled to the far end: the axis stops at 31 December 9999.
    {
        CPlannerData far;
        Fill(far, true);
        far.m_nDays = 100000000;
        CTimelineView* farView = CTimelineView::Open(Write(far, tmp.filePath(QStringLiteral("realfar.tml"))), nullptr);
        farView->resize(1240, 860);
        farView->show();
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
        PlannerCanvas& c = farView->PlannerWnd()->Canvas();
        c.m_hBar.m_nOffset = c.m_hBar.m_nRange;
        farView->PlannerWnd()->update();
        save(farView, out + QStringLiteral("/timeline_far_end.png"));
        delete farView;
    }

    CPlannerData items;
    Fill(items, false);
    CTimelineView* itemView = CTimelineView::Open(Write(items, tmp.filePath(QStringLiteral("items.tml"))), nullptr);
    itemView->resize(1240, 860);
    save(itemView, out + QStringLiteral("/timeline_items.png"));

    CPlannerItem item;
    item.m_strCaption = QStringLiteral("Storm");
    CTimelineLinkDlg link;
    link.m_pItem = &item;
    link.OnInitDialog();
    save(&link, out + QStringLiteral("/link_dialog.png"));

    PlannerRange range = PlannerRange::From(real);
    CTimelineSetupDlg setup(range);
    save(&setup, out + QStringLiteral("/range_dialog.png"));
    delete realView;
    delete itemView;
    return 0;
}
