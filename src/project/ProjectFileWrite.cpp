#include "project/ProjectFileWrite.h"

#include "platform/Archive.h"
#include "platform/FileIO.h"

ProjectFileWrite::ProjectFileWrite(QString path, std::unique_ptr<tw::ArchiveWriter> body, std::function<void()> ended)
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
        // Piece by piece: the pictures kept as they were read go from where
        // they lie, and only one picture encoded here is held at a time.
        written = tw::saveFileAtomicInBlocks(
            m_path, [this](const tw::SaveBlockWriter& write) { return m_body->writeInPieces(write); }, &error);
    } catch (const tw::ArchiveError& e) {
        error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory");
    }
    // The body (and the snapshots of its pictures) is not needed any more.
    m_body.reset();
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
