#pragma once
// What the character and place views share beyond the board commands: the
// wordsheet commands forwarded to the form's grid (also while the grid is
// hidden), the "Keywords" commands that open the dictionary editor on a
// cloud's file, and the description edit the main frame inserts words into.
#include <vector>

#include "documents/BoardKindView.h"

class CGridData;
class CGridWnd;
class QPlainTextEdit;
class TraitsItemList;
namespace tw { class CTraitsWnd; }

// A dictionary command: id, menu text, the cloud and its dictionary file.
struct KeywordCommand {
    int id;
    const char* text;
    tw::CTraitsWnd* cloud;
    const char* file;
};

class CRecordView : public CBoardKindView {
    Q_OBJECT
public:
    virtual CGridWnd* Grid() const = 0;
    virtual QPlainTextEdit* DescriptionEdit() const = 0;
    // Runs a wordsheet or dictionary command; false for another id.
    bool RunSheetCommand(int id);
    bool RunKeywordCommand(int id);
    void UpdateSheetStates();
    // The keys of a character or place view: its wordsheet's and its board's.
    static QList<ViewKey> Keys();

    // Edit > Undo and Redo take back and bring again the latest change of the
    // part the keys are in: the typing of a text box (the description, the
    // title), the wordsheet's step (Redo, or Undo again, brings it back, as in a
    // wordsheet; also while its palette has the keys), or the board's.
    bool CanRunEditCommand(EditCommand command) override;
    bool RunEditCommand(EditCommand command) override;

    // DocumentView: the description edit is the view's text.
    void InsertText(const QString& text, int mode) override;
    QString SelectedText() const override;
    QString AllText() const override;
    // Puts the text in place of the description's selection (nothing for a
    // bare caret) and copies the description into the record, marked modified.
    void InsertDescriptionText(const QString& text);
    QString GetDescriptionText() const;

protected:
    using CBoardKindView::CBoardKindView;
    virtual CGridData* Sheet() const = 0;
    virtual void MarkRecordModified() = 0;
    virtual void SetRecordDescription(const QString& text) = 0;
    // The grid's open cell editor is committed before a save or a close, and
    // taken into a recovery copy while it stays open.
    void FinishPendingWork() override;
    std::function<void()> PutOpenEditForCopy() override;
    void AddWordsheetMenu();
    void AddKeywordsMenu(const std::vector<KeywordCommand>& commands);

private:
    std::vector<KeywordCommand> m_keywords;
};

// Replaces the selection of the edit by the text; nothing for a bare caret.
void ReplaceEditSelection(const QString& text, QPlainTextEdit* edit);
// The selected text of the edit, or its whole text when nothing is selected.
QString GetEditSelectedText(const QPlainTextEdit* edit);
