#pragma once
// Small controls used by windows of other subsystems: a translucent drawing
// layer, an edit with a word-command context menu, a strip of mini icon
// buttons over another control, a two-colour monochrome picture button, the
// colour-wheel dialog and the look of a read-only field.
#include <vector>

#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QLineEdit>

#include "controls/DrawHelpers.h"

class QMenu;

namespace tw {

class CColorWheelCtrl;

// Collects drawing and lays it over the target with a constant opacity.
// Pixels drawn are opaque in the layer, untouched ones transparent (every
// pixel is opaque with `opaque`).
class CMemAlphaDc {
public:
    CMemAlphaDc(QPainter* target, const QRect& rect, int alpha, bool opaque);
    ~CMemAlphaDc();
    CMemAlphaDc(const CMemAlphaDc&) = delete;
    CMemAlphaDc& operator=(const CMemAlphaDc&) = delete;
    QPainter* painter() { return m_painter.get(); }
    QPainter* operator->() { return m_painter.get(); }
    const QImage& buffer() const { return m_image; }

private:
    QPainter* m_target;
    QRect m_rect;
    int m_alpha;
    bool m_opaque;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
};

class CMenuEdit : public QLineEdit {
    Q_OBJECT
public:
    enum { CmdCloud = 0x401, CmdReplace = 0x402, CmdCopy = 0x301 };
    explicit CMenuEdit(QWidget* parent = nullptr, int id = kPlaceholderControlId);

    // The selection trimmed of white space, then of trailing commas.
    static QString trimSelection(const QString& selected);
    QString GetSelectedText() const { return trimSelection(selectedText()); }
    // The context menu as it would open now (owned by the caller).
    QMenu* buildMenu();
    // Where a context menu opens: the centre for a keyboard request.
    QPoint menuPosition(const QPoint& requested, bool fromKeyboard) const;
    // Runs a menu command.
    void runCommand(int id);

    QString m_strCloudCaption = QStringLiteral("Word Cloud");
    COLORREF m_crText = 0x000000;
    COLORREF m_crBack = 0xFFFFFF;
    int controlId;
    void applyColors();

signals:
    void notify(int code, int id);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

class CMiniButtons : public QWidget {
    Q_OBJECT
public:
    explicit CMiniButtons(QWidget* parent = nullptr);

    // Icons 16 pixels wide from a strip; magenta is transparent; the classic
    // 16-colour entries are replaced by the program's own shades.
    bool LoadImageStrip(const QImage& strip);
    static QRgb replaceStripColor(QRgb c);
    void CreateAbovePlaceholder(QWidget* owner, QWidget* below);
    void AddButton(const QString& tooltip, unsigned commandId, unsigned kind, unsigned tag);
    void ShowStrip(bool show);
    void setStripEnabled(bool on) { m_bEnabled = on; update(); }

    int cellWidth() const { return m_nIconWidth + 2 * m_nPadding; }
    int stripHeight() const { return m_nIconHeight + 2 * m_nPadding; }
    WRect cell(int i) const;
    int hitTest(QPoint pt) const;

    std::vector<QImage> m_images;
    std::vector<unsigned> m_commandIds, m_kinds, m_states, m_tags;
    std::vector<QString> m_tips;
    int m_nLastPressed = -1;
    COLORREF m_crBack;
    int m_nIconHeight = 12;
    int m_nIconWidth = 16;
    int m_nPressed = -1;
    int m_nHover = -1;
    int m_nPadding = 2;
    int m_nLeftMargin = 5;
    bool m_bEnabled = true;
    bool m_bShown = false;
    QWidget* m_pBelow = nullptr;
    QRect m_rcBelow;

signals:
    // Sent on release of a press: the pressed button's command id.
    void command(unsigned commandId);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
};

class CMonoButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CMonoButton(QWidget* parent = nullptr);
    // Scales the picture to the button's height and tints it in the two inks.
    bool LoadImages(const QImage& picture);
    // White turns to the background, black to the ink (by the first channel).
    static QImage tint(const QImage& img, COLORREF back, COLORREF ink);
    bool isHovered() const { return m_bHover; }

    QImage m_image, m_imageHover;
    COLORREF m_crInk = 0xE1A161;
    COLORREF m_crInkHover = 0xD67F28;
    COLORREF m_crPressed = 0xFBAF7D;
    COLORREF m_crBack;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool m_bHover = false;
};

class CMyColorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMyColorDlg(QWidget* parent = nullptr);
    COLORREF m_crColor = 0xFFFFFF;
    CColorWheelCtrl* wheel() const { return m_wheel; }
    // Creates the wheel and gives it m_crColor (done when the dialog opens).
    void initDialog();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CColorWheelCtrl* m_wheel = nullptr;
    QWidget* m_placeholder = nullptr;
    bool m_initialised = false;
    COLORREF m_initial = 0xFFFFFF;
};

// Makes a line edit read-only and draws it so: the window's colour behind
// its text, as a field no typing reaches. Its text can still be selected and
// copied; a button beside it is the way to change it. With whereChanged (how
// the value is changed) the field says so: as its tip, and at once at the
// field when the writer types, deletes, pastes or drops into it.
void showReadOnly(QLineEdit* edit, const QString& whereChanged = QString());

} // namespace tw
