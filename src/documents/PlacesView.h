#pragma once
// The place sheet's view and form: the title in the top row, the photo wall
// on the right, and on the left the description, the wordsheet with its
// palette and the "Moods, Feels, Looks" and "Sensory Details" clouds.
#include "documents/RecordView.h"
#include "documents/SheetDocuments.h"

class CImageBoardWnd;
class QPlainTextEdit;
namespace tw { class CTraitsWnd; }

class CPlacesWindow : public CKindForm {
    Q_OBJECT
public:
    explicit CPlacesWindow(QWidget* parent = nullptr);
    ~CPlacesWindow() override;

    void BindData(CPlacesData* record);
    void LayoutForm(int cx, int cy) override;
    // Two columns (the sheet beside the board) need room across.
    QSize MinimumFormSize() const override { return {20 * m_nLineHeight, 14 * m_nLineHeight}; }

    CPlacesData* m_pData = nullptr;
    int m_nBoardWidth = 380;
    int m_bSuppress = 0;
    CImageBoardWnd* m_canvas = nullptr;
    QPlainTextEdit* m_description = nullptr;
    tw::CTraitsWnd* m_header = nullptr;
    CGridWnd* m_grid = nullptr;
    tw::CTraitsWnd* m_palette = nullptr;
    tw::CTraitsWnd* m_clouds[2] = {};
    TraitsItemList m_paletteList;

signals:
    void recordChanged();
};

class CPlacesView : public CRecordView {
    Q_OBJECT
public:
    explicit CPlacesView(QWidget* parent = nullptr);
    ~CPlacesView() override;
    static CPlacesView* Open(const QString& path, QWidget* parent);

    CPlacesDoc& PlacesDocument() const { return static_cast<CPlacesDoc&>(*m_doc); }
    CPlacesData& Record() const { return PlacesDocument().Data(); }
    CPlacesWindow* PlacesForm() const { return static_cast<CPlacesWindow*>(m_form); }
    CImageBoardWnd* Canvas() const override;
    CGridWnd* Grid() const override;
    QPlainTextEdit* DescriptionEdit() const override;
    Kind ViewKind() const override { return DocumentView::Place; }

protected:
    std::unique_ptr<KindDocument> CreateDocument() const override { return std::make_unique<CPlacesDoc>(); }
    QString PresetFolder() const override { return QStringLiteral("Place"); }
    CGridData* Sheet() const override { return &Record().m_sheet; }
    RecordLists* Lists() const override { return &Record().m_lists; }
    void MarkRecordModified() override { Record().m_bModified = 1; }
    void SetRecordDescription(const QString& text) override { Record().m_strDescription = text; }
    void DocumentOpened() override;
    void TitleApplied(const QString& title) override;
    void TitleEdited(const QString& text) override;
};
