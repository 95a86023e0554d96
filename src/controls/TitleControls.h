#pragma once
// The title edit (a single-line edit with a grey cue text while empty) and
// the title banner (bold title, subtitle, picture, underline or highlight,
// click notification).
#include <QDateTime>
#include <QLineEdit>

#include "controls/DrawHelpers.h"
#include "imaging/ISImageEx.h"

namespace tw {

class CTitleEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CTitleEdit(QWidget* parent = nullptr);

    void SetFontHeight(int h);
    // The typed title: never the cue text.
    QString GetTitleText() const;
    // Sets the shown text like a window-text change: an empty text while the
    // cue is shown is ignored; a text other than the cue clears the cue flag.
    void SetWindowText(const QString& text);
    // The window text as read back: empty while the cue is shown.
    QString windowText() const { return m_cueShown ? QString() : text(); }
    // Shows the cue in place of an empty title.
    void showCue();
    // Shows a text the program chose for the writer (a default title, a new
    // item's caption) as the field's text. It is selected whenever the field
    // takes the focus, and the writer's first text, however it comes (a key,
    // a dead key or an input method, a paste, a drop), takes its place whole.
    // Any other text set in the field ends it.
    void ShowGivenText(const QString& text);
    // Shows the text a command left for the field, whose text the command
    // read as asRead: that text, trimmed at most, stays as it was (the
    // writer's, or the given text); any other text is the program's, shown as
    // given text (an empty one as none). For a field whose word the program
    // also sets (a head word loaded, stepped or clicked to).
    void ShowCommandText(const QString& text, const QString& asRead);
    // Shows a value kept for the writer (a setting, a field of a file): the
    // program's own value (its default, a preset it offers, a shipped file's)
    // as given text, any other as the writer's. The same text shown again
    // stays as it was (the writer's or given).
    void ShowValue(const QString& value, bool programs);
    bool givenTextShown() const { return !m_givenText.isEmpty() && text() == m_givenText; }
    void setBackgroundColor(COLORREF c);

    bool cueShown() const { return m_cueShown; }
    void setCueShown(bool on)
    {
        m_cueShown = on;
        m_givenText.clear();
        applyColors();
    }
    QString cueText;
    COLORREF cueColor = 0x808D8B;
    COLORREF backgroundColor;
    int lineHeight = 0;

protected:
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    // Text that comes another way than a key press (a dead key or compose
    // sequence, an input method, a drop, a middle-button paste) ends the cue
    // or takes the place of the given text, like a typed key.
    void keyPressEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    void dropEvent(QDropEvent*) override;
    // A click on the given text selects it whole.
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void clearCue();
    void applyColors();
    // The cue or the given text shows: the program's, not the writer's.
    bool programTextShown() const { return (m_cueShown && !cueText.isEmpty()) || givenTextShown(); }
    // Puts the writer's text in place of the given text, as one change.
    void replaceGivenText(const QString& writers);
    // The writer's text took the given text's place: the edit's own undo
    // starts at what came in, so that it never brings the given text back.
    void forgetGivenText();
    bool m_cueShown = false;
    QString m_givenText;
    // The program's text was ended by an input method's text, whose
    // composition may still be going on: the edit's own undo forgets the
    // program's text once it is done.
    bool m_endedByInputMethod = false;
};

// A dialog's value field (in the dialog's own field colours) that shows the
// program's values as given text (CTitleEdit::ShowValue).
CTitleEdit* NewValueEdit(QWidget* parent);

class CTitleWnd : public NotifyingWidget {
    Q_OBJECT
public:
    explicit CTitleWnd(QWidget* parent = nullptr);

    void SetTitle(const QString& title, const QString& subtitle, int underline, COLORREF band);
    void LoadDictionaryPictures(const QString& name, const QString& secondName);
    // Shows the picture file to the right under the text. The same file, of the
    // same size and modification time as the last one read, is not decoded again.
    void LoadPictureFile(const QString& path);
    COLORREF PickTextColor();
    // Sets the sizes from a menu-font height (the constructor uses the real one).
    void setSizesFrom(int menuFontHeight);
    QFont titleFont() const;
    QFont subtitleFont() const;
    WRect titleRect() const;
    WRect subtitleRect() const;  // for line count above 1
    WRect bandRect() const;      // for line count above 1
    // A title wider than its place is drawn smaller, down to seven tenths of
    // its size, and past that shortened with an ellipsis: never cut mid-letter.
    struct FittedTitle {
        QFont font;
        QString text;
    };
    static FittedTitle FitTitle(QFont font, const QString& text, int width);

    int underline = 0;
    CISImageEx picture;
    CISImageEx secondPicture;
    int pictureMode = 0;
    int lineCount = 1;
    QString title, subtitle;
    COLORREF background = 0xFFFFFF;
    COLORREF textColor = 0x000000;
    int smallSize = 10;
    int largeSize = 18;
    COLORREF bandColor = 0xFFFFFF;
    int notificationCode = 0;
    int textOverPicture = 0;
    COLORREF underlineColor = 0x0000FF;
    int highlight = 0;
    COLORREF highlightColor = 0xFFD41C;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    // The last picture file read, decoded and made 24-bit, before it is fitted
    // to the banner's height.
    struct DecodedFile {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        CISImageEx image;
    };
    DecodedFile m_lastFile;
};

} // namespace tw
