/*
 * Builds three dialogs that hand their results back through member fields. The colour wheel writes
 * its pick into a member as it changes, while the text fields, radio buttons and check box are
 * read when accept() runs. That leaves the opening values at hand for reject(), which compares
 * them with what the widgets show now and asks before dropping a difference. Keeping the changes
 * from that question runs the same accept() as OK. A caller should read the members after an
 * accepted dialog, because a cancel does not set back a colour the wheel has already written.
 */
#include "documents/BoardDialogs.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "controls/ColorWheel.h"
#include "controls/TitleControls.h"
#include "documents/BoardRopes.h"
#include "platform/TypedText.h"

namespace {

// The wheel is a child of parent, which deletes it. The target pointer is kept for later signals,
// so it has to stay valid as long as parent does; the callers pass a member of the dialog itself.
tw::CColorWheelCtrl* MakeWheel(QWidget* parent, uint32_t color, uint32_t* target)
{
    auto* wheel = new tw::CColorWheelCtrl(parent);
    wheel->setObjectName(QStringLiteral("wheel"));
    wheel->setMinimumSize(200, 180);
    // Set before the connection is made, so showing the opening colour does not write to target.
    wheel->SetColor(color);
    // With parent as the context object the connection ends with the dialog, and the lambda is not
    // called after the member behind target is gone with it.
    QObject::connect(wheel, &tw::CColorWheelCtrl::notify, parent, [wheel, target](int, int) {
        *target = wheel->pickedColor();
    });
    return wheel;
}

// Connecting to the virtual QDialog slots still reaches the overrides below, so Cancel passes
// through the question in reject().
QDialogButtonBox* MakeButtons(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QLabel* Header(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

CImageCanvasDlg::CImageCanvasDlg(uint32_t color, int corkboard, QWidget* parent)
    : QDialog(parent), m_crColor(color), m_nCorkboard(corkboard), m_crOpened(color)
{
    setWindowTitle(QStringLiteral("Canvas Color"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Header(QStringLiteral("Background"), this), 0, 0);
    m_solid = new QRadioButton(QStringLiteral("Solid Color"), this);
    m_solid->setObjectName(QStringLiteral("solid"));
    m_cork = new QRadioButton(QStringLiteral("Cork Board"), this);
    m_cork->setObjectName(QStringLiteral("cork"));
    (corkboard ? m_cork : m_solid)->setChecked(true);
    grid->addWidget(m_solid, 1, 0);
    grid->addWidget(m_cork, 2, 0);
    grid->addWidget(Header(QStringLiteral("Color"), this), 0, 1);
    m_wheel = MakeWheel(this, color, &m_crColor);
    grid->addWidget(m_wheel, 1, 1, 3, 1);
    grid->addWidget(MakeButtons(this), 4, 0, 1, 2);
}

// The radio buttons are read here and not as they are clicked, so m_nCorkboard keeps its opening
// value for the comparison in reject().
void CImageCanvasDlg::accept()
{
    m_nCorkboard = m_cork->isChecked() ? 1 : 0;
    QDialog::accept();
}

void CImageCanvasDlg::reject()
{
    const tw::ui::TypedTextQuestion question{QStringLiteral("You changed the canvas.\n\nKeep the changes?"),
                                             QStringLiteral("Keep the changes"), QStringLiteral("Drop every change")};
    // The colour needs its own opening copy because the wheel overwrites m_crColor; m_nCorkboard
    // is still the opening value here. A corkboard value other than 0 or 1 would count as a
    // change.
    const bool changed = m_crColor != m_crOpened || (m_cork->isChecked() ? 1 : 0) != m_nCorkboard;
    // The callback ends the dialog through accept() and returns false; QDialog::reject() runs only
    // when mayDropTypedText returns true.
    if (tw::ui::mayDropTypedText(this, changed, question, [this] {
            accept();
            return false;
        }))
        QDialog::reject();
}

// The properties are copied twice: m_props takes the edits, m_opened stays as it was for the
// comparison in reject().
CImagePropsDlg::CImagePropsDlg(const BoardItemProperties& properties, QWidget* parent)
    : QDialog(parent), m_props(properties), m_opened(properties)
{
    setWindowTitle(QStringLiteral("Object Properties"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Label"), this), 0, 0);
    m_label = new QPlainTextEdit(properties.label, this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setPlaceholderText(properties.labelHint);
    QFont f = m_label->font();
    if (properties.labelFontHeight > 0)
        f.setPixelSize(properties.labelFontHeight);
    m_label->setFont(f);
    m_label->setStyleSheet(QStringLiteral("background: white"));
    m_label->setFixedHeight(5 * QFontMetrics(f).height());
    grid->addWidget(m_label, 1, 0, 1, 3);
    m_simple = new QRadioButton(QStringLiteral("Simple"), this);
    m_simple->setObjectName(QStringLiteral("simple"));
    // Kind 0 is a note. Both wordings stand for border style 1.
    m_white = new QRadioButton(properties.kind == 0 ? QStringLiteral("Thick border") : QStringLiteral("White Border"),
                               this);
    m_white->setObjectName(QStringLiteral("border"));
    (properties.borderStyle == 1 ? m_white : m_simple)->setChecked(true);
    grid->addWidget(m_simple, 2, 0);
    grid->addWidget(m_white, 3, 0);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Text Size"), this));
    m_size = tw::NewValueEdit(this);
    // The second argument tells the edit that the number is the default of a fresh
    // BoardItemProperties and not one the writer chose.
    m_size->ShowValue(QString::number(properties.textSize), properties.textSize == BoardItemProperties{}.textSize);
    m_size->setObjectName(QStringLiteral("textSize"));
    m_size->setValidator(new QIntValidator(0, 100000, m_size));
    m_size->setMaximumWidth(60);
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(new QLabel(QStringLiteral("%"), this));
    sizeRow->addStretch();
    grid->addLayout(sizeRow, 4, 0);
    m_shadow = new QCheckBox(QStringLiteral("Shadow"), this);
    m_shadow->setObjectName(QStringLiteral("shadow"));
    m_shadow->setChecked(properties.shadow != 0);
    grid->addWidget(m_shadow, 5, 0);
    m_wheel = MakeWheel(this, properties.color, &m_props.color);
    grid->addWidget(m_wheel, 2, 1, 4, 2);
    grid->addWidget(MakeButtons(this), 6, 0, 1, 3);
}

// Starts from m_props so that members without a widget here, such as kind and labelHint, come back
// unchanged and do not count as a difference in reject(). An empty text size reads as 0, since
// toInt() gives 0 when there is no number.
BoardItemProperties CImagePropsDlg::Fields() const
{
    BoardItemProperties p = m_props;   // the colour is the wheel's as it turns
    p.label = m_label->toPlainText();
    p.borderStyle = m_white->isChecked() ? 1 : 0;
    p.textSize = m_size->text().toInt();
    p.shadow = m_shadow->isChecked() ? 1 : 0;
    return p;
}

void CImagePropsDlg::accept()
{
    m_props = Fields();
    QDialog::accept();
}

void CImagePropsDlg::reject()
{
    // Kept, the changes go in as OK takes them.
    const tw::ui::TypedTextQuestion question{
        m_opened.kind == 0 ? QStringLiteral("You changed this note.\n\nKeep the changes?")
                           : QStringLiteral("You changed this picture.\n\nKeep the changes?"),
        QStringLiteral("Keep the changes"), QStringLiteral("Drop every change")};
    // Comparing whole property sets means that a value changed and then changed back raises no
    // question.
    if (tw::ui::mayDropTypedText(this, Fields() != m_opened, question, [this] {
            accept();
            return false;
        }))
        QDialog::reject();
}

CImageRopeDlg::CImageRopeDlg(uint32_t color, int size, QWidget* parent)
    : QDialog(parent), m_crColor(color), m_nSize(size), m_crOpened(color)
{
    setWindowTitle(QStringLiteral("String"));
    auto* grid = new QGridLayout(this);
    m_wheel = MakeWheel(this, color, &m_crColor);
    grid->addWidget(m_wheel, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Rope Size"), this), 1, 0);
    m_size = tw::NewValueEdit(this);
    // A size equal to CRope::kDefaultSize is marked as the program's own value, to be replaced by
    // what the writer types.
    m_size->ShowValue(QString::number(size), size == CRope::kDefaultSize);
    m_size->setObjectName(QStringLiteral("ropeSize"));
    m_size->setValidator(new QIntValidator(0, 100000, m_size));
    grid->addWidget(m_size, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
    grid->addWidget(MakeButtons(this), 2, 0, 1, 3);
}

void CImageRopeDlg::accept()
{
    m_nSize = m_size->text().toInt();
    QDialog::accept();
}

void CImageRopeDlg::reject()
{
    const tw::ui::TypedTextQuestion question{QStringLiteral("You changed this string.\n\nKeep the changes?"),
                                             QStringLiteral("Keep the changes"), QStringLiteral("Drop every change")};
    // m_nSize is still the opening size, as accept() is the place that overwrites it. An emptied
    // field counts as 0, so it is a change unless the string opened with size 0.
    const bool changed = m_crColor != m_crOpened || m_size->text().toInt() != m_nSize;
    if (tw::ui::mayDropTypedText(this, changed, question, [this] {
            accept();
            return false;
        }))
        QDialog::reject();
}
