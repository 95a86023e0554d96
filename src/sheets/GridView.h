#pragma once
// The wordsheet's view and form: the grid control under the top bar, a
// colour palette under the grid, the wordsheet toolbar at the bottom, and the
// wordsheet's menus (Document, Edit, Wordsheet).
#include "items/TraitsItemList.h"
#include "sheets/GridDoc.h"
#include "sheets/SheetKindView.h"

class CGridWnd;
namespace tw { class CTraitsWnd; }

// The wordsheet's form: grid and palette bar.
class CGridWindow : public CKindForm {
    Q_OBJECT
public:
    explicit CGridWindow(QWidget* parent = nullptr);
    ~CGridWindow() override;
    CGridWnd* Grid() const { return m_grid; }
    tw::CTraitsWnd* PaletteBar() const { return m_palette; }
    TraitsItemList& PaletteList() { return m_paletteList; }
    static constexpr const char* kPaletteFile = "wrkshcolors.clr";

private:
    CGridWnd* m_grid;
    tw::CTraitsWnd* m_palette;
    TraitsItemList m_paletteList;
};

class CGridView : public CSheetKindView {
    Q_OBJECT
public:
    explicit CGridView(QWidget* parent = nullptr);
    ~CGridView() override;

    // The view of a wordsheet file; null (after telling the user) when it cannot be opened.
    static CGridView* Open(const QString& path, QWidget* parent);

    CGridDoc& GridDocument() const { return static_cast<CGridDoc&>(*m_doc); }
    CGridData& Sheet() const { return GridDocument().Data(); }
    CGridWindow* GridForm() const { return static_cast<CGridWindow*>(m_form); }
    CGridWnd* Grid() const;

    // DocumentView
    Kind ViewKind() const override { return DocumentView::Grid; }
    void InsertText(const QString& text, int mode) override;
    QString SelectedText() const override;
    QString AllText() const override;

    // The keys of a wordsheet view: its commands' and the grid's.
    static QList<ViewKey> Keys();

    // Runs a command of the view by its id (menus and toolbar call the same).
    bool RunCommand(int id);
    void UpdateCommandStates() override;

protected:
    std::unique_ptr<KindDocument> CreateDocument() const override { return std::make_unique<CGridDoc>(); }
    void DocumentOpened() override;
    void TitleApplied(const QString& title) override;
    void TitleEdited(const QString& text) override;
    void FinishPendingWork() override;
    std::function<void()> PutOpenEditForCopy() override;
    bool PrintDocument(QPrinter& printer) override;
    int EditCommandId(EditCommand command) const override;
    void hideEvent(QHideEvent* e) override;

private:
    void BuildMenus();
    QToolBar* BuildToolBar();
    void BindGrid();
    void OnPaletteSwatch(int index);
    // Takes the focus; false while an in-place editor is still open.
    bool FocusAndNoEditor();
};
