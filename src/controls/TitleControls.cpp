/*
 * Runs a one-line title edit and paints a title banner. The edit's single text may be the cue, a
 * text given by the program or the writer's own; m_cueShown and m_givenText tell which, and the
 * colours follow the cue flag. The setters put that state right before they change the text,
 * because setText reports the change at once to whoever listens. The key, input method, drop and
 * mouse handlers let the writer's first input take the place of the program's text. The banner
 * derives its fonts and rectangles from smallSize and largeSize, and paintEvent draws from them
 * and from the public fields.
 */
#include "controls/TitleControls.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "core/UserDiffData.h"
#include "controls/WordBubble.h"

namespace tw {

CTitleEdit::CTitleEdit(QWidget* parent)
    : QLineEdit(parent), backgroundColor(fromQColor(palette().color(QPalette::Button)))
{
    applyColors();
}

// The line height is the font height and eight tenths more, in whole pixels: h = 15 gives 15 + 12
// = 27.
void CTitleEdit::SetFontHeight(int h)
{
    QFont f = menuFont();
    f.setPixelSize(std::max(1, h));
    f.setWeight(QFont::Normal);
    lineHeight = h + h * 80 / 100;
    setFont(f);
}

QString CTitleEdit::GetTitleText() const
{
    if (m_cueShown && !cueText.isEmpty())
        return {};
    // With the flag off the field may still hold the cue's very words, for example after
    // SetWindowText(cueText); that too reads as no title.
    if (!cueText.isEmpty() && text() == cueText)
        return {};
    return text();
}

void CTitleEdit::SetWindowText(const QString& t)
{
    if (t.isEmpty() && m_cueShown)
        return;
    // The flag and the given text are settled before setText, so that a textChanged handler
    // calling windowText() or givenTextShown() gets the new state. Setting the cue's own words
    // leaves the flag as it was.
    if (t != cueText)
        m_cueShown = false;
    m_givenText.clear();
    setText(t);
    applyColors();
}

void CTitleEdit::showCue()
{
    m_cueShown = true;
    m_givenText.clear();
    setText(cueText);
    applyColors();
}

// An empty t leaves m_givenText empty, so nothing counts as given then. Without the focus there is
// no selection yet; focusInEvent makes it later.
void CTitleEdit::ShowGivenText(const QString& t)
{
    m_cueShown = false;
    m_givenText = t;
    setText(t);
    applyColors();
    if (hasFocus())
        selectAll();
}

void CTitleEdit::ShowCommandText(const QString& t, const QString& asRead)
{
    // Returning here keeps the cursor, the undo steps and the standing of the text, the writer's
    // or given.
    if (t == text())
        return;
    // If the writer typed " plum " and the command leaves "plum", the text stays the writer's;
    // "plums" would become given text. A given text that was only trimmed is still the program's,
    // hence the second test.
    if (t.isEmpty() || (t == asRead.trimmed() && !givenTextShown()))
        SetWindowText(t);
    else
        ShowGivenText(t);
}

void CTitleEdit::ShowValue(const QString& value, bool programs)
{
    // While the cue shows, text() is the cue and not a value, so being equal to it proves nothing.
    if (value == text() && !m_cueShown)
        return;
    if (programs && !value.isEmpty())
        ShowGivenText(value);
    else
        SetWindowText(value);
}

CTitleEdit* NewValueEdit(QWidget* parent)
{
    auto* edit = new CTitleEdit(parent);
    // The constructor starts with the Button colour, as a title on a form has it; a dialog's field
    // takes Base from its parent, or from the default palette when there is no parent.
    edit->setBackgroundColor(fromQColor((parent ? parent->palette() : QPalette()).color(QPalette::Base)));
    return edit;
}

void CTitleEdit::replaceGivenText(const QString& writers)
{
    // insert replaces the selection, so the given text goes out and the new one comes in as one
    // step.
    selectAll();
    insert(writers);
    forgetGivenText();
}

void CTitleEdit::forgetGivenText()
{
    // Cleared even when the new text has the same letters as the given one: from here on it is the
    // writer's. setText also moves the cursor to the end, so its place is kept and put back.
    m_givenText.clear();
    const int at = cursorPosition();
    setText(text());   // the same text: no change reported, the undo starts here
    setCursorPosition(at);
}

void CTitleEdit::setBackgroundColor(COLORREF c)
{
    backgroundColor = c;
    applyColors();
}

void CTitleEdit::applyColors()
{
    // Starts from an empty palette, so a disabled field, for which nothing is set, falls back to
    // the colours it inherits.
    QPalette pal;
    if (isEnabled()) {
        pal.setColor(QPalette::Base, toQColor(backgroundColor));
        pal.setColor(QPalette::Text, (m_cueShown && !cueText.isEmpty()) ? toQColor(cueColor) : QColor(Qt::black));
    }
    setPalette(pal);
}

// Does nothing when there is no cue text; the flag then stays on, and mousePressEvent clears it by
// itself.
void CTitleEdit::clearCue()
{
    if (m_cueShown && !cueText.isEmpty()) {
        m_cueShown = false;
        setText(QString());
        applyColors();
    }
}

void CTitleEdit::focusInEvent(QFocusEvent* e)
{
    // The base class goes first because it may select the whole text itself, as it does on Tab;
    // the cue must end up unselected with the cursor behind it, and the given text selected.
    QLineEdit::focusInEvent(e);
    if (m_cueShown && !cueText.isEmpty()) {
        deselect();
        setCursorPosition(int(cueText.size()));
    } else if (givenTextShown()) {
        selectAll();
    }
}

void CTitleEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (!m_cueShown && text().isEmpty() && !cueText.isEmpty())
        showCue();
}

namespace {

// Whether a key press puts text in a line edit or takes text out of it.
bool editsText(const QKeyEvent* e)
{
    // Backspace and Delete count with whatever modifiers are held. Otherwise a key counts when it
    // brings a printable character without Ctrl or Meta, so arrows, Copy and Undo leave a given
    // text alone.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Delete) ||
        e->matches(QKeySequence::Backspace) || e->matches(QKeySequence::DeleteStartOfWord) ||
        e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteEndOfLine) ||
        e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    const QString text = e->text();
    return !text.isEmpty() && text.front().isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

void CTitleEdit::keyPressEvent(QKeyEvent* e)
{
    clearCue();
    if (!givenTextShown() || isReadOnly() || !editsText(e)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The arrow keys may have dropped the selection since the focus came, so it is made again
    // before the key is handled.
    selectAll();
    QLineEdit::keyPressEvent(e);
    // Tested after the key: when the text is unchanged, as when "a" is typed over the given text
    // "a", it still counts as given and keeps its undo.
    if (!givenTextShown())
        forgetGivenText();
}

void CTitleEdit::inputMethodEvent(QInputMethodEvent* e)
{
    const bool brings = !e->commitString().isEmpty() || !e->preeditString().isEmpty();
    if (brings && programTextShown() && !isReadOnly()) {
        // The program's text goes inside this event: setting the text would
        // reset the input method and drop the composition it has just begun.
        // A replacement the method asked for was of the program's text, never
        // the writer's.
        m_cueShown = false;
        m_givenText.clear();
        m_endedByInputMethod = true;
        applyColors();
        // The edit deletes a selection before it applies the replacement, which would make the
        // offsets below wrong.
        deselect();
        QInputMethodEvent instead(e->preeditString(), e->attributes());
        // The offsets count from the cursor and cover the whole text: with 8 characters and the
        // cursor at 3, the replacement starts at -3 and is 8 long.
        instead.setCommitString(e->commitString(), -cursorPosition(), int(text().size()));
        QLineEdit::inputMethodEvent(&instead);
        e->setAccepted(instead.isAccepted());
    } else {
        QLineEdit::inputMethodEvent(e);
    }
    // A dead key that commits at once passes both blocks in one call; a longer composition gets
    // here with a later event, when its preedit text is empty. Resetting the text earlier would
    // break the composition.
    if (m_endedByInputMethod && e->preeditString().isEmpty()) {
        // Composition done.
        m_endedByInputMethod = false;
        forgetGivenText();
    }
}

void CTitleEdit::dropEvent(QDropEvent* e)
{
    const bool writable = e->mimeData() && e->mimeData()->hasText() && !isReadOnly();
    // A drag that began in this edit goes to the base class, since it only moves or copies the
    // field's own text.
    if (writable && givenTextShown() && e->source() != this) {
        e->acceptProposedAction();
        replaceGivenText(e->mimeData()->text());
        return;
    }
    // The cue must go before the base class inserts, or the dropped text would land among the
    // cue's letters.
    if (writable)
        clearCue();
    QLineEdit::dropEvent(e);
}

void CTitleEdit::mousePressEvent(QMouseEvent* e)
{
    // The base class never sees this press, so it neither places the cursor nor starts a selection
    // by dragging; the move and release handlers leave out their share to match.
    if (givenTextShown() && e->button() == Qt::LeftButton) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        selectAll();
        e->accept();
        return;
    }
    clearCue();
    if (e->button() == Qt::LeftButton && m_cueShown && cueText.isEmpty()) {
        m_cueShown = false;
        applyColors();
    }
    QLineEdit::mousePressEvent(e);
}

void CTitleEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (givenTextShown() && (e->buttons() & Qt::LeftButton))
        return;   // stays selected whole
    QLineEdit::mouseMoveEvent(e);
}

void CTitleEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (givenTextShown()) {
        selectAll();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(e);
}

void CTitleEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (givenTextShown() && !isReadOnly()) {
        if (e->button() == Qt::LeftButton)
            return;   // the press selected it
        // The selection clipboard's text, pasted by the middle button.
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Where the platform has no selection clipboard this stays empty, and the release goes on
        // to the base class.
        const QString pasted = clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
        if (e->button() == Qt::MiddleButton && !pasted.isEmpty()) {
            replaceGivenText(pasted);
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(e);
}

void CTitleEdit::changeEvent(QEvent* e)
{
    // Setting the palette raises a palette change and no enabled change, so this does not call
    // itself again.
    if (e->type() == QEvent::EnabledChange)
        applyColors();
    QLineEdit::changeEvent(e);
}

// ---------------------------------------------------------------------------

CTitleWnd::CTitleWnd(QWidget* parent) : NotifyingWidget(parent)
{
    // paintEvent fills the whole rectangle, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizesFrom(std::abs(QFontInfo(menuFont()).pixelSize()));
}

// Scales by 96ths with lower limits: h = 12 gives 13 and 23, and h = 8 gives the least sizes, 10
// and 18.
void CTitleWnd::setSizesFrom(int h)
{
    smallSize = std::max(10, h * 110 / 96);
    largeSize = std::max(18, h * 190 / 96);
}

void CTitleWnd::SetTitle(const QString& t, const QString& sub, int ul, COLORREF band)
{
    title = t;
    subtitle = sub;
    underline = ul;
    bandColor = band;
    // Painted at the next paint of the window, with whatever else changed:
    // painting at once also painted all else waiting to be painted.
    update();
}

void CTitleWnd::LoadDictionaryPictures(const QString& name, const QString& secondName)
{
    CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"));
    // An empty name leaves its picture as it is. Setting textOverPicture to 0 makes titleRect end
    // where the picture begins.
    if (!name.isEmpty()) {
        const QString path = data.FindDataFile(name);
        if (!path.isEmpty())
            picture.Load(path, IMGTYPE_UNKNOWN);
        textOverPicture = 0;
    }
    if (!secondName.isEmpty()) {
        const QString path = data.FindDataFile(secondName);
        if (!path.isEmpty())
            secondPicture.Load(path, IMGTYPE_UNKNOWN);
    }
}

void CTitleWnd::LoadPictureFile(const QString& path)
{
    const QFileInfo file(path);
    // A missing file gets size -1, which the test below refuses, so it is never answered from the
    // kept picture.
    const qint64 size = file.exists() ? file.size() : -1;
    const QDateTime modified = file.lastModified();
    if (!m_lastFile.image.IsEmpty() && size >= 0 && path == m_lastFile.path && size == m_lastFile.size &&
        modified == m_lastFile.modified) {
        picture.ShareFrom(m_lastFile.image);
    } else {
        // Emptied before loading, so that after a failed load no old picture is left to match and
        // the next call reads the file again.
        m_lastFile.image.Free();
        picture.Load(path, IMGTYPE_UNKNOWN);
        if (picture.IsEmpty())
            return;
        picture.ConvertTo24Bit();
        m_lastFile.path = path;
        m_lastFile.size = size;
        m_lastFile.modified = modified;
        m_lastFile.image.ShareFrom(picture);
    }
    textOverPicture = 1;
    pictureMode = 1;
    // Fits the picture to the banner's height and keeps its proportions: 200 by 100 in a banner 40
    // high becomes 80 by 40. A banner with no height yet leaves the picture unscaled.
    if (picture.Width() > 0 && picture.Height() > 0 && height() > 0)
        picture.Resize(QSize(int(height() * (double(picture.Width()) / picture.Height())), height()));
}

// Averages the first pixel of each row, the column that borders the background when the picture
// stands at the right edge, and makes that the background. The text turns white below a brightness
// of 143: an average of (100, 150, 200) gives 140, so white. Pictures under 24 bits leave both
// colours as they were.
COLORREF CTitleWnd::PickTextColor()
{
    if (picture.IsEmpty() || picture.Height() == 0)
        return textColor;
    const int bytes = std::max(1, picture.BitsPerPixel() / 8);
    if (bytes < 3)
        return textColor;
    unsigned long long r = 0, g = 0, b = 0;
    const size_t stride = picture.RowBytes();
    const uint8_t* px = picture.Pixels();
    for (unsigned y = 0; y < picture.Height(); ++y) {
        const uint8_t* p = px + y * stride;
        r += p[0];
        g += p[1];
        b += p[2];
    }
    const int R = int(r / picture.Height()), G = int(g / picture.Height()), B = int(b / picture.Height());
    background = RGB(R, G, B);
    const int lum = ((G * 587 + R * 299 + B * 114) / 1000) & 0xFF;
    textColor = lum < 143 ? 0xFFFFFF : 0x000000;
    return textColor;
}

QFont CTitleWnd::titleFont() const
{
    QFont f = menuFont();
    f.setPixelSize(std::max(1, lineCount > 1 ? int(smallSize * 1.2) : smallSize));
    f.setBold(true);
    return f;
}

QFont CTitleWnd::subtitleFont() const
{
    QFont f = menuFont();
    f.setPixelSize(std::max(1, int(smallSize * 0.8)));
    f.setWeight(QFont::Normal);
    f.setItalic(true);
    return f;
}

WRect CTitleWnd::titleRect() const
{
    WRect r{smallSize, 0, width() - smallSize, largeSize};
    const CISImageEx& pic = pictureMode == 2 ? secondPicture : picture;
    if (!pic.IsEmpty() && textOverPicture == 0)
        r.right = width() - int(pic.Width());
    return r;
}

// Starts half a smallSize above the end of the title's row: sizes 13 and 23 give a top of 17 and a
// bottom of 46.
WRect CTitleWnd::subtitleRect() const
{
    return {smallSize, largeSize - smallSize / 2, width() - smallSize, 2 * largeSize};
}

WRect CTitleWnd::bandRect() const
{
    return {0, height() - smallSize / 2, width(), height()};
}

CTitleWnd::FittedTitle CTitleWnd::FitTitle(QFont font, const QString& text, int width)
{
    // The font needs a pixel size, as titleFont sets it; one sized in points reports -1 and is not
    // shrunk. From 20 pixels the loop goes down one at a time to 14 at the least, and only then
    // does elidedText shorten the text.
    const int smallest = std::max(6, font.pixelSize() * 7 / 10);
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return {font, QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width))};
}

void CTitleWnd::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemDC2 dc(&target, rect());
    QPainter* p = dc.painter();
    p->fillRect(rect(), toQColor(background));
    if (pictureMode == 1 && !picture.IsEmpty())
        picture.Draw(*p, QPoint(width() - int(picture.Width()), 0));
    else if (pictureMode == 2 && !secondPicture.IsEmpty())
        secondPicture.Draw(*p, QPoint(width() - int(secondPicture.Width()), 0));
    const QRect tr = titleRect().toQRect();
    const FittedTitle fitted = FitTitle(titleFont(), title, tr.width());
    const QFont& tf = fitted.font;
    const QString& shown = fitted.text;
    p->setFont(tf);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Measured from the fitted text, so that the zigzag or the highlight covers just the letters
    // drawn. The highlight is filled before the text, or it would hide it.
    const QRect measured = p->fontMetrics().boundingRect(tr, flags, shown);
    if (underline) {
        const int y = measured.y() + measured.height();
        const auto pts = CDrawWordwnd::zigzag(measured.x(), measured.x() + measured.width(), y);
        p->setPen(QPen(toQColor(underlineColor), 1));
        p->drawPolyline(pts.data(), int(pts.size()));
    } else if (highlight) {
        p->fillRect(measured, toQColor(highlightColor));
    }
    p->setPen(toQColor(textColor));
    p->drawText(tr, flags, shown);
    if (lineCount > 1) {
        p->fillRect(bandRect().toQRect(), toQColor(bandColor));
        p->setFont(subtitleFont());
        const QRect sr = subtitleRect().toQRect();
        p->drawText(sr, flags, p->fontMetrics().elidedText(subtitle, Qt::ElideRight, sr.width()));
    } else if (!subtitle.isEmpty()) {
        // On a single line the subtitle follows the title after half a smallSize: with smallSize
        // 13 and a title 100 wide it starts at 13 + 100 + 6 = 119.
        const int tw = QFontMetrics(tf).horizontalAdvance(shown);
        QRect sr = tr;
        sr.setLeft(smallSize + tw + smallSize / 2);
        sr.setTop(sr.top() + smallSize / 4);
        sr.setRight(width() - smallSize - 1);
        p->setFont(subtitleFont());
        p->drawText(sr, flags, p->fontMetrics().elidedText(subtitle, Qt::ElideRight, sr.width()));
    }
}

void CTitleWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        postNotify(notificationCode);
    QWidget::mousePressEvent(e);
}

} // namespace tw
