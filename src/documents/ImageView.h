#pragma once
// The image board's view and form: the board canvas under the top bar, a
// colour cloud under it, the board toolbar at the bottom, and the menus
// "Document" (with "Export as Image..."), "Edit" and "Image Board".
#include "documents/BoardKindView.h"
#include "documents/SheetDocuments.h"
#include "items/TraitsItemList.h"

class CImageBoardWnd;
namespace tw { class CTraitsWnd; }

class CImageWindow : public CKindForm {
    Q_OBJECT
public:
    explicit CImageWindow(QWidget* parent = nullptr);
    ~CImageWindow() override;
    CImageBoardWnd* Canvas() const { return m_canvas; }
    tw::CTraitsWnd* ColorCloud() const { return m_colors; }
    TraitsItemList& PaletteList() { return m_paletteList; }
    static constexpr const char* kPaletteFile = "imgcolors.clr";

private:
    CImageBoardWnd* m_canvas;
    tw::CTraitsWnd* m_colors;
    TraitsItemList m_paletteList;
};

class CImageView : public CBoardKindView {
    Q_OBJECT
public:
    explicit CImageView(QWidget* parent = nullptr);
    ~CImageView() override;
    static CImageView* Open(const QString& path, QWidget* parent);

    CImageDoc& ImageDocument() const { return static_cast<CImageDoc&>(*m_doc); }
    CImageWindow* ImageForm() const { return static_cast<CImageWindow*>(m_form); }
    CImageBoardWnd* Canvas() const override;
    Kind ViewKind() const override { return DocumentView::ImageBoard; }
    // The keys of an image board view (its canvas').
    static QList<ViewKey> Keys();

protected:
    std::unique_ptr<KindDocument> CreateDocument() const override { return std::make_unique<CImageDoc>(); }
    QString PresetFolder() const override { return QStringLiteral("Assets"); }
    void DocumentOpened() override;
    void TitleApplied(const QString& title) override;
    void TitleEdited(const QString& text) override;
    int EditCommandId(EditCommand command) const override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void OnSwatch(int index);
};
