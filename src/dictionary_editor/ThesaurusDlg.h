#pragma once
// The dictionary editor dialog: a thin window over DictionaryEditorModel. Each
// command copies the controls into the model, runs the model's command and
// shows the model again. Modal; it ends only through "Close".
#include <exception>
#include <map>
#include <set>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "dictionary_editor/DictCrawlers.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"

class CFetchProgressDlg;
class QAction;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
namespace tw {
class CColorEdit;
class CColorWell;
class CFroceDirectedGraph;
class CMiniButtons;
class CTitleEdit;
}
using tw::CColorEdit;
using tw::CColorWell;
using tw::CMiniButtons;
using tw::CTitleEdit;

class CThesaurusDlg : public QDialog {
    Q_OBJECT
public:
    explicit CThesaurusDlg(QWidget* parent = nullptr);
    ~CThesaurusDlg() override;

    // The opener sets the model's members (mode, dictionaries, file) before exec().
    dicted::DictionaryEditorModel& model() { return m_model; }
    // Control by id (dicted::ControlId); every control has the objectName "ctl<id>".
    QWidget* control(int id) const;
    tw::CFroceDirectedGraph* graph() const { return m_graph; }
    CMiniButtons* toolsStrip() const { return m_toolsStrip; }
    // Edit > Undo and Edit > Redo (Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y): the
    // dictionary's steps. In a text box the keys undo the box's own typing.
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    CMiniButtons* lookupStrip() const { return m_lookupStrip; }
    dicted::WordIndexer& indexer() { return m_indexer; }
    dicted::DictCrawler& crawler() { return m_crawler; }

    // Copies the controls into the model / the model into the controls.
    void readControls();
    void writeControls();
    // Runs one model command between reading and writing the controls. The
    // model reports its own failures; anything it let through ends here. A
    // close asked for while a command runs (a long pass pumps the events) is
    // taken up when the command has returned.
    template <class F> void run(F&& command)
    {
        ++m_commandDepth;
        readControls();
        try {
            command();
        } catch (const std::exception& e) {
            reportFailure(e);
        }
        writeControls();
        --m_commandDepth;
        if (m_commandDepth == 0 && m_closeAsked)
            closeAfterCommand();
    }
    // Whether a command (a pass) runs, and whether a close waits for its end.
    bool CommandRunning() const { return m_commandDepth > 0; }
    bool CloseWaiting() const { return m_closeAsked; }
    // Buttons of commands that are not built yet: shown, never enabled.
    std::set<int> m_NotYetWired;

public slots:
    void reject() override;   // "Close"
    // The tools strip's command: runs the code of the button last pressed.
    void OnToolsMenu();
    // The look-up strip's command: runs the code of the button last pressed.
    void OnLookupMenu();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // A close while a command runs: the pass is asked to stop (as its Stop
    // would) and the close waits for the command's end.
    void stopForClose();
    void closeAfterCommand();
    void reportFailure(const std::exception& e);
    void build();
    QPushButton* button(int id, const QString& text);
    void connectCommands();
    void showGraph();
    // Puts the model's entry text into the entry box: another entry's text
    // starts the box afresh; a command's change of the shown entry's text is
    // one edit of the box, which the box's undo takes back.
    void showEntryText();
    void onGraphNotify(int index);

    dicted::DictionaryEditorModel m_model;
    std::map<int, QWidget*> m_controls;
    // The dictionary's fields: those of a dictionary the program ships are
    // its given text, which the writer's first text replaces whole.
    CTitleEdit* m_fileName = nullptr;
    CTitleEdit* m_startEntry = nullptr;
    CTitleEdit* m_description = nullptr;
    CTitleEdit* m_version = nullptr;
    QCheckBox* m_addDate = nullptr;
    // The head-word box. A word the program puts there (a loaded dictionary's
    // start word, a word stepped or clicked to) is its given text: the
    // writer's first text replaces it whole (CTitleEdit::ShowCommandText).
    CTitleEdit* m_search = nullptr;
    QString m_searchRead;   // the box's text as the running command read it
    QListWidget* m_list = nullptr;
    QComboBox* m_kinds = nullptr;
    CColorWell* m_swatch = nullptr;
    QPlainTextEdit* m_entry = nullptr;
    CTitleEdit* m_newHeadWord = nullptr;
    QLineEdit* m_status = nullptr;
    tw::CFroceDirectedGraph* m_graph = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    unsigned m_entryShown = ~0u;
    CMiniButtons* m_toolsStrip = nullptr;
    CMiniButtons* m_lookupStrip = nullptr;
    dicted::WordIndexer m_indexer{m_model};
    dicted::DictCrawler m_crawler{m_model, m_indexer};
    // The progress windows the passes opened (those still open are stopped by a close).
    std::vector<QPointer<CFetchProgressDlg>> m_passWindows;
    int m_commandDepth = 0;
    bool m_closeAsked = false;
    bool m_closing = false;
    unsigned m_shownGraph = ~0u;
    bool m_writing = false;
    bool m_initialised = false;
};
