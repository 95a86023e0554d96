#pragma once
// One write of a project file on a worker: the body, built on the window
// thread with its pictures as parts made later (tw::ArchiveWriter::
// writeLater, writeShared), goes to the disk piece by piece (the pictures
// that changed encoded here, one at a time) through a temporary file, a sync
// and a rename (tw::saveFileAtomicInBlocks) while the window goes on; the
// whole body is never held at once. What came of it is read once
// the write has ended. Touches no model and no window.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QString>

#include "core/Thread.h"

namespace tw { class ArchiveWriter; }

class ProjectFileWrite : public CThread {
public:
    // ended runs on the worker once the write has ended, either way.
    ProjectFileWrite(QString path, std::unique_ptr<tw::ArchiveWriter> body, std::function<void()> ended);
    ~ProjectFileWrite() override;

    // Waits, handling no events, until the write has ended (one small file),
    // not for the worker's thread to end: a worker of low priority on a busy
    // machine may take long to get that far. True when the file holds the
    // body; else false with the reason in *error, the old file whole (a
    // picture that could not be encoded fails the write). May be called
    // again. Once it has returned the object may be handed off
    // (CThread::HandOff) to end on its own.
    bool Wait(QString* error);
    // Whether the write has ended and worked. Does not wait.
    bool Written() const { return m_done.load() && m_written; }
    // What was written, once Wait has returned.
    const QString& Path() const { return m_path; }

private:
    void Run() override;

    const QString m_path;
    std::unique_ptr<tw::ArchiveWriter> m_body;   // let go of once written
    std::function<void()> m_ended;
    bool m_written = false;
    QString m_error;
    std::mutex m_mutex;
    std::condition_variable m_doneSignal;
    std::atomic<bool> m_done {false};   // the write has ended: the fields above are set
};
