#pragma once
// The manuscript view's editing control: the editing component itself, with
// one filter on the keyboard. A key whose text is a single control character
// inserts nothing (Ctrl+B types no 0x02 into a manuscript); the editor's own
// commands on such keys (undo, cut, ...) and Enter, Tab and Backspace work.
//
// Text changes are reported in two signals: aboutToChange before each change,
// and changesMade once the event or message that made them is over (or, for a
// message sent from code, when control is back in the event loop, or at once
// through FinishChanges).
//
// QScintilla's accessibility counts the characters from the start of the text
// to a change (for the screen reader's text event) and to the caret (at every
// update of the screen, once its accessible interface exists, which Qt makes
// for any event of the widget); on a long manuscript that took most of a key's
// time. So while no accessibility client listens the control asks for no
// notification after a change and answers with a plain widget interface; when
// one listens, QScintilla's notifications and interface serve it as before.
#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QTimer>

#include "editor/TextChanges.h"
#include "navigation/DocumentView.h"

class CQuorvelWriterCtrl : public QsciScintillaBase, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    explicit CQuorvelWriterCtrl(QWidget* parent = nullptr);
    ~CQuorvelWriterCtrl() override;

    long Sci(unsigned int message, unsigned long wParam = 0, long lParam = 0) const
    {
        return SendScintilla(message, wParam, lParam);
    }
    // Sends changesMade for the changes made so far, if any.
    void FinishChanges();
    // The modification events the component reports (SCI_SETMODEVENTMASK):
    // the ones before a change, and while accessibility is active those after it.
    static int ModificationEvents(bool accessibilityActive);
    // Whether an accessibility client listens, as the platform last told.
    static bool AccessibilityActive();
    // The keys the editing component answers (its default key map).
    static QList<ViewKey> Keys();

signals:
    // Before a change: `removed` bytes at position go, or `inserted` bytes come.
    void aboutToChange(int position, int removed, int inserted);
    // After the changes (see TextChanges: each range as the text is now).
    void changesMade(const TextChanges& changes);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void accessibilityActiveChanged(bool active) override;
    void OnModified(int position, int type, int length);

    TextChanges m_changes;
    QTimer m_finishTimer;
};
