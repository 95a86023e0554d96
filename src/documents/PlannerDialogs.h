#pragma once
// The two dialogs of the timeline: "Smart Link" links one planner item to a
// project document, a user tag or nothing, working on a copy of the item's
// fields that only OK writes back; "Setup Planner Range" edits the axis
// settings (item-based or real-time, dates, length, unit name) and the
// lane tint. Both run modally through DoModal, which tests can answer.
#include <functional>

#include <QDialog>
#include <QStringList>

#include "documents/PlannerData.h"
#include "items/TraitsItemList.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace tw { class CColorWell; class CHelpStatic; class CTitleEdit; class CTraitsMultiWnd; class CTraitsWnd; }

class CTimelineLinkDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTimelineLinkDlg(QWidget* parent = nullptr);
    ~CTimelineLinkDlg() override;

    CPlannerItem* m_pItem = nullptr;   // set by the caller
    CPlannerItem m_work;               // the fields the dialog edits
    uint32_t m_crOpening = 0;

    // Tabs, lists and the preselection (DoModal calls it; tests may call it before showing).
    void OnInitDialog();
    // QDialog::Accepted when the item was written back.
    int DoModal();
    static void SetRunHook(std::function<int(CTimelineLinkDlg&)> hook);

    // An entry of the tabs' list was clicked.
    void TakeEntry(int position);
    void OnUnlink();
    void RefreshResult();
    void accept() override;

    tw::CTraitsMultiWnd* Tabs() const { return m_tabs; }
    tw::CTraitsWnd* Result() const { return m_result; }

private:
    tw::CTraitsMultiWnd* m_tabs;
    tw::CTraitsWnd* m_result;
    tw::CHelpStatic* m_help;
    QPushButton* m_unlink;
    TraitsItemList m_resultList;
};

// The axis settings the range dialog edits.
struct PlannerRange {
    int32_t startDay = 1;
    int32_t startMonth = 1;
    int32_t startYear = 2020;
    int32_t days = 120;
    int32_t weekStart = 0;
    int32_t type = 0;
    int32_t length = 25;
    QString unit = QStringLiteral("Chapter");
    uint32_t tint = 0xFFD8B6;

    static PlannerRange From(const CPlannerData& data);
    void ApplyTo(CPlannerData& data) const;
};

class CTimelineSetupDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kPaletteFile = "plannercolors.clr";

    CTimelineSetupDlg(const PlannerRange& range, QWidget* parent = nullptr);
    ~CTimelineSetupDlg() override;

    PlannerRange Range() const { return m_range; }
    int DoModal();
    static void SetRunHook(std::function<int(CTimelineSetupDlg&)> hook);

    // Enables the controls of the chosen planner type.
    void EnableByType();
    void SetUnit(const QString& unit);
    void OnPalette(int code, int id);
    // Takes the fields; a number that does not parse, a start date no
    // calendar has (a month outside 1..12, a day outside its month, a year
    // below 1) and a negative number of days or length keep the dialog open
    // with a message naming the field, which takes the focus. Fields of the
    // other planner type (disabled) are kept as given.
    void accept() override;
    // Cancel, Escape and the close box: a change made in any field (typed,
    // chosen or a tint) is not dropped without a question.
    void reject() override;
    TraitsItemList& Palette() { return m_palette; }

private:
    bool TakeFields(bool report);
    void ShowFields();
    // Every field as the dialog shows it now, with the tint.
    QStringList FieldState() const;

    PlannerRange m_range;
    TraitsItemList m_palette;
    tw::CTraitsWnd* m_paletteCloud;
    tw::CColorWell* m_well;
    // A value a new planner starts with, or a unit of the buttons, shows as
    // given text: the writer's first text replaces it whole.
    tw::CTitleEdit* m_day;
    tw::CTitleEdit* m_month;
    tw::CTitleEdit* m_year;
    tw::CTitleEdit* m_days;
    tw::CTitleEdit* m_length;
    tw::CTitleEdit* m_unit;
    QRadioButton* m_sunday;
    QRadioButton* m_monday;
    QRadioButton* m_itemBased;
    QRadioButton* m_realTime;
    QList<QPushButton*> m_unitButtons;
    QStringList m_opened;
};
