/*
 * Shows a long job's progress in a modeless dialog that keeps its owner disabled. The job calls
 * the setters and Pump from its own loop on the window thread; clicks and keys handled while it
 * pumps only set m_Cancelled or m_Answer, which the job's side reads afterwards. AskToStart adds a
 * waiting loop of its own that ends once m_Answer is set. ShowModeless and DestroyWindow belong
 * together: the second gives the owner back, and the destructor calls it too.
 */
#include "thesaurus/FetchProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/Statics.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/DialogUnits.h"

namespace {
// Colours are 0x00BBGGRR: 0xC5C5FB is blue 0xC5, green 0xC5 and red 0xFB, a light red.
constexpr uint32_t kCountColour = 0xC5C5FB;
constexpr uint32_t kAskColour = 0xA4A4FF;
constexpr uint32_t kBlinkColour = 0xFAFAFA;
} // namespace

void PumpDialogMessages(QWidget* dialog)
{
    (void)dialog;   // Qt routes keyboard navigation to the focused dialog itself
    // Returns without blocking when nothing is waiting. Other handlers may run in here, so a
    // caller must expect state to have changed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

CFetchProgressDlg::CFetchProgressDlg()
    : QDialog(nullptr), m_Cloud(new tw::CTraitsWnd(this)), m_Progress(new QProgressBar(this)),
      m_TitleLine(new QLabel(QStringLiteral("Text"), this)), m_Message(new tw::CHelpStatic(this)),
      m_Stop(new QPushButton(QStringLiteral("Stop"), this)), m_Start(new QPushButton(QStringLiteral("Start"), this)),
      m_CancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    // The dialog is a window of its own, not a child of its owner: a child
    // window would be disabled together with the owner.
    setWindowTitle(QStringLiteral("Progress"));
    setObjectName(QStringLiteral("FetchProgressDlg"));
    m_TitleLine->setObjectName(QStringLiteral("title1137"));
    m_TitleLine->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_Cloud->setObjectName(QStringLiteral("cloud1149"));
    m_Progress->setObjectName(QStringLiteral("progress1042"));
    m_Progress->setTextVisible(false);
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_Message->setObjectName(QStringLiteral("message1138"));
    m_Message->text.clear();
    m_Message->backgroundColor = 0xF0F0F0;
    m_Stop->setObjectName(QStringLiteral("stop"));
    m_Start->setObjectName(QStringLiteral("start1143"));
    m_CancelButton->setObjectName(QStringLiteral("cancel1144"));
    // Enter must not press a button: nothing is a default button.
    for (QPushButton* b : {m_Stop, m_Start, m_CancelButton}) {
        // Buttons in a QDialog are auto-default from the start, so both properties must be turned
        // off.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    m_Start->hide();
    m_CancelButton->hide();
    connect(m_Stop, &QPushButton::clicked, this, &CFetchProgressDlg::OnCancel);
    // The first answer counts.
    connect(m_Start, &QPushButton::clicked, this, [this] {
        if (m_Answer == 0)
            m_Answer = 1;
    });
    connect(m_CancelButton, &QPushButton::clicked, this, [this] {
        if (m_Answer == 0)
            m_Answer = 2;
    });

    // The cloud shows counts only: no caption band, no add box, the newest row kept in view.
    m_Cloud->m_strCaption.clear();
    m_Cloud->m_bShowAddBox = 0;
    m_Cloud->m_bDeleteByDrop = 0;
    m_Cloud->m_bPostEmptyClicks = 0;
    m_Cloud->m_bStickToBottom = 1;
    m_Cloud->SetTextSize(100);

    auto* layout = new QVBoxLayout(this);
    const QSize du = dialogUnitsToPixels(this, 7, 4);
    layout->setContentsMargins(du.width(), du.width(), du.width(), du.width());
    layout->setSpacing(du.height());
    layout->addWidget(m_TitleLine);
    // Leaves room for one row of the cloud plus 4 pixels, even where 15 dialog units come out
    // smaller.
    m_Cloud->setFixedHeight(std::max(m_Cloud->m_nRowHeight + 4, dialogUnitsToPixels(this, 0, 15).height()));
    layout->addWidget(m_Cloud);
    m_Progress->setFixedHeight(dialogUnitsToPixels(this, 0, 14).height());
    layout->addWidget(m_Progress);
    m_Message->setMinimumHeight(dialogUnitsToPixels(this, 0, 39).height());
    layout->addWidget(m_Message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_Start);
    buttons->addWidget(m_Stop);
    buttons->addWidget(m_CancelButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    resize(dialogUnitsToPixels(this, 257, 121));
}

CFetchProgressDlg::~CFetchProgressDlg()
{
    DestroyWindow();
}

bool CFetchProgressDlg::ShowModeless(QWidget* window)
{
    if (!window)
        return false;
    m_Owner = window->window();
    // An owner that is already disabled is not marked, so DestroyWindow does not enable what
    // something else disabled.
    if (m_Owner && m_Owner->isEnabled()) {
        m_Owner->setEnabled(false);
        m_OwnerDisabled = 1;
    }
    setWindowFlag(Qt::Dialog, true);
    // Keep the window above its owner and centred over it.
    if (m_Owner) {
        // Creates the native window now; before the first show windowHandle() would be null and
        // the transient parent could not be set.
        winId();
        if (windowHandle() && m_Owner->windowHandle())
            windowHandle()->setTransientParent(m_Owner->windowHandle());
        const QRect r = m_Owner->frameGeometry();
        // With the owner's centre at (500, 400) and a dialog of 300 by 200, the corner goes to
        // (350, 300).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    return true;
}

void CFetchProgressDlg::DestroyWindow()
{
    // The owner is enabled before the dialog hides, so that it can take the activation, which a
    // disabled window cannot. m_Owner is a QPointer and turns null if the owner was destroyed.
    if (m_OwnerDisabled && m_Owner)
        m_Owner->setEnabled(true);
    // Cleared so that a second call, such as the destructor's, leaves the owner's state alone.
    m_OwnerDisabled = 0;
    hide();
}

void CFetchProgressDlg::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void CFetchProgressDlg::SetTitle(const QString& title)
{
    m_TitleLine->setText(title);
}

void CFetchProgressDlg::SetMessage(const QString& text)
{
    m_Message->text = text;
    m_Message->update();
}

void CFetchProgressDlg::SetRange(int low, int high)
{
    m_RangeLow = low;
    m_RangeHigh = high;
    m_Progress->setRange(low, high);
}

void CFetchProgressDlg::SetPos(int pos)
{
    m_Progress->setValue(pos);
}

void CFetchProgressDlg::AddItem(const QString& text, uint32_t colour, bool replace)
{
    TraitsItemList* list = m_Cloud->List();
    if (replace)
        list->RemoveAll();
    list->AddItem(text, colour, 0, 0, 0);
    m_Cloud->m_crAccent = colour;
    m_Cloud->update();
}

void CFetchProgressDlg::ShowCount(int done, int total)
{
    AddItem(QStringLiteral("%1/%2").arg(done).arg(total), kCountColour, true);
}

void CFetchProgressDlg::SetCloudText(const QString& text, uint32_t colour)
{
    AddItem(text, colour, true);
}

void CFetchProgressDlg::AddCloudText(const QString& text, uint32_t colour)
{
    AddItem(text, colour, false);
}

void CFetchProgressDlg::AddCloudNumber(int number, uint32_t colour)
{
    AddItem(QString::number(number), colour, false);
}

bool CFetchProgressDlg::AskToStart(const QString& prompt)
{
    SetCloudText(prompt, kAskColour);
    m_Stop->hide();
    m_Start->show();
    m_CancelButton->show();
    // Forgets the answer to an earlier question, which would end the loop at once.
    m_Answer = 0;
    // The job may remove what it works on: the keyboard's answer (Space,
    // Enter, Escape, the close box) is Cancel, and Start takes a click or Tab.
    m_CancelButton->setDefault(true);
    m_CancelButton->setFocus();
    m_Asking = true;
    bool blinkOn = false;
    for (int i = 1; m_Answer == 0; ++i) {
        Pump();
        // Closing the job's window wins even over a Start click handled in the same pump.
        if (Abandoned())
            m_Answer = 2;
        if (m_Answer != 0)
            break;
        // Wait 100 ms with the events flowing; a click ends the wait early.
        QEventLoop wait;
        // Escape and the close box do not quit this loop; their answer is noticed when the 100 ms
        // are over.
        QTimer::singleShot(100, &wait, &QEventLoop::quit);
        QMetaObject::Connection a = connect(m_Start, &QPushButton::clicked, &wait, &QEventLoop::quit);
        QMetaObject::Connection b = connect(m_CancelButton, &QPushButton::clicked, &wait, &QEventLoop::quit);
        wait.exec();
        disconnect(a);
        disconnect(b);
        // Six rounds of about 100 ms: the prompt takes the blink colour at round 6 and its first
        // colour again at round 12, a change about every 0.6 seconds.
        if (i % 6 == 0) {
            blinkOn = !blinkOn;
            SetCloudText(prompt, blinkOn ? kBlinkColour : kAskColour);
        }
    }
    m_Asking = false;
    // Enter must press nothing once the job runs.
    m_CancelButton->setDefault(false);
    m_Stop->show();
    m_Start->hide();
    m_CancelButton->hide();
    // A click on Cancel leaves the cancelled flag as it was, so the job must go by the return
    // value.
    if (m_Answer == 2)
        return false;
    // Started by the writer: the job starts unstopped.
    ClearCancelled();
    // ClearCancelled keeps the flag raised after Abandon. This catches a window that began closing
    // in the same wait as the Start click, when the loop ended without its own check.
    return !Cancelled();
}

void CFetchProgressDlg::Pump()
{
    PumpDialogMessages(this);
}

void CFetchProgressDlg::EnableStop(bool enabled)
{
    FetchProgress::EnableStop(enabled);
    m_Stop->setEnabled(enabled);
}

void CFetchProgressDlg::OnCancel()
{
    m_Cancelled = 1;
    // While the job waits to be started, Escape and the close box answer Cancel.
    if (Asking())
        m_Answer = 2;
}

bool CFetchProgressDlg::Asking() const
{
    // False once an answer is in, so an Escape that follows a Start click does not turn it into
    // Cancel; AskToStart then clears the flag that Escape raised.
    return m_Asking && m_Answer == 0;
}

void CFetchProgressDlg::closeEvent(QCloseEvent* e)
{
    OnCancel();
    // Ignoring the event keeps the window open until the job has seen the flag and ended.
    e->ignore();
}
