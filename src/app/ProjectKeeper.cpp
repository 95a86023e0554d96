#include "app/ProjectKeeper.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QStatusBar>
#include <QTimer>

#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "platform/PostEvent.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

CProjectKeeper::CProjectKeeper(CMainFrame* frame) : QObject(frame), m_frame(frame)
{
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    connect(m_soon, &QTimer::timeout, this, [this] { WriteInBackground(); });
    m_check = new QTimer(this);
    m_check->setInterval(kCheckMs);
    connect(m_check, &QTimer::timeout, this, [this] { WriteInBackground(); });
    m_check->start();
    m_sinceWrite.start();
    if (qApp)
        qApp->installEventFilter(this);
}

CProjectKeeper::~CProjectKeeper()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void CProjectKeeper::Schedule()
{
    if (m_soon->isActive())
        return;
    const qint64 waited = m_sinceWrite.elapsed();
    m_soon->start(int(std::max<qint64>(0, kInputSpacingMs - waited)));
}

bool CProjectKeeper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Drop:
        // Seen before the widget handles it: the write runs after the handler.
        Schedule();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool CProjectKeeper::MayWrite() const
{
    // A test's stand-in project, or no project.
    return !shell::services().saveProject && !m_frame->m_Project.filePath.isEmpty() &&
           m_frame->Model().m_FilePath == m_frame->m_Project.filePath;
}

bool CProjectKeeper::WriteNow()
{
    m_sinceWrite.restart();
    m_soon->stop();
    if (!MayWrite())
        return true;
    m_frame->SyncToModel();
    QString error;
    if (m_frame->Model().WriteIfChanged(&error)) {
        Written();
        return true;
    }
    Failed(error);
    return false;
}

void CProjectKeeper::WriteInBackground()
{
    m_sinceWrite.restart();
    m_soon->stop();
    if (!MayWrite())
        return;
    m_frame->SyncToModel();
    QString error;
    // The model ends its write before it goes, and it goes before its frame's
    // keeper: the call posted here never outlives its receiver.
    const auto ended = [this] { tw::postCall(this, [this] { WriteEnded(); }); };
    switch (m_frame->Model().StartWriteIfChanged(ended, &error)) {
    case ProjectModel::WriteStart::Current:
        Written();
        break;
    case ProjectModel::WriteStart::Started:
        break;
    case ProjectModel::WriteStart::Busy:
        m_again = true;
        break;
    case ProjectModel::WriteStart::Failed:
        Failed(error);
        break;
    }
}

void CProjectKeeper::WriteEnded()
{
    QString error;
    switch (m_frame->Model().FinishWrite(&error)) {
    case ProjectModel::WriteEnd::None:   // taken by a write of its own (a save, a switch)
        break;
    case ProjectModel::WriteEnd::Written:
        Written();
        break;
    case ProjectModel::WriteEnd::Failed:
        Failed(error);
        break;
    }
    if (m_again) {
        m_again = false;
        Schedule();
    }
}

void CProjectKeeper::Written()
{
    if (m_lastError.isEmpty())
        return;
    m_lastError.clear();
    if (QStatusBar* bar = m_frame->statusBar())
        bar->showMessage(QStringLiteral("The project file is saved again."), 10000);
}

void CProjectKeeper::Failed(const QString& error)
{
    const ProjectModel& model = m_frame->Model();
    const bool firstFailure = m_lastError.isEmpty();
    m_lastError = error.isEmpty() ? QStringLiteral("unknown error") : error;
    const QString text = QStringLiteral("The project file could not be saved: %1\r\n%2").arg(model.m_FilePath, m_lastError);
    if (firstFailure) {
        // Said beside the work: the write runs after a key or a click, and
        // the next keys belong to the text being typed.
        tw::ui::notice(m_frame, text + QStringLiteral("\r\n\r\nYour changes to the project are kept while the "
                                                       "program runs and saved as soon as the file can be written."));
    } else if (QStatusBar* bar = m_frame->statusBar()) {
        bar->showMessage(text, 15000);
    }
}
