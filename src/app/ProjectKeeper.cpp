#include "app/ProjectKeeper.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QStatusBar>
#include <QTimer>

#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

CProjectKeeper::CProjectKeeper(CMainFrame* frame) : QObject(frame), m_frame(frame)
{
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    connect(m_soon, &QTimer::timeout, this, [this] { WriteNow(); });
    m_check = new QTimer(this);
    m_check->setInterval(kCheckMs);
    connect(m_check, &QTimer::timeout, this, [this] { WriteNow(); });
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

bool CProjectKeeper::WriteNow()
{
    // A test's stand-in project, or no project.
    if (shell::services().saveProject || m_frame->m_Project.filePath.isEmpty())
        return true;
    m_sinceWrite.restart();
    m_soon->stop();
    ProjectModel& model = m_frame->Model();
    if (model.m_FilePath != m_frame->m_Project.filePath)
        return true;
    m_frame->SyncToModel();
    QString error;
    if (model.WriteIfChanged(&error)) {
        if (!m_lastError.isEmpty()) {
            m_lastError.clear();
            if (QStatusBar* bar = m_frame->statusBar())
                bar->showMessage(QStringLiteral("The project file is saved again."), 10000);
        }
        return true;
    }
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
    return false;
}
