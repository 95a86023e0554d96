/*
 * Turns three radio buttons and a check box into two ints and back. The opener can set
 * m_PhraseLength and m_Randomize once the dialog is built; showEvent then copies them into the
 * controls, and TakeFields copies the controls back. The ids in the button group are the stored
 * length values themselves, so the order of the radio buttons is part of what a saved setting
 * means.
 */
#include "assistants/PredictSettDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/DrawHelpers.h"
#include "controls/PNGImageWnd.h"
#include "controls/Statics.h"

CPredictSettDlg::CPredictSettDlg(QWidget* parent)
    : tw::SettingsDialog(parent, QStringLiteral("The prediction settings were not saved.")), m_lengths(new QButtonGroup(this)), m_randomize(new QCheckBox(QStringLiteral("Randomize just a little"), this)),
      m_help(new tw::CHelpStatic(this)), m_picture(new CPNGImageWnd(this))
{
    setWindowTitle(QStringLiteral("Vadore Predicting Words"));
    auto* grid = new QGridLayout(this);
    auto* left = new QVBoxLayout;
    // The monkey at the typewriter that gives the prediction its words.
    constexpr int kPictureSide = 150;
    m_picture->setObjectName(QStringLiteral("picture386"));
    m_picture->setFixedSize(kPictureSide, kPictureSide);
    m_picture->LoadImage(QStringLiteral("predict.png"), tw::fromQColor(palette().color(QPalette::Window)), kPictureSide);
    left->addWidget(m_picture, 0, Qt::AlignHCenter);
    left->addWidget(new QLabel(QStringLiteral("Phrase length"), this));
    const char* names[] = {"Short", "Medium", "Long"};
    // The loop index serves as group id and as m_PhraseLength value: "Medium" gets id 1 and the
    // object name radio1061. Reordering the names would give stored lengths another meaning.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(names[i]), this);
        radio->setObjectName(QStringLiteral("radio%1").arg(1060 + i));
        m_lengths->addButton(radio, i);
        left->addWidget(radio);
    }
    left->addSpacing(8);
    m_randomize->setObjectName(QStringLiteral("check1048"));
    left->addWidget(m_randomize);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);
    m_help->setObjectName(QStringLiteral("help1161"));
    m_help->setMinimumSize(340, 250);
    m_help->text = QStringLiteral(
        "You can use 'Rudaze Zodizira' to continue your sentence by generating a short phrase based on the "
        "Assistant's corpus. It is fantastic for both laughs and inspiration (We are undecided). If you select a "
        "short phrase, then the result would often make very little sense. With the Long-phrase, our Vadore would "
        "borrow a bigger chunk of text from the corpus, sometimes plagiarising entire sentences. Medium is probably "
        "best but you never know.");
    m_help->AppendLine(QStringLiteral(
        "Still, don't let the Vadore write your entire novel, because then the Vadore will be also the only one "
        "reading it."));
    grid->addWidget(m_help, 0, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPredictSettDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Must come after the loop above, because ShowValues looks the radio button up by its id in
    // the group.
    ShowValues();
}

void CPredictSettDlg::ShowValues()
{
    // button() gives null for an id the group does not hold, so a length of 5 or -1 is mapped to 0
    // before the lookup. The member keeps its odd value until TakeFields overwrites it.
    const int length = (m_PhraseLength >= 0 && m_PhraseLength <= 2) ? m_PhraseLength : 0;
    m_lengths->button(length)->setChecked(true);
    m_randomize->setChecked(m_Randomize != 0);
}

void CPredictSettDlg::showEvent(QShowEvent* event)
{
    // The constructor could only show the default members; what the opener set since then reaches
    // the controls here.
    ShowValues();
    QDialog::showEvent(event);
}

bool CPredictSettDlg::TakeFields()
{
    // checkedId() is -1 when no button is checked; max turns that into 0, so the stored length
    // stays within 0..2.
    m_PhraseLength = std::max(0, m_lengths->checkedId());
    m_Randomize = m_randomize->isChecked() ? 1 : 0;
    return true;
}
