// The timeline view with its planner, form and commands, opened from a
// project; the "Smart Link" and "Setup Planner Range" dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "controls/TitleControls.h"
#include "documents/PlannerDialogs.h"
#include "documents/PlannerWnd.h"
#include "documents/TimelineView.h"
#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/ProjectHost.h"
#include "platform/Archive.h"
#include "project/ProjectModel.h"
#include "sheets/SheetHost.h"
#include "support/TestSupport.h"
#include "support/TextEvents.h"
#include "support/WaitFor.h"
#include "DialogEnding.h"

using namespace timelinecmd;

namespace {

class LinkHost : public ProjectHost {
public:
    ProjectModel* Project() override { return &model; }
    void OpenItemByLinkKey(int32_t key, int callerKind) override { opened.push_back({key, callerKind}); }
    void BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* stamp) override
    {
        if (!force && stamp && *stamp == changes)
            return;
        if (stamp)
            *stamp = changes;
        for (const TraitsItem& d : documents)
            list.AppendItem(&d);
    }
    void Document(const char* title, int kind, int key, int tag, uint32_t color)
    {
        TraitsItem d;
        d.text = QString::fromLatin1(title);
        d.kind = kind;
        d.linkId = key;
        d.colorTag = tag;
        d.color = color;
        documents.push_back(d);
    }
    ProjectModel model;
    std::vector<TraitsItem> documents;
    std::vector<std::pair<int, int>> opened;
    int64_t changes = 1;
};

class PlannerViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        plannerClipboard().filled = false;
        sheetHost().getItemInfo = [](const QString&, int& marker, int& tag, int& kind) {
            marker = 0;
            tag = 0;
            kind = 8;
            return QStringLiteral("Plot timeline");
        };
        host.Document("Ada", 6, 5, 2, 0x3344EE);
        host.Document("The Mill", 12, 6, 0, 0x777777);
        TraitsItem tag;
        tag.text = QStringLiteral("Storm");
        tag.color = 0x55AA55;
        tag.extra1 = 2;
        tag.note = QStringLiteral("https://example.org/storm");
        host.model.m_UserTags.AppendItem(&tag);
    }
    void TearDown() override
    {
        sheetHost() = SheetHost();
        CTimelineLinkDlg::SetRunHook(nullptr);
        CTimelineSetupDlg::SetRunHook(nullptr);
    }
    QString WritePlanner(CPlannerData& planner)
    {
        tw::ArchiveWriter ar;
        planner.Serialize(ar);
        return dir.write(QStringLiteral("Timelines/plot.tml"), ar.take());
    }
    // An empty timeline's view in an active window; null when it did not open.
    std::unique_ptr<CTimelineView> OpenEmptyTimeline()
    {
        CPlannerData planner;
        std::unique_ptr<CTimelineView> view(CTimelineView::Open(WritePlanner(planner), nullptr));
        if (!view)
            return view;
        view->resize(1200, 800);
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            view.reset();
        return view;
    }
    static QPoint At(CCalendarPlaner* p, double column, int row)
    {
        const PlannerCanvas& c = p->Canvas();
        return QPoint(c.ColumnX(column), c.m_nTopMargin + row * c.m_nRowHeight + c.m_nRowHeight / 2);
    }
    static void DragOn(QWidget* w, QPoint from, QPoint to)
    {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    }

    twtest::TempDir dir;
    LinkHost host;
    ScopedProjectHost scoped{&host};
};

} // namespace

TEST_F(PlannerViewsTest, ToolsMakeItemsTheFormEditsThemAndLinksFollowTheProject)
{
    CPlannerData planner;
    CPlannerItem* linked = planner.AddItem(0x111111, 1, 4, 0, 0);
    linked->m_nLinkId = 5;
    linked->m_strCaption = QStringLiteral("Old name");
    const QString path = WritePlanner(planner);
    std::unique_ptr<CTimelineView> view(CTimelineView::Open(path, nullptr));
    ASSERT_TRUE(view);
    view->resize(1200, 800);
    view->show();
    QApplication::processEvents();
    CCalendarPlaner* p = view->PlannerWnd();
    CTimelineWindow* form = view->TimelineForm();
    // The renamed document's title and tag colour, without a change of the document.
    EXPECT_EQ(view->Planner().GetAt(0)->m_strCaption, QStringLiteral("Ada"));
    EXPECT_EQ(view->Planner().GetAt(0)->m_crColor, 0x3344EEu);
    EXPECT_FALSE(view->IsModified());
    EXPECT_EQ(view->Planner().m_strTitle, QStringLiteral("Plot timeline"));

    const struct { int command; int kind; bool click; } tools[] = {
        {ID_RANGE, 5, false}, {ID_START, 6, false}, {ID_DIVIDER, 7, false}, {ID_NOTE, 9, false},
        {ID_PIN, 3, true}, {ID_LABEL, 8, true},
    };
    int row = 2;
    for (const auto& t : tools) {
        ASSERT_TRUE(view->RunCommand(t.command));
        EXPECT_TRUE(view->Command(t.command)->isChecked());
        if (t.click)
            DragOn(p, At(p, 3, row), At(p, 3, row));
        else
            DragOn(p, At(p, 2, row), At(p, 6, row));
        const CPlannerItem* item = view->Planner().GetAt(view->Planner().GetCount() - 1);
        EXPECT_EQ(item->m_nKind, t.kind);
        EXPECT_EQ(item->m_nRow, row);
        EXPECT_FALSE(view->Command(t.command)->isChecked());
        EXPECT_TRUE(form->CaptionEdit()->isEnabled());
        EXPECT_TRUE(view->Command(ID_DELETE_ITEM)->isEnabled());
        row += 2;
    }
    // The last item (a label) takes a typed caption; the document is modified.
    form->CaptionEdit()->setText(QStringLiteral("Dawn"));
    EXPECT_EQ(view->Planner().GetAt(view->Planner().GetCount() - 1)->m_strCaption, QStringLiteral("Dawn"));
    EXPECT_TRUE(view->IsModified());

    // Selecting the linked item: its caption follows the document and its colour the tag.
    DragOn(p, At(p, 2, 0), At(p, 2, 0));
    EXPECT_EQ(p->Selected(), 0);
    EXPECT_FALSE(form->CaptionEdit()->isEnabled());
    EXPECT_FALSE(form->Palette()->isEnabled());
    EXPECT_EQ(form->Palette()->m_strNotice, QStringLiteral("Color set by the linked document's color tag"));
    EXPECT_TRUE(view->Command(ID_SMART_LINK)->isChecked());
    QTest::mouseDClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 2, 0));
    QApplication::processEvents();
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], std::make_pair(5, 8));

    // A press on empty sheet clears the form; typing then changes nothing.
    DragOn(p, At(p, 40, 30), At(p, 40, 30));
    EXPECT_FALSE(form->CaptionEdit()->isEnabled());
    EXPECT_EQ(form->CaptionEdit()->GetTitleText(), QString());
}

// A double-click on an item of its own (no link, no target) opens its label
// for typing: the caption edit of the form takes the focus with the label
// selected, and what is typed there becomes the item's label.
TEST_F(PlannerViewsTest, ADoubleClickOnAnItemOfItsOwnOpensItsLabelForTyping)
{
    CPlannerData planner;
    planner.AddItem(0x111111, 1, 4, 0, 0)->m_strCaption = QStringLiteral("Storm");
    planner.AddItem(0x222222, 8, 12, 3, 0)->m_strCaption = QStringLiteral("Calm");
    std::unique_ptr<CTimelineView> view(CTimelineView::Open(WritePlanner(planner), nullptr));
    view->resize(1200, 800);
    view->show();
    QApplication::processEvents();
    CCalendarPlaner* p = view->PlannerWnd();
    tw::CTitleEdit* caption = view->TimelineForm()->CaptionEdit();
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 10, 3));
    QApplication::processEvents();
    EXPECT_EQ(p->Selected(), 1);
    EXPECT_NE(caption->window()->focusWidget(), caption);   // a click only selects
    QTest::mouseDClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 10, 3));
    QApplication::processEvents();
    EXPECT_EQ(caption->window()->focusWidget(), caption);
    EXPECT_EQ(caption->selectedText(), QStringLiteral("Calm"));
    caption->insert(QStringLiteral("Lull"));
    EXPECT_EQ(view->Planner().GetAt(1)->m_strCaption, QStringLiteral("Lull"));
    EXPECT_EQ(view->Planner().GetAt(0)->m_strCaption, QStringLiteral("Storm"));
}

// A new note shows "This is a note" on the planner without holding it: its
// text box opens empty with the hint greyed, so what is typed is the note's
// whole text. A planner from an older version holding the hint opens the same.
TEST_F(PlannerViewsTest, ANewNotesTextBoxOpensEmptyOverItsHint)
{
    CPlannerData planner;
    CPlannerItem* older = planner.AddItem(0x111111, 1, 4, 0, CPlannerItem::Note);
    older->m_strDescription = QString::fromLatin1(CPlannerItem::kNoteHint);
    std::unique_ptr<CTimelineView> view(CTimelineView::Open(WritePlanner(planner), nullptr));
    ASSERT_TRUE(view);
    view->resize(1200, 800);
    view->show();
    QApplication::processEvents();
    CCalendarPlaner* p = view->PlannerWnd();
    auto* text = view->TimelineForm()->findChild<QPlainTextEdit*>(QStringLiteral("itemDescription"));
    ASSERT_TRUE(text);
    ASSERT_TRUE(view->RunCommand(ID_NOTE));
    DragOn(p, At(p, 2, 4), At(p, 6, 4));
    ASSERT_EQ(view->Planner().GetCount(), 2);
    const CPlannerItem* added = view->Planner().GetAt(1);
    EXPECT_EQ(added->m_strDescription, QString());
    EXPECT_EQ(added->ShownDescription(), QStringLiteral("This is a note"));
    EXPECT_EQ(text->toPlainText(), QString());
    EXPECT_EQ(text->placeholderText(), QStringLiteral("This is a note"));
    QTest::keyClicks(text, QStringLiteral("Rain at noon"));
    EXPECT_EQ(added->m_strDescription, QStringLiteral("Rain at noon"));

    DragOn(p, At(p, 2, 0), At(p, 2, 0));
    ASSERT_EQ(p->Selected(), 0);
    EXPECT_EQ(text->toPlainText(), QString());
    EXPECT_EQ(view->Planner().GetAt(0)->m_strDescription, QStringLiteral("This is a note"));   // untouched
}

TEST_F(PlannerViewsTest, ConnectionsZoomAndTargetsThroughTheView)
{
    CPlannerData planner;
    planner.m_nType = 1;
    planner.m_nDays = 365;
    planner.AddItem(0x111111, 1, 4, 0, 0);
    CPlannerItem* web = planner.AddItem(0x222222, 8, 12, 3, 0);
    web->m_nTargetType = 2;
    web->m_strTarget = QStringLiteral("https://example.org/notes");
    CPlannerItem* program = planner.AddItem(0x333333, 14, 18, 5, 0);
    program->m_nTargetType = 3;
    program->m_strTarget = QStringLiteral("/bin/sh");
    // Not executable, but Wine would run it.
    const QString wine = dir.write(QStringLiteral("setup.exe"), "MZ\x90");
    CPlannerItem* windows = planner.AddItem(0x444444, 20, 24, 7, 0);
    windows->m_nTargetType = 3;
    windows->m_strTarget = wine;
    std::unique_ptr<CTimelineView> view(CTimelineView::Open(WritePlanner(planner), nullptr));
    view->resize(1200, 800);
    view->show();
    QApplication::processEvents();
    CCalendarPlaner* p = view->PlannerWnd();
    CPlannerData& data = view->Planner();

    view->RunCommand(ID_CONNECTIONS);
    EXPECT_TRUE(view->Command(ID_CONNECTIONS)->isChecked());
    DragOn(p, At(p, 2, 0), At(p, 10, 3));
    DragOn(p, At(p, 10, 3), At(p, 10, 3));
    EXPECT_EQ(data.GetAt(0)->m_nConnection, data.GetAt(1)->m_nId);
    view->RunCommand(ID_CONNECTIONS);
    DragOn(p, At(p, 2, 0), At(p, 30, 20));
    DragOn(p, At(p, 30, 20), At(p, 30, 20));
    EXPECT_EQ(data.GetAt(0)->m_nConnection, -1);

    // Zoom keeps the scroll position in proportion.
    p->repaint();
    PlannerCanvas& c = p->Canvas();
    c.m_hBar.m_nOffset = c.m_hBar.m_nRange / 2;
    const double before = double(c.m_hBar.m_nOffset) / c.m_hBar.m_nRange;
    view->RunCommand(ID_ZOOM_IN);
    p->repaint();
    EXPECT_EQ(data.m_dScale, 2.0);
    EXPECT_NEAR(double(c.m_hBar.m_nOffset) / c.m_hBar.m_nRange, before, 0.01);

    // Double-clicks: a web page goes to the opener, a program is refused by name.
    QStringList opened;
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.openExternal = [&opened](const QString& t) {
        opened << t;
        return true;
    };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    twtest::MessageBoxRecorder boxes;
    c.m_hBar.m_nOffset = 0;
    c.Data().m_dScale = 1.0;
    p->repaint();
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 10, 3));
    QTest::mouseDClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 10, 3));
    QApplication::processEvents();
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 16, 5));
    QTest::mouseDClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 16, 5));
    QApplication::processEvents();
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 22, 7));
    QTest::mouseDClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 22, 7));
    QApplication::processEvents();
    tw::ui::setHooks(old);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/notes")});
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("/bin/sh")));
    EXPECT_TRUE(boxes.requests()[1].text.contains(wine));
}

TEST_F(PlannerViewsTest, LinkDialogPreselectsTakesEntriesAndWritesOnlyOnOk)
{
    CPlannerItem item;
    item.m_strCaption = QStringLiteral("Storm");
    item.m_crColor = 0x101010;
    {
        CTimelineLinkDlg dlg;
        dlg.m_pItem = &item;
        dlg.OnInitDialog();
        const int selected = dlg.Tabs()->m_nSelected;
        ASSERT_GE(selected, 0);
        EXPECT_EQ(dlg.Tabs()->List()->items[size_t(selected)].text, QStringLiteral("Storm"));
        int key = -1;
        ASSERT_TRUE(dlg.Tabs()->ActiveKey(key));
        EXPECT_EQ(key, 0);
        const auto index = [&](const char* text) {
            const auto& items = dlg.Tabs()->List()->items;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].text == QString::fromLatin1(text))
                    return int(i);
            return -1;
        };
        dlg.TakeEntry(index("The Mill"));   // no colour tag: the opening colour stays
        EXPECT_EQ(dlg.m_work.m_nLinkId, 6);
        EXPECT_EQ(dlg.m_work.m_crColor, 0x101010u);
        dlg.TakeEntry(index("Ada"));        // a colour tag: its colour
        EXPECT_EQ(dlg.m_work.m_crColor, 0x3344EEu);
        EXPECT_EQ(dlg.m_work.m_strCaption, QStringLiteral("Ada"));
        dlg.TakeEntry(index("Non Linked Item"));
        EXPECT_EQ(dlg.m_work.m_nLinkId, 0);
        EXPECT_EQ(dlg.m_work.m_strCaption, QStringLiteral("Ada"));
        EXPECT_EQ(dlg.m_work.m_crColor, 0x101010u);
        dlg.TakeEntry(index("Storm"));      // a user tag brings its target
        EXPECT_EQ(dlg.m_work.m_nTargetType, 2);
        EXPECT_EQ(dlg.m_work.m_strTarget, QStringLiteral("https://example.org/storm"));
        dlg.TakeEntry(index("Ada"));
        dlg.accept();
    }
    EXPECT_EQ(item.m_nLinkId, 5);
    EXPECT_EQ(item.m_nLinkKind, 6);
    EXPECT_EQ(item.m_nTargetType, 0);
    {
        CTimelineLinkDlg dlg;
        dlg.m_pItem = &item;
        dlg.OnInitDialog();
        int key = -1;
        dlg.Tabs()->ActiveKey(key);
        EXPECT_EQ(key, 6);
        dlg.OnUnlink();
        EXPECT_EQ(dlg.Result()->List()->items[0].text, QStringLiteral("Unlinked item"));
        EXPECT_EQ(dlg.Result()->List()->items[0].color, 0x3344EEu);
        dlg.reject();
    }
    EXPECT_EQ(item.m_nLinkId, 5);
    EXPECT_EQ(item.m_strCaption, QStringLiteral("Ada"));
}

TEST_F(PlannerViewsTest, RangeDialogSwitchesAtOnceAndRefusesImpossibleDates)
{
    PlannerRange range;
    CTimelineSetupDlg dlg(range);
    auto* length = dlg.findChild<QLineEdit*>(QStringLiteral("length"));
    auto* month = dlg.findChild<QLineEdit*>(QStringLiteral("startMonth"));
    auto* year = dlg.findChild<QLineEdit*>(QStringLiteral("startYear"));
    auto* days = dlg.findChild<QLineEdit*>(QStringLiteral("days"));
    auto* unit = dlg.findChild<QLineEdit*>(QStringLiteral("unitName"));
    auto* realTime = dlg.findChild<QRadioButton*>(QStringLiteral("realTime"));
    ASSERT_TRUE(length && month && year && days && unit && realTime);
    EXPECT_TRUE(length->isEnabled());
    EXPECT_FALSE(month->isEnabled());
    dlg.findChild<QPushButton*>(QStringLiteral("unit<    >"))->click();
    EXPECT_EQ(unit->text(), QString());
    realTime->click();
    EXPECT_FALSE(length->isEnabled());
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_TRUE(month->isEnabled());
    EXPECT_TRUE(days->isEnabled());

    const struct { const char* month; const char* year; const char* days; const char* length; const char* message; } cases[] = {
        {"0", "2020", "10", "5", "The month must be 1 or more."},
        {"3", "0", "10", "5", "The year must be 1 or more."},
        {"3", "2020", "-4", "5", "Enter a positive integer."},
        {"3", "x", "10", "5", "Enter an integer."},
        // No date of the axis may lie past what a calendar shows.
        {"3", "10000", "10", "5", "The planner must start on a date before the year 10000."},
        {"120000", "2020", "10", "5", "The month must be 12 or less."},
        {"12", "9999", "32", "5", "The planner cannot run past the year 9999: at most 31 days from this start."},
        {"1", "2020", "100000000", "5",
         "The planner cannot run past the year 9999: at most 2914635 days from this start."},
    };
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder boxes;
        month->setText(QString::fromLatin1(c.month));
        year->setText(QString::fromLatin1(c.year));
        days->setText(QString::fromLatin1(c.days));
        length->setText(QString::fromLatin1(c.length));
        dlg.accept();
        EXPECT_EQ(boxes.lastText(), QString::fromLatin1(c.message));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
    month->setText(QStringLiteral("12"));
    year->setText(QStringLiteral("2021"));
    days->setText(QStringLiteral("0"));
    length->setText(QStringLiteral("5"));
    dlg.OnPalette(tw::kNotifyItem, 2);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const PlannerRange out = dlg.Range();
    EXPECT_EQ(out.startMonth, 12);
    EXPECT_EQ(out.days, 0);
    EXPECT_EQ(out.type, 1);
    EXPECT_EQ(out.unit, QString());
    EXPECT_EQ(out.tint, kPaletteColors5[2]);
}

// An item-based planner whose real-time fields were read as nothing a writer
// would type (a month of 0, a day below 0): the dialog takes and checks only
// the fields the writer can edit, so OK never stops on a field that cannot
// be changed, and those fields keep what was read.
TEST_F(PlannerViewsTest, RangeDialogNeverStopsOnAFieldTheWriterCannotEdit)
{
    const struct {
        const char* name;
        int day, month, year, days;
    } read[] = {
        {"month 0", 1, 0, 2020, 120},
        {"day below 0", -3, 1, 2020, 120},
        {"year 0", 1, 1, 0, 120},
        {"too many days", 31, 12, 9999, 400},
    };
    for (const auto& r : read) {
        SCOPED_TRACE(r.name);
        PlannerRange range;
        range.type = 0;
        range.startDay = r.day;
        range.startMonth = r.month;
        range.startYear = r.year;
        range.days = r.days;
        CTimelineSetupDlg dlg(range);
        auto* length = dlg.findChild<QLineEdit*>(QStringLiteral("length"));
        ASSERT_FALSE(dlg.findChild<QLineEdit*>(QStringLiteral("startMonth"))->isEnabled());
        twtest::MessageBoxRecorder boxes;
        length->setText(QStringLiteral("-1"));   // what the writer can edit is still checked
        dlg.accept();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("The length cannot be negative."));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        length->setText(QStringLiteral("30"));
        dlg.findChild<QPushButton*>(QStringLiteral("unitScene"))->click();   // keeps the typed length
        EXPECT_EQ(length->text(), QStringLiteral("30"));
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << boxes.lastText().toStdString();
        const PlannerRange out = dlg.Range();
        EXPECT_EQ(out.length, 30);
        EXPECT_EQ(out.unit, QStringLiteral("Scene"));
        EXPECT_EQ(out.startDay, r.day);
        EXPECT_EQ(out.startMonth, r.month);
        EXPECT_EQ(out.startYear, r.year);
        EXPECT_EQ(out.days, r.days);
    }
}

// A change in any field of the range dialog, typed or chosen, is asked about
// before Cancel, Escape or the close box drops it: Yes takes the fields as
// OK does, No drops them, "Keep editing" leaves the dialog open; fields left
// as they opened close at once.
TEST_F(PlannerViewsTest, RangeDialogAsksBeforeAChangedFieldIsDropped)
{
    const auto field = [](CTimelineSetupDlg& d, const char* name) {
        return d.findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    const auto retype = [field](const char* name, const char* text) {
        return [field, name, text](CTimelineSetupDlg& d) {
            QLineEdit* e = field(d, name);
            e->selectAll();
            QTest::keyClicks(e, QString::fromLatin1(text));
        };
    };
    const auto click = [](const char* name) {
        return [name](CTimelineSetupDlg& d) { d.findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); };
    };
    const struct {
        const char* name;
        int type;   // the planner type the dialog opens on
        std::function<void(CTimelineSetupDlg&)> change;
        std::function<bool(const PlannerRange&)> kept;
    } changes[] = {
        {"the length", 0, retype("length", "40"), [](const PlannerRange& r) { return r.length == 40; }},
        {"the unit typed", 0, retype("unitName", "Verse"),
         [](const PlannerRange& r) { return r.unit == QStringLiteral("Verse"); }},
        {"a unit button", 0, click("unitScene"),
         [](const PlannerRange& r) { return r.unit == QStringLiteral("Scene"); }},
        {"the start day", 1, retype("startDay", "9"), [](const PlannerRange& r) { return r.startDay == 9; }},
        {"the days", 1, retype("days", "30"), [](const PlannerRange& r) { return r.days == 30; }},
        {"the week start", 1, click("monday"), [](const PlannerRange& r) { return r.weekStart == 1; }},
        {"the planner type", 0, click("realTime"), [](const PlannerRange& r) { return r.type == 1; }},
        {"the tint", 0, [](CTimelineSetupDlg& d) { d.OnPalette(tw::kNotifyItem, 2); },
         [](const PlannerRange& r) { return r.tint == kPaletteColors5[2]; }},
    };
    for (const auto& c : changes) {
        for (const DialogEnding& way : DialogEndings()) {
            for (const int answer : QuestionAnswers()) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << way.way << ", answer " << answer);
                PlannerRange range;
                range.type = c.type;
                CTimelineSetupDlg dlg(range);
                dlg.show();
                c.change(dlg);
                EndAskingAboutTheChange(dlg, way, answer);
                if (answer == tw::ui::IDYES)
                    EXPECT_TRUE(c.kept(dlg.Range()));
            }
        }
    }
    // Fields typed and set back as they opened ask nothing.
    PlannerRange range;
    CTimelineSetupDlg dlg(range);
    dlg.show();
    retype("length", "40")(dlg);
    retype("length", "25")(dlg);
    twtest::MessageBoxRecorder boxes;
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(PlannerViewsTest, SettingsAndSmartLinkChangeThePlannerOnlyOnOk)
{
    CPlannerData planner;
    planner.AddItem(0x111111, 1, 4, 0, 0);
    std::unique_ptr<CTimelineView> view(CTimelineView::Open(WritePlanner(planner), nullptr));
    view->resize(1000, 700);
    CTimelineSetupDlg::SetRunHook([](CTimelineSetupDlg& d) {
        d.OnPalette(tw::kNotifyItem, 0);
        return int(QDialog::Rejected);
    });
    view->RunCommand(ID_SETTINGS);
    EXPECT_EQ(view->Planner().m_crTint, 0xFFD8B6u);
    EXPECT_FALSE(view->IsModified());
    CTimelineSetupDlg::SetRunHook([](CTimelineSetupDlg& d) {
        d.findChild<QRadioButton*>(QStringLiteral("realTime"))->click();
        d.accept();
        return d.result();
    });
    view->RunCommand(ID_SETTINGS);
    EXPECT_EQ(view->Planner().m_nType, 1);
    EXPECT_TRUE(view->IsModified());

    view->PlannerWnd()->Canvas().m_nSelected = 0;
    CTimelineLinkDlg::SetRunHook([](CTimelineLinkDlg& d) {
        d.OnUnlink();
        d.TakeEntry(0);
        return int(QDialog::Rejected);
    });
    view->RunCommand(ID_SMART_LINK);
    EXPECT_EQ(view->Planner().GetAt(0)->m_nLinkId, 0);
    CTimelineLinkDlg::SetRunHook([](CTimelineLinkDlg& d) {
        d.TakeEntry(0);
        d.accept();
        return d.result();
    });
    view->RunCommand(ID_SMART_LINK);
    EXPECT_EQ(view->Planner().GetAt(0)->m_nLinkId, 5);
}

TEST_F(PlannerViewsTest, LaneLabelsAreTypedInPlaceAndEscapeStoresTheStartingText)
{
    CPlannerData planner;
    std::unique_ptr<CTimelineView> view(CTimelineView::Open(WritePlanner(planner), nullptr));
    view->resize(1000, 700);
    view->show();
    QApplication::processEvents();
    CCalendarPlaner* p = view->PlannerWnd();
    const PlannerCanvas& c = p->Canvas();
    auto laneCell = [&](int row) { return QPoint(10, c.m_nTopMargin + row * c.m_nRowHeight + 4); };
    auto type = [&](int row, const char* text, Qt::Key key) {
        QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, laneCell(row));
        QLineEdit* edit = p->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, key);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    type(3, "Ada", Qt::Key_Return);
    EXPECT_EQ(view->Planner().LaneLabel(3), QStringLiteral("Ada"));
    // Escape after typing asks; "Drop it" keeps what the label was, and a new
    // label still gets stored, empty; "Keep the text" stores the typed words.
    twtest::MessageBoxRecorder answers({tw::ui::IDNO, tw::ui::IDNO, tw::ui::IDYES});
    type(3, "Ben", Qt::Key_Escape);
    EXPECT_EQ(view->Planner().LaneLabel(3), QStringLiteral("Ada"));
    type(5, "Cy", Qt::Key_Escape);
    ASSERT_EQ(view->Planner().m_laneRows.size(), 2u);
    EXPECT_EQ(view->Planner().m_laneRows[1], 5u);
    EXPECT_EQ(view->Planner().m_laneLabels[1], QString());
    type(5, "Dee", Qt::Key_Escape);
    EXPECT_EQ(view->Planner().LaneLabel(5), QStringLiteral("Dee"));
    EXPECT_EQ(answers.requests().size(), 3u);
    EXPECT_TRUE(view->IsModified());
}

// A new item's label is ready to be typed over: whatever order the planner's
// notices of the press and of the new item arrive in, the caption edit has
// the focus with the placeholder ("Label", "Pin", "Note") selected, so the
// typed words replace it rather than being appended to it.
TEST_F(PlannerViewsTest, TypingIntoANewItemsLabelReplacesItsPlaceholder)
{
    const struct { const char* name; int command; bool click; } cases[] = {
        {"label", ID_LABEL, true},
        {"pin", ID_PIN, true},
        {"note", ID_NOTE, false},
        {"event range", ID_RANGE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CTimelineView> view = OpenEmptyTimeline();
        ASSERT_TRUE(view);
        CCalendarPlaner* p = view->PlannerWnd();
        tw::CTitleEdit* caption = view->TimelineForm()->CaptionEdit();
        ASSERT_TRUE(view->RunCommand(c.command));
        // Press and release come before the planner's queued notices are seen.
        const QPoint from = At(p, 3, 2), to = c.click ? from : At(p, 8, 2);
        QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, from);
        if (!c.click)
            QTest::mouseMove(p, to);
        QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, to);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_EQ(view->Planner().GetCount(), 1);
        EXPECT_EQ(QApplication::focusWidget(), caption);
        QTest::keyClicks(caption, QStringLiteral("Lamp goes out"));
        EXPECT_EQ(view->Planner().GetAt(0)->m_strCaption, QStringLiteral("Lamp goes out"));
    }
}

// A new item's label ("Label", "Pin") is the program's: text that comes
// another way than a typed key (a dead key's letter, an input method, a drop,
// a paste) takes its place whole too, also once the writer clicked into it
// again, and never joins it.
TEST_F(PlannerViewsTest, ANewItemsLabelGivesWayToTextThatComesAnyWay)
{
    const struct {
        const char* name;
        std::function<void(tw::CTitleEdit*)> bring;
        QString expected;
    } ways[] = {
        {"drop", [](tw::CTitleEdit* e) { twtest::dropText(e, QStringLiteral("Letter arrives")); },
         QStringLiteral("Letter arrives")},
        {"dead key, then keys", [](tw::CTitleEdit* e) {
             twtest::commitText(e, QStringLiteral("É"));
             QTest::keyClicks(e, QStringLiteral("cole"));
         }, QStringLiteral("École")},
        {"input method", [](tw::CTitleEdit* e) { twtest::commitText(e, QStringLiteral("渡河")); },
         QStringLiteral("渡河")},
        {"paste", [](tw::CTitleEdit* e) {
             QGuiApplication::clipboard()->setText(QStringLiteral("Letter arrives"));
             QTest::keySequence(e, QKeySequence::Paste);
         }, QStringLiteral("Letter arrives")},
        {"clicked again, then keys", [](tw::CTitleEdit* e) {
             QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 4, e->height() / 2));
             QTest::keyClicks(e, QStringLiteral("Dawn"));
         }, QStringLiteral("Dawn")},
    };
    for (const auto& [tool, given] : {std::pair{int(ID_LABEL), "Label"}, std::pair{int(ID_PIN), "Pin"}}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(given) + ", " + w.name);
            std::unique_ptr<CTimelineView> view = OpenEmptyTimeline();
            ASSERT_TRUE(view);
            CCalendarPlaner* p = view->PlannerWnd();
            tw::CTitleEdit* caption = view->TimelineForm()->CaptionEdit();
            ASSERT_TRUE(view->RunCommand(tool));
            QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 3, 2));
            ASSERT_TRUE(twtest::waitFor([&] { return QApplication::focusWidget() == caption; }));
            ASSERT_EQ(caption->text(), QString::fromLatin1(given));
            w.bring(caption);
            EXPECT_EQ(caption->text(), w.expected);
            ASSERT_EQ(view->Planner().GetCount(), 1);
            EXPECT_EQ(view->Planner().GetAt(0)->m_strCaption, w.expected);
        }
    }
}

// An item's own caption ("Label", "Pin", "Note") stays the program's text
// when the item is chosen again after another one: a click into it and a
// word, a drop, a paste or an input method's text take its place whole.
TEST_F(PlannerViewsTest, AnItemsOwnLabelGivesWayWholeWhenTheItemIsChosenAgain)
{
    const struct {
        const char* name;
        std::function<void(tw::CTitleEdit*)> bring;
        QString expected;
    } ways[] = {
        {"a click in the middle, then keys", [](tw::CTitleEdit* e) {
             QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->fontMetrics().horizontalAdvance("La") + 4,
                                                                         e->height() / 2));
             QTest::keyClicks(e, QStringLiteral("Storm"));
         }, QStringLiteral("Storm")},
        {"drop", [](tw::CTitleEdit* e) { twtest::dropText(e, QStringLiteral("Letter arrives")); },
         QStringLiteral("Letter arrives")},
        {"input method", [](tw::CTitleEdit* e) { twtest::commitText(e, QStringLiteral("渡河")); },
         QStringLiteral("渡河")},
        {"paste", [](tw::CTitleEdit* e) {
             QGuiApplication::clipboard()->setText(QStringLiteral("Letter arrives"));
             QTest::keySequence(e, QKeySequence::Paste);
         }, QStringLiteral("Letter arrives")},
    };
    const struct { int tool; const char* given; bool click; } kinds[] = {
        {ID_LABEL, "Label", true}, {ID_PIN, "Pin", true}, {ID_NOTE, "Note", false},
    };
    for (const auto& k : kinds) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(k.given) + ", " + w.name);
            std::unique_ptr<CTimelineView> view = OpenEmptyTimeline();
            ASSERT_TRUE(view);
            CCalendarPlaner* p = view->PlannerWnd();
            tw::CTitleEdit* caption = view->TimelineForm()->CaptionEdit();
            ASSERT_TRUE(view->RunCommand(k.tool));
            if (k.click)
                QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 3, 2));
            else
                DragOn(p, At(p, 3, 2), At(p, 8, 2));
            ASSERT_TRUE(twtest::waitFor([&] { return QApplication::focusWidget() == caption; }));
            // Another item (of another kind, so that the form shows which), then this one again.
            const bool pin = k.tool == ID_PIN;
            ASSERT_TRUE(view->RunCommand(pin ? ID_LABEL : ID_PIN));
            QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, 14, 5));
            ASSERT_TRUE(twtest::waitFor([&] {
                return view->Planner().GetCount() == 2 && p->Selected() == 1
                       && caption->text() == (pin ? QStringLiteral("Label") : QStringLiteral("Pin"));
            }));
            QTest::keyClicks(caption, QStringLiteral("Calm"));
            p->repaint();
            QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, At(p, k.click ? 3 : 5, 2));
            // The form hears of the choice after the planner.
            ASSERT_TRUE(twtest::waitFor(
                [&] { return p->Selected() == 0 && caption->text() == QString::fromLatin1(k.given); }));
            w.bring(caption);
            EXPECT_EQ(caption->text(), w.expected);
            EXPECT_EQ(view->Planner().GetAt(0)->m_strCaption, w.expected);
            EXPECT_EQ(view->Planner().GetAt(1)->m_strCaption, QStringLiteral("Calm"));
        }
    }
}

// "Smart Link" closed with OK without changing the item marks nothing.
TEST_F(PlannerViewsTest, SmartLinkClosedWithOkAndNoChangeMarksNothing)
{
    CPlannerData planner;
    planner.AddItem(0x111111, 1, 4, 0, 0)->m_strCaption = QStringLiteral("Storm");
    planner.AddItem(0x222222, 8, 12, 3, 0)->m_strCaption = QStringLiteral("Calm");
    std::unique_ptr<CTimelineView> view(CTimelineView::Open(WritePlanner(planner), nullptr));
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->IsModified());
    for (const int item : {0, 1}) {
        view->PlannerWnd()->Canvas().m_nSelected = item;
        CTimelineLinkDlg::SetRunHook([](CTimelineLinkDlg& d) {
            d.accept();
            return d.result();
        });
        view->RunCommand(ID_SMART_LINK);
        EXPECT_FALSE(view->IsModified()) << item;
    }
}

// A real-time planner does not start on a date no calendar has: a month past
// 12, a day of 0 or a day past the month's last is named, and the dialog
// stays open with that field ready to be typed again.
TEST_F(PlannerViewsTest, RangeDialogNamesAStartDateNoCalendarHas)
{
    const struct {
        const char* day;
        const char* month;
        const char* year;
        const char* field;     // the field named and focused; null: accepted
        const char* message;
    } cases[] = {
        {"1", "13", "2021", "startMonth", "The month must be 12 or less."},
        {"0", "3", "2021", "startDay", "The day must be 1 or more."},
        {"32", "1", "2021", "startDay", "The day must be 31 or less: that month has 31 days."},
        {"31", "4", "2021", "startDay", "The day must be 30 or less: that month has 30 days."},
        {"29", "2", "2021", "startDay", "The day must be 28 or less: that month has 28 days."},
        {"29", "2", "2024", nullptr, ""},
        {"31", "12", "2021", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.day) + "." + c.month + "." + c.year);
        PlannerRange range;
        range.type = 1;
        CTimelineSetupDlg dlg(range);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.findChild<QLineEdit*>(QStringLiteral("startDay"))->setText(QString::fromLatin1(c.day));
        dlg.findChild<QLineEdit*>(QStringLiteral("startMonth"))->setText(QString::fromLatin1(c.month));
        dlg.findChild<QLineEdit*>(QStringLiteral("startYear"))->setText(QString::fromLatin1(c.year));
        twtest::MessageBoxRecorder boxes;
        dlg.accept();
        EXPECT_EQ(boxes.lastText(), QString::fromLatin1(c.message));
        if (c.field) {
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), dlg.findChild<QLineEdit*>(QString::fromLatin1(c.field)));
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.Range().startDay, QString::fromLatin1(c.day).toInt());
        }
    }
}
