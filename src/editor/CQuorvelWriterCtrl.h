#pragma once
// The manuscript view's editing control: the editing component itself, with
// one filter on the keyboard. A key whose text is a single control character
// inserts nothing (Ctrl+B types no 0x02 into a manuscript); the editor's own
// commands on such keys (undo, cut, ...) and Enter, Tab and Backspace work.
#include <Qsci/qsciscintillabase.h>

class CQuorvelWriterCtrl : public QsciScintillaBase {
    Q_OBJECT
public:
    explicit CQuorvelWriterCtrl(QWidget* parent = nullptr);

    long Sci(unsigned int message, unsigned long wParam = 0, long lParam = 0) const
    {
        return SendScintilla(message, wParam, lParam);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
