#pragma once
// What the character and place views share beyond the board commands: the
// wordsheet commands forwarded to the form's grid (also while the grid is
// hidden), the "Keywords" commands that open the dictionary editor on a
// cloud's file, and the description edit the main frame inserts words into.
#include <optional>
#include <vector>

#include <QPointer>

#include "documents/BoardKindView.h"
#include "documents/RecordLists.h"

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

    // Edit > Undo takes back the typing of the text box the keys are in while
    // it has typing of its own to take back (as the box's own Ctrl+Z does);
    // otherwise the step made last among the record's parts, wherever the
    // keys were left: a text box's (the description, the title, the other
    // names), the wordsheet's, the item lists', the board's. So the command
    // just run, from a menu, a context menu or a dialog, is what one Undo
    // takes back. Redo brings again the step taken back last. With nothing
    // left to take back, Undo again brings back the step of the wordsheet,
    // the lists or the board taken back last (as in a wordsheet).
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
    virtual RecordLists* Lists() const = 0;
    // Watches the form's text boxes and the clouds of the record's lists for
    // the steps they make (a cloud's change of its list is one step of the
    // lists); called once the form is made.
    void WatchRecordParts(const std::vector<tw::CTraitsWnd*>& clouds);
    virtual void MarkRecordModified() = 0;
    virtual void SetRecordDescription(const QString& text) = 0;
    // The grid's open cell editor is committed before a save or a close, and
    // taken into a recovery copy while it stays open.
    void FinishPendingWork() override;
    std::function<void()> PutOpenEditForCopy() override;
    void AddWordsheetMenu();
    void AddKeywordsMenu(const std::vector<KeywordCommand>& commands);

private:
    struct EditTarget {
        enum Part { None, Text, Sheet, Board, Lists } part = None;
        QWidget* box = nullptr;
    };
    EditTarget EditTargetFor(bool undo) const;

    std::vector<KeywordCommand> m_keywords;
    std::vector<QPointer<QWidget>> m_textBoxes;
    std::vector<QPointer<tw::CTraitsWnd>> m_clouds;
    std::optional<RecordLists::Step> m_listStep;
};

// Replaces the selection of the edit by the text; nothing for a bare caret.
void ReplaceEditSelection(const QString& text, QPlainTextEdit* edit);
// The selected text of the edit, or its whole text when nothing is selected.
QString GetEditSelectedText(const QPlainTextEdit* edit);
