#pragma once
// The manuscript editor's Find and Replace window: a modeless dialog over the
// editing component's own target search. Find Next searches down from the
// selection (or up) and selects the match; Replace replaces a selected match
// and finds the next; Replace All replaces every match as one undo step.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QsciScintillaBase;

class FindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    FindReplaceDlg(QsciScintillaBase* editor, QWidget* parent = nullptr);
    // Shows the window as Find or Replace and brings it to the front with the
    // keyboard in "Find what", its text selected, and Find Next the default
    // button, whichever button had the focus when it was last closed.
    void Open(bool replace);
    // Shows the replace fields or only the find fields.
    void SetReplaceMode(bool replace);
    void SetFindText(const QString& text);

    // False when there is no further match: a beep, and the window says why.
    bool FindNext();
    bool Replace();
    // The number of matches replaced, also shown in the window. A refused
    // change to a read-only text ends it at the first match.
    int ReplaceAll();

private:
    int SearchFlags() const;
    // Replaces the target; false when the text is read-only and stays so.
    bool ReplaceTarget(const QByteArray& with);
    bool SelectionMatches();
    // The beep, with the reason shown in the window's line and the status bar.
    void NothingFound(const QString& why);

    QsciScintillaBase* m_editor;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLabel* m_replaceLabel;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QRadioButton* m_up;
    QLabel* m_result;   // what the last search or Replace All did
    QPushButton* m_findNext;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAllButton;
};
