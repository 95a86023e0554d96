#pragma once
// The timeline's view and form: the planner calendar under the top bar, and
// under it the selected item's caption and description edits and the colour
// palette; the "Planner" menu, the Edit commands and the planner toolbar at
// the bottom. Linked items follow their project documents' titles and colour
// tags each time the view is shown.
#include <functional>

#include "documents/TimelineDoc.h"
#include "items/TraitsItemList.h"
#include "platform/TypingRun.h"
#include "sheets/SheetKindView.h"

class CCalendarPlaner;
class QPlainTextEdit;
namespace tw { class CTitleEdit; class CTraitsWnd; }

namespace timelinecmd {
enum : int {
    ID_SETTINGS = 32842, ID_ZOOM_OUT = 32843, ID_ZOOM_IN = 32844, ID_DELETE_ITEM = 32848, ID_THUMBNAIL = 32876,
    ID_CONNECTIONS = 32877, ID_PIN = 32878, ID_LABEL = 32882, ID_RANGE = 32879, ID_START = 32880,
    ID_DIVIDER = 32881, ID_NOTE = 32886, ID_SMART_LINK = 32973, ID_COPY = 57634, ID_PASTE = 57637,
    ID_UNDO = 57643, ID_REDO = 57644,
};
}

class CTimelineWindow : public CKindForm {
    Q_OBJECT
public:
    explicit CTimelineWindow(QWidget* parent = nullptr);
    ~CTimelineWindow() override;

    CCalendarPlaner* Planner() const { return m_planner; }
    tw::CTitleEdit* CaptionEdit() const { return m_caption; }
    QPlainTextEdit* DescriptionEdit() const { return m_description; }
    tw::CTraitsWnd* Palette() const { return m_colors; }
    TraitsItemList& PaletteList() { return m_paletteList; }

    // Shows the selected item's texts (or nothing) in the edits. An edit that
    // shows the item's text already is left as it is (its selection and what
    // is being typed there stay); with focusCaption the caption takes the
    // focus with its text selected, ready to be typed over. A caption that is
    // still the program's (CPlannerItem::GivenCaption), whenever the item is
    // shown, gives way whole to the writer's first text, however it comes
    // (typed, composed, pasted, dropped).
    void UpdateItemFields(bool focusCaption);
    // The caption and description boxes keep no undo of their own: what is
    // typed there is stored in the item as it is typed, a run of typing one
    // step of the timeline's (TextChangeRun), and their Undo and Redo (keys,
    // context menu, Edit menu) are run(true) and run(false), the timeline's.
    void GiveUndoTo(std::function<void(bool undo)> run, std::function<bool(bool undo)> can);
    void LayoutForm(int cx, int cy) override;
    // The calendar over the item's label, colours and description.
    QSize MinimumFormSize() const override { return {22 * m_nLineHeight, 12 * m_nLineHeight}; }

signals:
    // The selected item's label, description or colour was changed in the form.
    void itemChanged();

private:
    void OnCaptionChanged();
    void OnDescriptionChanged();
    void OnPalette(int code, int id);

    CCalendarPlaner* m_planner = nullptr;
    tw::CTitleEdit* m_caption = nullptr;
    QPlainTextEdit* m_description = nullptr;
    tw::CTraitsWnd* m_colors = nullptr;
    TraitsItemList m_paletteList;
    int m_bUpdating = 0;
    // The item whose texts the edits show (its id; 0 none).
    int32_t m_nShownId = 0;
    // The typing in each box: what it showed last, where its run ends, and
    // the key that keeps the run's changes one undo step.
    struct BoxTyping {
        QString shown;
        tw::TextChangeRun run;
        int key = 0;
    };
    BoxTyping m_captionTyping, m_descriptionTyping;
    int m_nLastRunKey = 0;
    // The undo key of a change of the box from `shown` to `now`.
    int TypingKey(BoxTyping& box, const QString& now);
};

class CTimelineView : public CSheetKindView {
    Q_OBJECT
public:
    explicit CTimelineView(QWidget* parent = nullptr);
    ~CTimelineView() override;
    static CTimelineView* Open(const QString& path, QWidget* parent);

    CTimelineDoc& TimelineDocument() const { return static_cast<CTimelineDoc&>(*m_doc); }
    CPlannerData& Planner() const { return TimelineDocument().Planner(); }
    CTimelineWindow* TimelineForm() const { return static_cast<CTimelineWindow*>(m_form); }
    CCalendarPlaner* PlannerWnd() const;
    Kind ViewKind() const override { return DocumentView::Timeline; }
    // The keys of a timeline view (its calendar's).
    static QList<ViewKey> Keys();

    // Runs a command of the view; false for another id.
    bool RunCommand(int id);
    // Takes the project's current titles and colour tags into the linked items.
    void RefreshLinkedItems(bool force);

protected:
    std::unique_ptr<KindDocument> CreateDocument() const override { return std::make_unique<CTimelineDoc>(); }
    void DocumentOpened() override;
    void TitleApplied(const QString& title) override;
    void TitleEdited(const QString& text) override;
    void FinishPendingWork() override;
    std::function<void()> PutOpenEditForCopy() override;
    void UpdateCommandStates() override;
    int EditCommandId(EditCommand command) const override;
    void showEvent(QShowEvent* e) override;

private:
    void OnPlannerNotify(int code, int id);
    void OnSettings();
    void OnSmartLink();
    void OnInsertThumbnail();
    void BindPlanner();
    int64_t m_nLinkStamp = -1;
};
