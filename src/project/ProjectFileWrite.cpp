#include "project/ProjectFileWrite.h"

#include "platform/FileIO.h"

ProjectFileWrite::ProjectFileWrite(QString path, std::string body, std::function<void()> ended)
    : m_path(std::move(path)), m_body(std::move(body)), m_ended(std::move(ended))
{
}

ProjectFileWrite::~ProjectFileWrite()
{
    StopAndJoin();   // Run() uses the members
}

bool ProjectFileWrite::Wait(QString* error)
{
    if (!m_done.load()) {
        if (IsRunning()) {
            std::unique_lock lock(m_mutex);
            m_doneSignal.wait(lock, [this] { return m_done.load(); });
        } else {
            StopAndJoin();   // never started, or ended: nothing to wait for
        }
    }
    if (!m_written && error)
        *error = m_error;
    return m_written;
}

void ProjectFileWrite::Run()
{
    QString error;
    bool written = false;
    try {
        written = tw::saveFileAtomic(m_path, m_body, &error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory");
    }
    {
        std::lock_guard lock(m_mutex);
        m_written = written;
        m_error = error;
        m_done = true;
    }
    m_doneSignal.notify_all();
    // Nothing of the result is touched from here on: the owner may take it.
    if (m_ended)
        m_ended();
}
