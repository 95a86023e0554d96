#pragma once
// The plot board's view and form: the card canvas under the top bar, a colour
// palette under it, the board toolbar at the bottom, and the menus
// "Document" (with "Export as Image..."), "Edit" and "Plot Board". The cards'
// linked items follow the project's documents when the board opens and when
// the view is activated after the project changed, without marking the board
// modified.
#include "documents/PlotBoardDoc.h"
#include "items/TraitsItemList.h"
#include "sheets/SheetKindView.h"

class CPlotBoardWnd;
namespace tw { class CTraitsWnd; }

namespace plotcmd {
enum : int {
    ID_BOARD_SETTINGS = 32858, ID_ZOOM_OUT = 32843, ID_ZOOM_IN = 32844, ID_ZOOM_RESET = 32972,
    ID_ADD_CARD = 32967, ID_DELETE_ITEM = 32848, ID_BRING_FRONT = 32853, ID_SEND_BACK = 32854,
    ID_BRING_FORWARD = 32855, ID_SEND_BACKWARD = 32856, ID_SMART_LINK = 32973, ID_UNDO = 57643,
    ID_REDO = 57644, ID_EXPORT_IMAGE = 32981, ID_COPY = 57634, ID_PASTE = 57637,
};
}

class CPlotBoardWindow : public CKindForm {
    Q_OBJECT
public:
    explicit CPlotBoardWindow(QWidget* parent = nullptr);
    ~CPlotBoardWindow() override;
    CPlotBoardWnd* Canvas() const { return m_canvas; }
    tw::CTraitsWnd* ColorCloud() const { return m_colors; }
    TraitsItemList& PaletteList() { return m_paletteList; }
    static constexpr const char* kPaletteFile = "plotcolors.clr";

private:
    CPlotBoardWnd* m_canvas;
    tw::CTraitsWnd* m_colors;
    TraitsItemList m_paletteList;
};

class CPlotBoardView : public CSheetKindView {
    Q_OBJECT
public:
    explicit CPlotBoardView(QWidget* parent = nullptr);
    ~CPlotBoardView() override;
    static CPlotBoardView* Open(const QString& path, QWidget* parent);

    CPlotBoardDoc& PlotDocument() const { return static_cast<CPlotBoardDoc&>(*m_doc); }
    CPlotBoardWindow* PlotForm() const { return static_cast<CPlotBoardWindow*>(m_form); }
    CPlotBoardWnd* Canvas() const;
    Kind ViewKind() const override { return DocumentView::PlotBoard; }
    // The keys of a plot board view (its canvas').
    static QList<ViewKey> Keys();

    // Runs a command of the view; false for another id.
    bool RunCommand(int id);
    // The view came to the front: the linked items follow a changed project.
    void OnActivateView(bool activate);
    // Rebuilds the project's link list and copies titles and colours into
    // the cards' linked items (forced: even when the project did not change).
    void RefreshLinks(bool force);
    // A palette swatch clicked: its colour for the selected card.
    void OnSwatch(int index);

protected:
    std::unique_ptr<KindDocument> CreateDocument() const override { return std::make_unique<CPlotBoardDoc>(); }
    void DocumentOpened() override;
    void TitleApplied(const QString& title) override;
    void TitleEdited(const QString& text) override;
    void FinishPendingWork() override;
    std::function<void()> PutOpenEditForCopy() override;
    void UpdateCommandStates() override;
    int EditCommandId(EditCommand command) const override;

private:
    QToolBar* BuildToolBar();
    void Zoom(float step);
    int64_t m_nLinkStamp = -1;
};
