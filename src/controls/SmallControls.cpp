/*
 * Implements several small drawing and input helpers that work independently of one another. The
 * translucent layer gathers painting in an image and puts it on the target when it is destroyed.
 * The strip of mini buttons keeps its buttons in parallel vectors, takes its room from the widget
 * below it, flips toggles on press and sends commands on release. The picture button tints its
 * images at load time, so painting only chooses one. The colour dialog builds its wheel on first
 * show and writes each change into m_crColor, which reject() puts back.
 */
#include "controls/SmallControls.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "controls/ColorWheel.h"

namespace tw {

// --- translucent layer --------------------------------------------------------

CMemAlphaDc::CMemAlphaDc(QPainter* target, const QRect& rect, int alpha, bool opaque)
    : m_target(target), m_rect(rect), m_alpha(std::clamp(alpha, 0, 255)), m_opaque(opaque)
{
    // A painter needs a real image to work on, so an empty rectangle still gets one pixel; the
    // destructor then draws nothing.
    const QSize size = rect.isEmpty() ? QSize(1, 1) : rect.size();
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    // The shift lets callers draw in the target's coordinates: a point at the rectangle's top left
    // lands on pixel 0, 0 of the layer.
    m_painter->translate(-rect.topLeft());
}

// The drawing reaches the target only here, so the target painter must outlive this object and
// still be active. The layer's own painter is ended first, so that the image is complete before it
// is read.
CMemAlphaDc::~CMemAlphaDc()
{
    m_painter->end();
    if (m_rect.isEmpty() || m_alpha <= 0 || !m_target)
        return;
    QImage layer = m_image;
    if (m_opaque) {
        // Laying the drawing over black gives untouched pixels a solid colour, so the whole
        // rectangle covers the target.
        QImage solid(layer.size(), QImage::Format_ARGB32_Premultiplied);
        solid.fill(Qt::black);
        QPainter p(&solid);
        p.drawImage(0, 0, layer);
        p.end();
        layer = solid;
    }
    m_target->save();
    // An alpha of 128 gives an opacity of about 0.5. setOpacity() replaces the target's own value,
    // which restore() brings back.
    m_target->setOpacity(m_alpha / 255.0);
    m_target->drawImage(m_rect.topLeft(), layer);
    m_target->restore();
}

// --- menu edit --------------------------------------------------------------------

CMenuEdit::CMenuEdit(QWidget* parent, int id) : QLineEdit(parent), controlId(id)
{
    applyColors();
}

void CMenuEdit::applyColors()
{
    // The colours are copied into the palette, so a later change of m_crText or m_crBack shows
    // only after another call.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, toQColor(m_crBack));
    pal.setColor(QPalette::Text, toQColor(m_crText));
    setPalette(pal);
}

QString CMenuEdit::trimSelection(const QString& selected)
{
    QString s = selected.trimmed();
    // A selection of " cat,, " is first trimmed to "cat,," and then loses both commas to become
    // "cat".
    while (s.endsWith(u','))
        s.chop(1);
    return s;
}

QMenu* CMenuEdit::buildMenu()
{
    auto* menu = new QMenu(this);
    // The selection is looked at once, while the menu is built, and decides for all three entries
    // whether they are enabled.
    const bool any = hasSelectedText();
    auto add = [&](const QString& text, int id) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(any);
        // The id is captured by value because the action fires after this method has returned.
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    };
    add(m_strCloudCaption, CmdCloud);
    menu->addSeparator();
    add(QStringLiteral("&Copy"), CmdCopy);
    add(QStringLiteral("Replace in Text"), CmdReplace);
    return menu;
}

QPoint CMenuEdit::menuPosition(const QPoint& requested, bool fromKeyboard) const
{
    return fromKeyboard ? mapToGlobal(rect().center()) : requested;
}

void CMenuEdit::runCommand(int id)
{
    if (id == CmdCopy) {
        copy();
    } else if (id == CmdCloud || id == CmdReplace) {
        // The signal is queued, so its receivers run from the event loop and not inside the menu's
        // own handler. As the edit is the context object, the call is dropped if the edit is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this, id] { emit notify(id, controlId); }, Qt::QueuedConnection);
    }
}

void CMenuEdit::contextMenuEvent(QContextMenuEvent* e)
{
    setFocus(Qt::PopupFocusReason);
    QMenu* menu = buildMenu();
    menu->exec(menuPosition(e->globalPos(), e->reason() == QContextMenuEvent::Keyboard));
    menu->deleteLater();
}

// --- mini buttons -------------------------------------------------------------

CMiniButtons::CMiniButtons(QWidget* parent)
    : QWidget(parent), m_crBack(fromQColor(palette().color(QPalette::Button)))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

QRgb CMiniButtons::replaceStripColor(QRgb c)
{
    static const std::pair<QRgb, QRgb> table[] = {
        {0x008000, 0x00975E}, {0xFF0000, 0xAC53A4}, {0x800000, 0x7B017E}, {0x0000FF, 0x3A7BFC},
        {0x000080, 0x0151CD}, {0x808080, 0x646464}, {0x808000, 0x08A7E4}, {0xC0C0C0, 0xCDC6BB},
        {0xFFFF00, 0x21DAFF}, {0x00FF00, 0x38DAFF},
    };
    // The comparison leaves out the alpha byte, and a match keeps it: 0xFF008000 becomes
    // 0xFF00975E. Colours not in the table come back unchanged.
    const QRgb rgb = c & 0xFFFFFF;
    for (const auto& [from, to] : table)
        if (rgb == from)
            return (c & 0xFF000000) | to;
    return c;
}

bool CMiniButtons::LoadImageStrip(const QImage& strip)
{
    // The old icons go first, so a null strip leaves the buttons without pictures.
    m_images.clear();
    if (strip.isNull())
        return false;
    QImage img = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = (row[x] & 0xFFFFFF) == 0xFF00FF ? 0 : replaceStripColor(row[x]);
    }
    // A strip 50 pixels wide gives three icons, at 0, 16 and 32; the last 2 pixels are too few for
    // another.
    for (int x = 0; x + 16 <= img.width(); x += 16)
        m_images.push_back(img.copy(x, 0, 16, img.height()));
    // The icon height decides stripHeight(), so the strip should be loaded before
    // CreateAbovePlaceholder() reserves the room: icons 16 high need 16 + 2 * 2 = 20 pixels.
    m_nIconHeight = img.height();
    update();
    return true;
}

void CMiniButtons::CreateAbovePlaceholder(QWidget* owner, QWidget* below)
{
    // The full rectangle is stored before the widget below is shrunk, because ShowStrip() gives it
    // back when the strip is hidden. With a strip of 20, a widget at y 100 and 200 high moves to
    // 120 and is 180 high.
    m_rcBelow = placeholderRect(owner, below);
    m_pBelow = below;
    const int h = stripHeight();
    if (below)
        below->setGeometry(below->geometry().adjusted(0, h, 0, 0));
    m_bShown = true;
    setParent(owner);
    setGeometry(m_rcBelow.x(), m_rcBelow.y(), m_rcBelow.width(), h);
    // setParent() hides a widget, so it has to be shown again explicitly.
    show();
}

void CMiniButtons::AddButton(const QString& tooltip, unsigned commandId, unsigned kind, unsigned tag)
{
    // The vectors share one index, which is also the cell number and the icon's place in the
    // strip, so they must grow together. Kind 1 is a toggle whose state switches between 0 and 1,
    // kind 2 is a cell left unpainted, and a state of 10 or more means disabled.
    m_commandIds.push_back(commandId);
    m_kinds.push_back(kind);
    m_states.push_back(0);
    m_tags.push_back(tag);
    m_tips.push_back(tooltip);
    update();
}

void CMiniButtons::ShowStrip(bool show)
{
    if (!m_pBelow)
        return;
    const QRect belowGeom = [&] {
        QRect r = m_rcBelow;
        // The stored rectangle is in the coordinates of the strip's parent. If the widget below
        // has another parent, the corner is converted to that one, and the size stays as it is.
        if (m_pBelow->parentWidget() && parentWidget() && m_pBelow->parentWidget() != parentWidget())
            r.moveTopLeft(m_pBelow->parentWidget()->mapFrom(parentWidget(), r.topLeft()));
        return r;
    }();
    if (!show && m_bShown) {
        m_bShown = false;
        hide();
        m_pBelow->setGeometry(belowGeom);
    } else if (show && !m_bShown) {
        m_bShown = true;
        m_pBelow->setGeometry(belowGeom.adjusted(0, stripHeight(), 0, 0));
        this->show();
    }
}

WRect CMiniButtons::cell(int i) const
{
    // With the default sizes a cell is 20 wide, so cell 2 starts at 5 + 40 = 45 and ends at 65.
    const int l = m_nLeftMargin + i * cellWidth();
    return {l, 0, l + cellWidth(), stripHeight()};
}

int CMiniButtons::hitTest(QPoint pt) const
{
    // Disabled buttons cannot be hit, so they get neither hover nor press. The tooltip code checks
    // the cells itself and still explains them.
    for (int i = 0; i < int(m_commandIds.size()); ++i)
        if (cell(i).contains(pt) && m_states[size_t(i)] < 10)
            return i;
    return -1;
}

bool CMiniButtons::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        for (int i = 0; i < int(m_tips.size()); ++i)
            if (cell(i).contains(he->pos())) {
                QToolTip::showText(he->globalPos(), m_tips[size_t(i)], this, cell(i).toQRect());
                return true;
            }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

void CMiniButtons::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // Painting goes to an image first because the disabled look reads back pixels already drawn.
    // The image is sized in device pixels, while its ratio lets the painter keep using widget
    // coordinates.
    QImage img(size() * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    {
        QPainter p(&img);
        const COLORREF face = fromQColor(palette().color(QPalette::Active, QPalette::Button));
        const COLORREF back = m_bEnabled ? m_crBack : face;
        p.fillRect(rect(), toQColor(back));
        for (int i = 0; i < int(m_commandIds.size()); ++i) {
            if (m_kinds[size_t(i)] == 2)
                continue;
            const QRect c = cell(i).toQRect();
            const unsigned state = m_states[size_t(i)];
            // The hover colour shows only while no button is held. A toggle that is on gets a
            // shade of its own, so its state stays visible under the pointer.
            if (i == m_nHover && m_nPressed < 0) {
                const COLORREF bg = m_kinds[size_t(i)] == 1 ? (state == 1 ? 0xFFBF7C : 0xCABCB0) : 0xF4D8B2;
                p.fillRect(c, toQColor(bg));
            } else if (state == 1 || i == m_nPressed) {
                p.fillRect(c, toQColor(0xD4BB9A));
            }
            if (i < int(m_images.size())) {
                const QImage& icon = m_images[size_t(i)];
                int y = m_nPadding;
                const int inner = stripHeight() - 2 * m_nPadding;
                // An icon lower than the inner height is centred: 12 pixels in 16 start at 2 + 2 =
                // 4.
                if (icon.height() < inner)
                    y += (inner - icon.height()) / 2;
                p.drawImage(c.left() + m_nPadding, y, icon);
            }
            if (state >= 10) {
                // Everything in the cell but the background turns a bluish grey.
                p.end();
                // The painter is ended before the pixels are changed directly and begun again
                // afterwards. Beginning resets its pen and other settings, so nothing set earlier
                // may be relied on below.
                const QRect inner = QRect(QPoint(c.left() + m_nPadding, m_nPadding), c.bottomRight());
                const QRect px(inner.topLeft() * dpr, inner.bottomRight() * dpr);
                const QRgb bgRgb = toQColor(m_crBack).rgb() & 0xFFFFFF;
                for (int y = std::max(0, px.top()); y <= std::min(img.height() - 1, px.bottom()); ++y) {
                    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                    for (int x = std::max(0, px.left()); x <= std::min(img.width() - 1, px.right()); ++x) {
                        if ((row[x] & 0xFFFFFF) == bgRgb)
                            continue;
                        // The background counts for 166 parts in 256 and the pixel for 90. Black
                        // on a background of 240 in each channel gives 155, written as 155, 165,
                        // 175.
                        auto blend = [](int b, int v) { return (b * 166 + v * 90) / 256; };
                        const int g = (blend(GetRValue(m_crBack), qRed(row[x])) + blend(GetGValue(m_crBack), qGreen(row[x]))
                                       + blend(GetBValue(m_crBack), qBlue(row[x]))) / 3;
                        row[x] = qRgb(g, std::min(g + 10, 255), std::min(g + 20, 255));
                    }
                }
                p.begin(&img);
            }
        }
        // A disabled strip is covered with the face colour at an alpha of 190 out of 255, which
        // leaves the buttons faintly visible.
        if (!m_bEnabled) {
            QColor wash = toQColor(face);
            wash.setAlpha(0xBE);
            p.fillRect(rect(), wash);
        }
        p.setPen(toQColor(m_bEnabled ? 0xA19A96 : 0xCFCFCF));
        // Only the top, left and right edges are drawn; the side towards the widget below stays
        // open.
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    QPainter target(this);
    target.drawImage(0, 0, img);
}

void CMiniButtons::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bEnabled || !m_bShown)
        return;
    m_nHover = -1;
    // While a button is held no other one lights up, so the hover stays cleared until a move after
    // the release.
    if (m_nPressed < 0)
        m_nHover = hitTest(e->position().toPoint());
    update();
}

void CMiniButtons::leaveEvent(QEvent*)
{
    m_nHover = -1;
    update();
}

void CMiniButtons::mousePressEvent(QMouseEvent* e)
{
    if (!m_bEnabled || !m_bShown || e->button() != Qt::LeftButton)
        return;
    m_nPressed = hitTest(e->position().toPoint());
    if (m_nPressed < 0) {
        update();
        return;
    }
    const size_t i = size_t(m_nPressed);
    if (m_kinds[i] == 2)
        return;
    // A toggle flips on press, so a receiver of command, which is sent on release, already finds
    // the new value in m_states.
    if (m_kinds[i] == 1)
        m_states[i] = m_states[i] == 1 ? 0 : 1;
    m_nLastPressed = m_nPressed;
    update();
}

void CMiniButtons::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt reports the second press of a quick pair as a double click. Without this, every second of
    // several fast clicks on a toggle would be lost.
    mousePressEvent(e);
}

void CMiniButtons::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The index is copied and cleared before the signal, so the strip is no longer in its pressed
    // state while receivers run. The release position is not checked: letting go outside the cell
    // still sends the command.
    const int taken = m_nPressed;
    m_nPressed = -1;
    update();
    if (taken >= 0 && taken < int(m_commandIds.size()) && parentWidget())
        emit command(m_commandIds[size_t(taken)]);
}

// --- mono button -----------------------------------------------------------------

CMonoButton::CMonoButton(QWidget* parent)
    : QAbstractButton(parent), m_crBack(fromQColor(palette().color(QPalette::Button)))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage CMonoButton::tint(const QImage& src, COLORREF back, COLORREF ink)
{
    // Writing through scanLine() detaches the copy, so the source stays untouched and LoadImages()
    // can tint it a second time.
    QImage img = src.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x, p += 3) {
            // The first channel is the weight of the background, and the rest goes to the ink.
            // Dividing by 256 lands slightly low: white on a background of 240 gives 240 * 255 /
            // 256 = 239.
            const int e = p[0];
            p[0] = uchar((GetRValue(back) * e + GetRValue(ink) * (255 - e)) / 256);
            p[1] = uchar((GetGValue(back) * e + GetGValue(ink) * (255 - e)) / 256);
            p[2] = uchar((GetBValue(back) * e + GetBValue(ink) * (255 - e)) / 256);
        }
    }
    return img;
}

bool CMonoButton::LoadImages(const QImage& picture)
{
    if (picture.isNull() || picture.width() == 0)
        return false;
    // The width keeps the picture's proportions: 64 by 32 on a button 24 high becomes 48 by 24.
    // Height and colours are read only now, so they have to be set before loading.
    const int h = std::max(1, height());
    const int w = std::max(1, h * picture.width() / std::max(1, picture.height()));
    const QImage scaled = picture.convertToFormat(QImage::Format_RGB888).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_image = tint(scaled, m_crBack, m_crInk);
    m_imageHover = tint(scaled, m_crBack, m_crInkHover);
    update();
    return true;
}

void CMonoButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(m_crBack));
    // Being pressed comes before the hover, so the picture returns to its normal ink while the
    // button is held down. Without pictures a plain colour marks each of the two states.
    if (isDown()) {
        if (!m_image.isNull())
            p.drawImage(0, 0, m_image);
        else
            p.fillRect(rect(), toQColor(m_crPressed));
    } else if (m_bHover) {
        if (!m_imageHover.isNull())
            p.drawImage(0, 0, m_imageHover);
        else
            p.fillRect(rect(), toQColor(m_crInkHover));
    } else if (!m_image.isNull()) {
        p.drawImage(0, 0, m_image);
    }
}

void CMonoButton::enterEvent(QEnterEvent* e)
{
    // Entering with the left button held, as in a drag from elsewhere, does not light the button.
    if (!(e->buttons() & Qt::LeftButton) && !m_bHover) {
        m_bHover = true;
        update();
    }
    QAbstractButton::enterEvent(e);
}

void CMonoButton::leaveEvent(QEvent* e)
{
    if (m_bHover) {
        m_bHover = false;
        update();
    }
    QAbstractButton::leaveEvent(e);
}

// --- colour dialog ---------------------------------------------------------------

CMyColorDlg::CMyColorDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Color"));
    auto* lay = new QVBoxLayout(this);
    m_placeholder = new QWidget(this);
    m_placeholder->setMinimumSize(210, 250);
    lay->addWidget(m_placeholder, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CMyColorDlg::initDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    m_wheel = new CColorWheelCtrl;
    m_wheel->CreateOverPlaceholder(this, m_placeholder);
    // The starting colour is kept for reject(). The connection comes after SetColor(), so loading
    // the wheel cannot write a converted value back into m_crColor.
    m_initial = m_crColor;
    m_wheel->SetColor(m_crColor);
    connect(m_wheel, &NotifyingWidget::notify, this, [this](int, int) {
        m_crColor = HsvToRgb(m_wheel->hue, m_wheel->saturation, m_wheel->value);
    });
}

void CMyColorDlg::reject()
{
    // Before the wheel exists m_initial is still the default white, and restoring it would
    // overwrite the caller's colour.
    if (m_initialised)
        m_crColor = m_initial; // a cancelled dialog leaves the colour as it was
    QDialog::reject();
}

void CMyColorDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    initDialog();
    // Resize events that arrive before the first show find no wheel, so it gets its place here.
    if (m_wheel && m_placeholder)
        m_wheel->setGeometry(placeholderRect(this, m_placeholder));
}

void CMyColorDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The wheel follows its place in the layout when the user resizes the dialog.
    if (m_wheel && m_placeholder)
        m_wheel->setGeometry(placeholderRect(this, m_placeholder));
}

namespace {

// Tells at a read-only field, when the writer tries to change it, how its
// value is changed instead.
class ReadOnlyReason : public QObject {
public:
    // The edit is also the parent, so this object goes away together with the field it watches.
    ReadOnlyReason(QLineEdit* edit, QString reason) : QObject(edit), m_edit(edit), m_reason(std::move(reason))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The cast is valid because the type is tested first and isEdit() runs only for key
        // presses. The tip opens at the field's lower left corner.
        if (event->type() == QEvent::DragEnter || (event->type() == QEvent::KeyPress && isEdit(*static_cast<QKeyEvent*>(event))))
            QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), m_reason, m_edit);
        return false;   // the field itself still refuses it
    }

private:
    static bool isEdit(const QKeyEvent& k)
    {
        if (k.key() == Qt::Key_Backspace || k.key() == Qt::Key_Delete || k.matches(QKeySequence::Paste)
            || k.matches(QKeySequence::Cut))
            return true;
        // Ordinary keys count by the text they produce. Arrow keys have none and Ctrl+C yields a
        // control character, so moving and copying bring up no tip.
        return !k.text().isEmpty() && k.text().at(0).isPrint();
    }
    QLineEdit* m_edit;
    QString m_reason;
};

} // namespace

void showReadOnly(QLineEdit* edit, const QString& whereChanged)
{
    edit->setReadOnly(true);
    QPalette pal = edit->palette();
    // Each colour group has its own base colour, so all three are set to keep the look the same
    // when the window loses focus or the field is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, pal.color(group, QPalette::Window));
    edit->setPalette(pal);
    if (whereChanged.isEmpty())
        return;
    edit->setToolTip(whereChanged);
    // The field owns the new object. Each call with a reason adds another filter, so one call per
    // field is enough.
    new ReadOnlyReason(edit, whereChanged);
}

} // namespace tw
