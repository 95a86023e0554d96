#pragma once
// A short-lived editor opened over an item of its owner window. The owner
// creates it with new, sets options, opens it and forgets it: the editor
// reports its final text once (finished) when it closes and deletes itself.
#include <optional>

#include <QFont>
#include <QWidget>

#include "controls/DrawHelpers.h"

class QLineEdit;
class QPlainTextEdit;

namespace tw {

class CInplaceEdit : public QWidget {
    Q_OBJECT
public:
    explicit CInplaceEdit(QWidget* parent = nullptr);
    ~CInplaceEdit() override;

    // Bordered single-line editor.
    void BeginEdit(const QRect& rect, QWidget* parent, const QString& text, const QFont& font);
    // Borderless single-line editor with centred text.
    void BeginEditCentered(const QRect& rect, QWidget* parent, const QString& text, const QFont& font);
    // Borderless multi-line editor: Enter adds a line break.
    void BeginEditMultiline(const QRect& rect, QWidget* parent, const QString& text, const QFont& font);

    // Numeric mode: the replacement for a text, or nothing when it stays.
    static std::optional<QString> numericReplacement(const QString& text, int min, int max);

    QString text() const;
    bool isCancelled() const { return m_bCancelled; }
    QWidget* editor() const;

    bool m_bNumeric = true;
    bool m_bSelectAll = true;
    QString m_strInitial;
    int m_nKey = 0;
    bool m_bSendLiveText = false;
    QPoint m_ptClick;
    bool m_bReportEnter = false;
    bool m_bAutoGrow = false;
    bool m_bNoBorder = false;
    int m_nWidth = 100;
    int m_nMax = 255;
    int m_nMin = 0;
    int m_nLimitText = 0;
    COLORREF m_crBack = 0xDCDCDC;
    COLORREF m_crText = 0x000000;
    bool m_bMultiline = false;

signals:
    // Once, on closing: the final text. Escape closes at once only while the
    // text is the opening one; once something was typed the writer is asked
    // first (keep the text, the default / drop it, which gives back the
    // opening text / go on editing), and nothing closes while the question
    // is open.
    void finished(int key, const QString& text);
    // After every change when m_bSendLiveText is set.
    void liveText(int key, const QString& text);
    // When auto-grow widens the editor.
    void widthChanged(int key, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Hidden on its own, however it ends (Return, Escape, the question after
    // it, a click elsewhere, its owner ending it): the keyboard focus it held
    // goes back to the owner, so the owner's keys (Ctrl+Z) work at once.
    void hideEvent(QHideEvent* event) override;

private:
    enum class Kind { Single, Centered, Multi };
    void open(Kind kind, const QRect& rect, QWidget* parent, const QString& text, const QFont& font);
    void onChanged();
    void setOwnText(const QString& t);
    void placeSelection();
    void closeEditor();
    void escapePressed();
    void askBeforeDropping();
    void handFocusBack();

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    bool m_bIgnoreChange = false;
    bool m_bCancelled = false;
    bool m_closed = false;
    bool m_asking = false;   // the question after Escape is open: focus loss does not close
};

} // namespace tw
