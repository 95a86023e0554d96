/*
 * Two modal dialogs of the planner: one ties an item to a project document, the other edits the
 * axis settings. Both work on a copy, so the planner does not change while they are open. The link
 * dialog loads its copy from m_pItem in OnInitDialog, alters it in TakeEntry and OnUnlink, and
 * writes it back in accept. The setup dialog starts from a PlannerRange, moves values between
 * m_range and its fields with ShowFields and TakeFields, and never touches a CPlannerData of the
 * caller; PlannerRange::ApplyTo does that. DoModal runs either dialog, or hands it to a run hook
 * when one is set.
 */
#include "documents/PlannerDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/ColorControls.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/DialogUnits.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "sheets/SheetPalette.h"

namespace {

// Shared by the process: while a hook is set, DoModal returns its answer and does not enter exec.
// Setting an empty function brings the normal dialog back.
std::function<int(CTimelineLinkDlg&)> s_linkHook;
std::function<int(CTimelineSetupDlg&)> s_setupHook;
// The units the setup offers on its buttons ("" is the button for no unit).
const QStringList kUnitNames = {QStringLiteral("Chapter"), QStringLiteral("Beat"), QStringLiteral("Act"),
                                QStringLiteral("Scene"), QString(), QStringLiteral("Day")};

// The tab opened for an unlinked item that matches no entry. TakeEntry also tests for this kind:
// such an entry drops the link but keeps the caption and the target.
constexpr int kGeneralKind = 500;

tw::COLORREF ButtonFace(const QWidget* w)
{
    return tw::fromQColor(w->palette().color(QPalette::Button));
}

} // namespace

// --- Smart Link -------------------------------------------------------------------------------

CTimelineLinkDlg::CTimelineLinkDlg(QWidget* parent)
    : QDialog(parent), m_tabs(new tw::CTraitsMultiWnd(this)), m_result(new tw::CTraitsWnd(this)),
      m_help(new tw::CHelpStatic(this)), m_unlink(new QPushButton(QStringLiteral("Unlink"), this))
{
    setWindowTitle(QStringLiteral("Smart Link"));
    m_tabs->setObjectName(QStringLiteral("linkTabs"));
    m_result->setObjectName(QStringLiteral("linkResult"));
    m_unlink->setObjectName(QStringLiteral("unlink"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTimelineLinkDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_unlink, &QPushButton::clicked, this, &CTimelineLinkDlg::OnUnlink);
    // The id of the notification is used as a position in the tabs' item list, not as a document
    // id. Other codes are ignored.
    connect(m_tabs, &tw::CTraitsMultiWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem)
            TakeEntry(id);
    });

    // Sizes are multiples of the font height, so the dialog grows with the font.
    const int unit = fontMetrics().height();
    m_tabs->setMinimumSize(34 * unit, 10 * unit);
    m_result->setMinimumHeight(4 * unit);
    m_help->setMinimumHeight(5 * unit);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_tabs, 0, 0, 1, 2);
    grid->addWidget(m_result, 1, 0);
    grid->addWidget(m_unlink, 1, 1, Qt::AlignTop);
    grid->addWidget(m_help, 2, 0, 1, 2);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setRowStretch(0, 3);
    grid->setColumnStretch(0, 1);
}

// m_result is a child widget, which the QWidget destructor deletes only after m_resultList, a
// member, is gone. Clearing the pointer keeps it from referring to a destroyed list in between.
CTimelineLinkDlg::~CTimelineLinkDlg()
{
    m_result->m_pList = nullptr;
}

// Runs from DoModal and not from the constructor, because the constructor is given no item:
// m_pItem must be set before DoModal. The tabs come first, then the entries, and the selection
// last, as it searches both.
void CTimelineLinkDlg::OnInitDialog()
{
    const tw::COLORREF face = ButtonFace(this);
    m_tabs->m_dTabScale = 1.0;
    m_tabs->m_arrTabs.clear();
    for (const DocumentTab& t : kLinkTabs)
        m_tabs->AddTab(QString::fromLatin1(t.caption), t.color, t.key);
    m_tabs->m_bWrap = 1;
    m_tabs->m_crBack = face;
    m_tabs->UpdateTextSize();
    m_tabs->setMinimumWidth(tabStripWidth(*m_tabs));
    adjustSize();

    m_result->m_pList = &m_resultList;
    m_result->SetTextSize(100);
    m_result->m_bShowAddBox = 0;
    m_result->m_strCaption = QStringLiteral("Smart Link");

    // The project host is dereferenced here, so the dialog may only be run while there is one.
    BuildProjectTags(*projectHost(), *m_tabs->List());
    m_tabs->AddGeneralItem(QStringLiteral("Non Linked Item"));

    // Only the seven fields that accept writes back are loaded. Without an item the working copy
    // keeps the defaults of CPlannerItem, such as the colour 0xFFFFFF, and accept stores nothing.
    if (m_pItem) {
        m_work.m_nTargetType = m_pItem->m_nTargetType;
        m_work.m_strTarget = m_pItem->m_strTarget;
        m_work.m_strCaption = m_pItem->m_strCaption;
        m_work.m_crColor = m_pItem->m_crColor;
        m_work.m_nColorTag = m_pItem->m_nColorTag;
        m_work.m_nLinkKind = m_pItem->m_nLinkKind;
        m_work.m_nLinkId = m_pItem->m_nLinkId;
    }
    // Remembered because a tagged document replaces the working colour. An item that opens with
    // 0x00FF00 takes the tag's colour when such a document is picked, and gets 0x00FF00 back when
    // the next pick has no tag.
    m_crOpening = m_work.m_crColor;

    // An unlinked item has no id to look for, so its entry is searched by caption. The selection
    // is set to -1 first, so that a value still below 0 afterwards means nothing was found and the
    // general tab is opened instead.
    if (m_work.m_nLinkKind < 1) {
        m_tabs->m_nSelected = -1;
        if (!m_work.m_strCaption.isEmpty())
            m_tabs->SelectItem(m_work.m_nLinkKind, m_work.m_strCaption);
        if (m_tabs->m_nSelected < 0)
            m_tabs->SelectTab(kGeneralKind);
    } else {
        // A linked item is found by its link id and not by its caption, which may differ from the
        // document's present title. The first entry with the id wins. If none has it, the
        // selection stays -1, but the tab of the link's kind is opened all the same.
        m_tabs->m_nSelected = -1;
        const auto& items = m_tabs->List()->items;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].linkId == m_work.m_nLinkId) {
                m_tabs->m_nSelected = int(i);
                break;
            }
        m_tabs->SelectTab(m_work.m_nLinkKind);
    }
    m_tabs->update();
    RefreshResult();
    m_help->text = QStringLiteral(
        "Any item can have a link to any document in the entire project. Double-clicking on such the item will "
        "send you directly to the document. Linked item will inherit the document's title and if a document has "
        "a Color Tag, it will inherit the tag color.");
    m_help->update();
}

int CTimelineLinkDlg::DoModal()
{
    // Comes before the hook, so that a hook too gets a dialog with its entries, selection and
    // working copy in place.
    OnInitDialog();
    if (s_linkHook)
        return s_linkHook(*this);
    return exec();
}

void CTimelineLinkDlg::SetRunHook(std::function<int(CTimelineLinkDlg&)> hook)
{
    s_linkHook = std::move(hook);
}

// Puts the picked entry into the working copy, in one of three ways: a document (link id not 0)
// sets the link, the general entry only removes it, and any other entry gives the item its
// caption, colour and target. A position outside the list counts as an empty entry: no link, no
// caption, colour 0.
void CTimelineLinkDlg::TakeEntry(int position)
{
    const auto& items = m_tabs->List()->items;
    const bool valid = position >= 0 && size_t(position) < items.size();
    const TraitsItem entry = valid ? items[size_t(position)] : TraitsItem();
    if (valid && entry.linkId != 0) {
        m_work.m_strCaption = entry.text;
        m_work.m_nLinkId = entry.linkId;
        m_work.m_nLinkKind = entry.kind;
        m_work.m_nColorTag = entry.colorTag;
        // A linked item leads to its document, so a target set earlier is cleared; the item does
        // not keep both.
        m_work.m_nTargetType = 0;
        m_work.m_strTarget.clear();
        // Only a tagged document passes its colour on. Going back to m_crOpening, and not to the
        // present colour, keeps the tag colour of an earlier pick from sticking.
        m_work.m_crColor = entry.colorTag != 0 ? entry.color : m_crOpening;
        RefreshResult();
        return;
    }
    // From here on the item is unlinked, whichever entry was picked. The colour tag goes with the
    // link, as it came from the document.
    m_work.m_nLinkKind = 0;
    m_work.m_nLinkId = 0;
    m_work.m_nColorTag = 0;
    if (valid && entry.kind == kGeneralKind) {
        m_work.m_crColor = m_crOpening;
        RefreshResult();
        return;
    }
    // An entry that is no document describes itself: extra1 holds the target type and the entry's
    // note holds the target.
    m_work.m_strCaption = valid ? entry.text : QString();
    m_work.m_crColor = valid ? entry.color : 0;
    m_work.m_nTargetType = valid ? entry.extra1 : 0;
    m_work.m_strTarget = m_tabs->GetItemNote(position);
    m_work.m_nLinkKind = 0;
    RefreshResult();
}

// Removes the link and its tag only. The caption and colour inherited from the document stay, as
// does the target.
void CTimelineLinkDlg::OnUnlink()
{
    m_work.m_nLinkKind = 0;
    m_work.m_nLinkId = 0;
    m_work.m_nColorTag = 0;
    RefreshResult();
}

// Rebuilds the one-entry list that m_result paints through its pointer, so it must be called after
// each change of the working copy. The caption is shown only for a linked item; an unlinked one
// reads "Unlinked item" even when it has a caption.
void CTimelineLinkDlg::RefreshResult()
{
    m_resultList.RemoveAll();
    m_resultList.AddItem(m_work.m_nLinkId != 0 ? m_work.m_strCaption : QStringLiteral("Unlinked item"),
                         m_work.m_crColor, 0, 0, 0);
    m_result->update();
}

// The one place where this dialog writes to the item; Cancel leaves it as it was. It opens no undo
// step and sets no modified flag.
void CTimelineLinkDlg::accept()
{
    if (m_pItem) {
        m_pItem->m_strCaption = m_work.m_strCaption;
        m_pItem->m_nLinkId = m_work.m_nLinkId;
        m_pItem->m_nLinkKind = m_work.m_nLinkKind;
        m_pItem->m_nColorTag = m_work.m_nColorTag;
        m_pItem->m_nTargetType = m_work.m_nTargetType;
        m_pItem->m_strTarget = m_work.m_strTarget;
        m_pItem->m_crColor = m_work.m_crColor;
    }
    QDialog::accept();
}

// --- Setup Planner Range -------------------------------------------------------------------------

PlannerRange PlannerRange::From(const CPlannerData& data)
{
    // Takes the same nine fields that ApplyTo writes; a new setting has to be added to both, or it
    // is lost on the way through the dialog. Title, scale and items are not part of a range.
    PlannerRange r;
    r.startDay = data.m_nStartDay;
    r.startMonth = data.m_nStartMonth;
    r.startYear = data.m_nStartYear;
    r.days = data.m_nDays;
    r.weekStart = data.m_nWeekStart;
    r.type = data.m_nType;
    r.length = data.m_nLength;
    r.unit = data.m_strUnit;
    r.tint = data.m_crTint;
    return r;
}

// Copies the values as they are: nothing is checked or cut to the calendar, no undo step is opened
// and the modified flag is not set. The limits are those TakeFields has enforced.
void PlannerRange::ApplyTo(CPlannerData& data) const
{
    data.m_nStartDay = startDay;
    data.m_nStartMonth = startMonth;
    data.m_nStartYear = startYear;
    data.m_nDays = days;
    data.m_nWeekStart = weekStart;
    data.m_nType = type;
    data.m_nLength = length;
    data.m_strUnit = unit;
    data.m_crTint = tint;
}

CTimelineSetupDlg::CTimelineSetupDlg(const PlannerRange& range, QWidget* parent) : QDialog(parent), m_range(range)
{
    setWindowTitle(QStringLiteral("Setup Planner Range"));
    auto edit = [this](const char* name, int chars) {
        auto* e = tw::NewValueEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Room for the given number of digits plus 16 pixels: with digits 8 pixels wide, 4
        // characters give 48.
        e->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 16);
        return e;
    };
    auto head = [this](const char* text, uint32_t accent) {
        auto* h = new tw::CHeadStatic(QString::fromLatin1(text), this);
        h->accentColor = accent;
        h->setMinimumHeight(fontMetrics().height() + 6);
        return h;
    };
    auto radio = [this](const char* text, const char* name) {
        auto* r = new QRadioButton(QString::fromLatin1(text), this);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    m_day = edit("startDay", 4);
    m_month = edit("startMonth", 4);
    m_year = edit("startYear", 6);
    m_days = edit("days", 6);
    m_length = edit("length", 5);
    m_unit = edit("unitName", 14);
    m_sunday = radio("Sunday", "sunday");
    m_monday = radio("Monday", "monday");
    m_itemBased = radio("Item-Based", "itemBased");
    m_realTime = radio("Real-Time", "realTime");
    // All four radio buttons have the dialog as parent, and Qt makes such siblings exclude one
    // another. Without the two groups, choosing Monday would clear the planner type.
    auto* weekGroup = new QButtonGroup(this);
    weekGroup->addButton(m_sunday, 0);
    weekGroup->addButton(m_monday, 1);
    auto* typeGroup = new QButtonGroup(this);
    typeGroup->addButton(m_itemBased, 0);
    typeGroup->addButton(m_realTime, 1);

    // Loaded before the bar is made, since the bar works on m_palette itself through the pointer.
    // OnPalette looks its swatches up in the same palette.
    SheetPalette::Load(m_palette, QString::fromLatin1(kPaletteFile), kPaletteColors5, 5);
    m_paletteCloud = SheetPalette::CreateBar(this, &m_palette);
    m_paletteCloud->setObjectName(QStringLiteral("tintPalette"));
    m_paletteCloud->m_strCaption = QStringLiteral("Background Tint");
    m_paletteCloud->m_bShowAddBox = 1;
    m_paletteCloud->setMinimumSize(24 * fontMetrics().height(), 3 * fontMetrics().height());
    m_well = new tw::CColorWell(this, 0xC0C0C0);
    m_well->setObjectName(QStringLiteral("tintWell"));
    m_well->setFixedSize(3 * fontMetrics().height(), 2 * fontMetrics().height());
    m_well->color = m_range.tint;

    auto* grid = new QGridLayout(this);
    // The row number moves on with the last widget of each row; m_itemBased leaves it alone, so
    // that m_realTime lands beside it.
    int row = 0;
    grid->addWidget(head("Planner Type", 0xE1AA29), row++, 0, 1, 4);
    grid->addWidget(m_itemBased, row, 0, 1, 2);
    grid->addWidget(m_realTime, row++, 2, 1, 2);
    grid->addWidget(head("Item Based Timeline", 0xF06E6E), row++, 0, 1, 4);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(new QLabel(QStringLiteral("Lenght"), this));
    lengthRow->addWidget(m_length);
    lengthRow->addWidget(new QLabel(QStringLiteral("of"), this));
    lengthRow->addWidget(m_unit);
    lengthRow->addStretch(1);
    grid->addLayout(lengthRow, row++, 0, 1, 4);
    auto* unitRow = new QHBoxLayout;
    for (const QString& unit : kUnitNames) {
        auto* b = new QPushButton(unit.isEmpty() ? QStringLiteral("<    >") : unit, this);
        // The object name follows the text shown: "unitChapter" for Chapter, and "unit<    >" for
        // the button without a unit, as trimming removes only outer blanks.
        b->setObjectName(QStringLiteral("unit") + b->text().trimmed());
        // Push buttons in a QDialog are auto-default, so without this a unit button could take the
        // Enter key from OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, unit] { SetUnit(unit); });
        unitRow->addWidget(b);
        m_unitButtons << b;
    }
    grid->addLayout(unitRow, row++, 0, 1, 4);
    grid->addWidget(head("Real-Time", 0xC560DA), row++, 0, 1, 4);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Starts on"), this));
    dateRow->addWidget(new QLabel(QStringLiteral("Day"), this));
    dateRow->addWidget(m_day);
    dateRow->addWidget(new QLabel(QStringLiteral("Month"), this));
    dateRow->addWidget(m_month);
    dateRow->addWidget(new QLabel(QStringLiteral("Year"), this));
    dateRow->addWidget(m_year);
    dateRow->addStretch(1);
    grid->addLayout(dateRow, row++, 0, 1, 4);
    auto* weekRow = new QHBoxLayout;
    weekRow->addWidget(new QLabel(QStringLiteral("Week Starts on"), this));
    weekRow->addWidget(m_sunday);
    weekRow->addWidget(m_monday);
    weekRow->addStretch(1);
    grid->addLayout(weekRow, row++, 0, 1, 4);
    grid->addWidget(head("End Date", 0xC560DA), row++, 0, 1, 4);
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel(QStringLiteral("Number of Days"), this));
    daysRow->addWidget(m_days);
    daysRow->addStretch(1);
    grid->addLayout(daysRow, row++, 0, 1, 4);
    auto* tintRow = new QHBoxLayout;
    tintRow->addWidget(m_well, 0, Qt::AlignTop);
    tintRow->addWidget(m_paletteCloud, 1);
    grid->addLayout(tintRow, row++, 0, 1, 4);
    auto* help = new tw::CHelpStatic(this);
    help->setObjectName(QStringLiteral("help"));
    help->text = QStringLiteral(
        "The planner can be used to plan and see your story in time. It could be Item based, such as by Chapters or "
        "Scenes or Real-Time based where you can set dates and plot your story by weeks, days, or even by hours. But "
        "that's not all.");
    help->AppendLine(QStringLiteral("The data are relative to the start so you can easily change dates at any time."));
    help->AppendLine(QStringLiteral("The planner could be also used to plan your own tasks, like days working on the "
                                    "story. Of course, you can have numerous planners, each with different settings."));
    help->setMinimumHeight(6 * fontMetrics().height());
    grid->addWidget(help, row++, 0, 1, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTimelineSetupDlg::accept);
    // QDialog::reject is virtual, so this reaches the override below, and Cancel asks about
    // changed settings too.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, row++, 0, 1, 4);

    ShowFields();
    // A type click takes the fields first, so that what was typed survives.
    auto typeClicked = [this] {
        // The fields of the type being left are still enabled here, so their values are taken;
        // after EnableByType they would be skipped. A wrong value does not stop the switch:
        // m_range then stays as it was, and the type is set by the next line.
        TakeFields(false);
        m_range.type = m_realTime->isChecked() ? 1 : 0;
        EnableByType();
    };
    connect(m_itemBased, &QRadioButton::clicked, this, typeClicked);
    connect(m_realTime, &QRadioButton::clicked, this, typeClicked);
    connect(m_paletteCloud, &tw::CTraitsWnd::notify, this, &CTimelineSetupDlg::OnPalette);
    EnableByType();
    // Must come last, once every field is filled, or the program's own filling would count as a
    // change when the dialog is cancelled.
    m_opened = FieldState();
}

CTimelineSetupDlg::~CTimelineSetupDlg() = default;

int CTimelineSetupDlg::DoModal()
{
    if (s_setupHook)
        return s_setupHook(*this);
    return exec();
}

void CTimelineSetupDlg::SetRunHook(std::function<int(CTimelineSetupDlg&)> hook)
{
    s_setupHook = std::move(hook);
}

// Writes m_range into the fields, replacing whatever was typed. The flag given to ShowValue marks
// a value as the program's own: a number equal to that of a fresh PlannerRange, or a unit that is
// on one of the buttons, the empty one included. A week start other than 1 shows as Sunday.
void CTimelineSetupDlg::ShowFields()
{
    static const PlannerRange fresh;
    const auto showNumber = [](tw::CTitleEdit* edit, int32_t value, int32_t given) {
        edit->ShowValue(QString::number(value), value == given);
    };
    showNumber(m_day, m_range.startDay, fresh.startDay);
    showNumber(m_month, m_range.startMonth, fresh.startMonth);
    showNumber(m_year, m_range.startYear, fresh.startYear);
    showNumber(m_days, m_range.days, fresh.days);
    showNumber(m_length, m_range.length, fresh.length);
    m_unit->ShowValue(m_range.unit, kUnitNames.contains(m_range.unit));
    (m_range.weekStart == 1 ? m_monday : m_sunday)->setChecked(true);
    (m_range.type == 1 ? m_realTime : m_itemBased)->setChecked(true);
}

// More than looks: TakeFields reads and checks only enabled number fields, so this must follow
// every change of m_range.type.
void CTimelineSetupDlg::EnableByType()
{
    const bool items = m_range.type == 0;
    m_length->setEnabled(items);
    m_unit->setEnabled(items);
    for (QPushButton* b : m_unitButtons)
        b->setEnabled(items);
    for (QWidget* w : {static_cast<QWidget*>(m_day), static_cast<QWidget*>(m_month), static_cast<QWidget*>(m_year),
                       static_cast<QWidget*>(m_days), static_cast<QWidget*>(m_sunday),
                       static_cast<QWidget*>(m_monday)})
        w->setEnabled(!items);
}

void CTimelineSetupDlg::SetUnit(const QString& unit)
{
    // ShowFields rewrites every field, so a length typed before the click would be lost if it were
    // not taken first. If some field cannot be taken, m_range is unchanged and all fields go back
    // to its values.
    TakeFields(false);
    m_range.unit = unit;
    ShowFields();
}

// All or nothing: values are gathered in a copy, and m_range is replaced only when every check has
// passed. With report false a wrong field is refused silently, for calls in the middle of editing;
// with true the first wrong field gets a message and the focus.
bool CTimelineSetupDlg::TakeFields(bool report)
{
    auto fail = [this, report](QLineEdit* e, const QString& message) {
        if (report) {
            tw::ui::messageBox(this, message, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            e->setFocus();
            e->selectAll();
        }
        return false;
    };
    PlannerRange r = m_range;
    const QString positive = QStringLiteral("Enter a positive integer.");
    const QString integer = QStringLiteral("Enter an integer.");
    bool ok = false;
    // The pointers lead into the copy, not into m_range. Year and length are read as signed, so
    // that "-5" gets past the parsing and meets its own message below; for a day it is refused at
    // once as not positive. "0" parses in both ways and is left to the range checks.
    const struct { QLineEdit* edit; int32_t* value; bool isUnsigned; } numbers[] = {
        {m_day, &r.startDay, true}, {m_month, &r.startMonth, true}, {m_year, &r.startYear, false},
        {m_days, &r.days, true}, {m_length, &r.length, false},
    };
    // Only what the writer can edit is taken and checked: a field of the other
    // planner type keeps its value as it was read, whatever that is, so that
    // it never holds the dialog open.
    const auto editable = [](const QLineEdit* e) { return e->isEnabled(); };
    for (const auto& n : numbers) {
        if (!editable(n.edit))
            continue;
        const QString text = n.edit->text().trimmed();
        if (n.isUnsigned) {
            const uint v = text.toUInt(&ok);
            // An empty field fails the conversion. 3000000000 fits a uint but not the int32 it
            // goes into, hence the second test.
            if (!ok || v > uint(INT32_MAX))
                return fail(n.edit, positive);
            *n.value = int32_t(v);
        } else {
            const int v = text.toInt(&ok);
            if (!ok)
                return fail(n.edit, integer);
            *n.value = v;
        }
    }
    // Month and year are settled before the day, whose limit depends on both. PlannerDaysInMonth
    // answers 30 for a month outside 1..12, which would give a misleading message about the day.
    if (editable(m_month) && r.startMonth < 1)
        return fail(m_month, QStringLiteral("The month must be 1 or more."));
    if (editable(m_month) && r.startMonth > 12)
        return fail(m_month, QStringLiteral("The month must be 12 or less."));
    if (editable(m_year) && r.startYear < 1)
        return fail(m_year, QStringLiteral("The year must be 1 or more."));
    if (editable(m_day) && r.startDay < 1)
        return fail(m_day, QStringLiteral("The day must be 1 or more."));
    // 29 February 2023 is refused, as the month has 28 days; in 2024 the same day passes.
    if (const int last = PlannerDaysInMonth(r.startMonth, r.startYear); editable(m_day) && r.startDay > last)
        return fail(m_day, QStringLiteral("The day must be %1 or less: that month has %1 days.").arg(last));
    // The axis stays within what a calendar shows.
    CPlannerData axis;
    // A throwaway planner, used only for its calendar arithmetic on the new start date.
    axis.m_nStartDay = r.startDay;
    axis.m_nStartMonth = r.startMonth;
    axis.m_nStartYear = r.startYear;
    if (editable(m_year) && !axis.StartInCalendar())
        return fail(m_year, QStringLiteral("The planner must start on a date before the year %1.")
                                .arg(CPlannerData::kLastYear + 1));
    // The limit depends on the start: from 30 December 9999 two days are left, so 3 is refused.
    if (editable(m_days) && r.days > axis.MaxDays())
        return fail(m_days, QStringLiteral("The planner cannot run past the year %1: at most %2 days from this start.")
                                .arg(CPlannerData::kLastYear)
                                .arg(axis.MaxDays()));
    if (editable(m_length) && r.length < 0)
        return fail(m_length, QStringLiteral("The length cannot be negative."));
    // The radio buttons and the unit are read even when disabled, as they still show their values.
    // After a type click the buttons already hold the new type, while the enabled fields are still
    // those of the old one.
    r.weekStart = m_monday->isChecked() ? 1 : 0;
    r.type = m_realTime->isChecked() ? 1 : 0;
    r.unit = m_unit->text();
    m_range = r;
    return true;
}

// The tint goes straight into m_range; TakeFields keeps it, because it starts from a copy of
// m_range. A palette event also saves the palette file at once, so that change outlasts a Cancel,
// whereas the tint does not.
void CTimelineSetupDlg::OnPalette(int code, int id)
{
    if (code == tw::kNotifyItem) {
        m_range.tint = SheetPalette::SwatchColor(m_palette, id);
    } else if (code == tw::kNotifyEvent) {
        m_range.tint = m_paletteCloud->m_crLast;
        SheetPalette::Save(m_palette, QString::fromLatin1(kPaletteFile));
    } else {
        return;
    }
    m_well->color = m_range.tint;
    m_well->update();
}

void CTimelineSetupDlg::accept()
{
    if (!TakeFields(true))
        return;
    QDialog::accept();
}

// What the writer sees, as text, for comparing with the state at opening: a value changed and
// typed back is no change, while "012" for "12" is one. The tint has no text field, so it is added
// from m_range.
QStringList CTimelineSetupDlg::FieldState() const
{
    QStringList state;
    for (const QLineEdit* e : {m_day, m_month, m_year, m_days, m_length, m_unit})
        state << e->text();
    for (const QRadioButton* r : {m_sunday, m_monday, m_itemBased, m_realTime})
        state << QString::number(r->isChecked());
    state << QString::number(m_range.tint, 16);
    return state;
}

void CTimelineSetupDlg::reject()
{
    // Kept, the fields go in as OK takes them (a wrong one keeps the dialog open).
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the planner settings.\n\nKeep the changes?"), QStringLiteral("Keep the changes"),
        QStringLiteral("Drop every change")};
    // To keep the changes, accept runs and closes the dialog itself if the fields are right. Its
    // false result keeps QDialog::reject from following, which would turn the accepted dialog into
    // a cancelled one.
    if (tw::ui::mayDropTypedText(this, FieldState() != m_opened, question, [this] {
            accept();
            return false;
        }))
        QDialog::reject();
}
