#include "controls/JobProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Job.h"
#include "platform/WaitCursor.h"

namespace {

JobProgressHook& hook()
{
    static JobProgressHook h;
    return h;
}

// Keeps the user's input away from every window but the progress window
// while a job runs; paints, timers and posted events go on.
class InputGate : public QObject {
public:
    explicit InputGate(QWidget* open) : m_open(open) { qApp->installEventFilter(this); }
    ~InputGate() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        // Windows of the window system pass the input on to their widgets,
        // which are judged here.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (m_open && (widget == m_open || m_open->isAncestorOf(widget)))
            return false;
        if (event->type() == QEvent::Close && !widget->isWindow())
            return false;
        event->ignore();
        return true;
    }

private:
    QWidget* m_open;
};

} // namespace

CJobProgressDlg::CJobProgressDlg(QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr), m_Message(new QLabel(this)), m_Progress(new QProgressBar(this)),
      m_Stop(new QPushButton(QStringLiteral("Stop"), this))
{
    setObjectName(QStringLiteral("JobProgressDlg"));
    setWindowTitle(QStringLiteral("Progress"));
    setWindowModality(Qt::WindowModal);
    m_Message->setObjectName(QStringLiteral("message"));
    m_Message->setMinimumWidth(320);
    m_Message->setWordWrap(true);
    m_Progress->setObjectName(QStringLiteral("progress"));
    m_Progress->setTextVisible(false);
    m_Stop->setObjectName(QStringLiteral("stop"));
    m_Stop->setAutoDefault(false);
    connect(m_Stop, &QPushButton::clicked, this, &CJobProgressDlg::OnStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Message);
    layout->addWidget(m_Progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_Stop);
    layout->addLayout(buttons);
    SetProgress(0, 0);
}

void CJobProgressDlg::SetMessage(const QString& text)
{
    m_Message->setText(text);
}

void CJobProgressDlg::SetProgress(int64_t done, int64_t total)
{
    if (total <= 0) {
        m_Progress->setRange(0, 0);
        return;
    }
    m_Progress->setRange(0, 1000);
    m_Progress->setValue(int(std::clamp<int64_t>(done * 1000 / total, 0, 1000)));
}

void CJobProgressDlg::OnStop()
{
    if (m_stopPressed)
        return;
    m_stopPressed = true;
    m_Stop->setEnabled(false);
    m_Message->setText(m_Message->text() + QStringLiteral("\nStopping..."));
}

JobProgressHook SetJobProgressHook(JobProgressHook h)
{
    std::swap(hook(), h);
    return h;
}

bool RunJob(QWidget* owner, CJob& job, const QString& message)
{
    tw::WaitCursor wait;
    if (!job.Start()) {
        job.RunHere();
        return !job.StopRequested();
    }
    CJobProgressDlg dialog(owner);
    dialog.SetMessage(message);
    InputGate gate(&dialog);
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer look;
    look.setInterval(10);
    auto check = [&] {
        if (hook())
            hook()(dialog);
        if (dialog.StopPressed())
            job.RequestStop();
        if (!job.IsRunning()) {
            loop.quit();
            return;
        }
        dialog.SetProgress(job.Done(), job.Total());
        if (!dialog.isVisible() && clock.elapsed() >= kShowAfterMs && qobject_cast<QApplication*>(qApp))
            dialog.show();
    };
    QObject::connect(&look, &QTimer::timeout, &loop, check);
    look.start();
    check();
    if (job.IsRunning())
        loop.exec();
    const bool stopped = dialog.StopPressed() || job.StopRequested();
    // The worker has ended (or is ending): join it.
    job.Stop(CThread::kWaitForever);
    dialog.hide();
    return !stopped;
}
