#pragma once
// The character sheet's view and form: title and other names in the top row,
// the photo wall on the right, and on the left the page tabs ("Text" with the
// description, "Wordsheet" with the grid and its palette) over five trait
// clouds. The view carries the board, wordsheet, "Keywords" and template
// commands and "Copy Card to Clipboard".
#include "documents/RecordView.h"
#include "documents/SheetDocuments.h"

class CImageBoardWnd;
class QPlainTextEdit;
namespace tw { class CTitleEdit; class CTraitsMultiWnd; class CTraitsWnd; }

class CCharacterWindow : public CKindForm {
    Q_OBJECT
public:
    explicit CCharacterWindow(QWidget* parent = nullptr);
    ~CCharacterWindow() override;

    // Points the controls at the record (repeatable: a reused tab binds again).
    void BindData(CCharacterData* record);
    void ShowPage(int page);
    void LayoutForm(int cx, int cy) override;
    // Two columns (the sheet beside the board) need room across.
    QSize MinimumFormSize() const override { return {20 * m_nLineHeight, 14 * m_nLineHeight}; }

    CCharacterData* m_pData = nullptr;
    int m_nBoardWidth = 380;
    int m_bSuppress = 0;
    CImageBoardWnd* m_canvas = nullptr;
    tw::CTitleEdit* m_otherNames = nullptr;
    QPlainTextEdit* m_description = nullptr;
    tw::CTraitsMultiWnd* m_tabs = nullptr;
    CGridWnd* m_grid = nullptr;
    tw::CTraitsWnd* m_palette = nullptr;
    tw::CTraitsWnd* m_clouds[5] = {};
    TraitsItemList m_paletteList;

signals:
    void recordChanged();
};

class CCharacterView : public CRecordView {
    Q_OBJECT
public:
    explicit CCharacterView(QWidget* parent = nullptr);
    ~CCharacterView() override;
    static CCharacterView* Open(const QString& path, QWidget* parent);

    CCharacterDoc& CharacterDocument() const { return static_cast<CCharacterDoc&>(*m_doc); }
    CCharacterData& Record() const { return CharacterDocument().Data(); }
    CCharacterWindow* CharacterForm() const { return static_cast<CCharacterWindow*>(m_form); }
    CImageBoardWnd* Canvas() const override;
    CGridWnd* Grid() const override;
    QPlainTextEdit* DescriptionEdit() const override;
    Kind ViewKind() const override { return DocumentView::Character; }

    // "Copy Card to Clipboard", "Save as Template" and "Import Template".
    void CopyCardToClipboard();
    void SaveAsTemplate();
    void ImportTemplate();

protected:
    std::unique_ptr<KindDocument> CreateDocument() const override { return std::make_unique<CCharacterDoc>(); }
    QString PresetFolder() const override { return QStringLiteral("Character"); }
    CGridData* Sheet() const override { return &Record().m_sheet; }
    RecordLists* Lists() const override { return &Record().m_lists; }
    void MarkRecordModified() override { Record().m_bModified = 1; }
    void SetRecordDescription(const QString& text) override { Record().m_strDescription = text; }
    void DocumentOpened() override;
    void TitleApplied(const QString& title) override;
    void TitleEdited(const QString& text) override;
};
