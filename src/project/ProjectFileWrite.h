#pragma once
// One write of a project file on a worker: the body, built on the window
// thread, goes to the disk through a temporary file, a sync and a rename
// (tw::saveFileAtomic) while the window goes on. What came of it is read once
// the write has ended. Touches no model and no window.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include <QString>

#include "core/Thread.h"

class ProjectFileWrite : public CThread {
public:
    // ended runs on the worker once the write has ended, either way.
    ProjectFileWrite(QString path, std::string body, std::function<void()> ended);
    ~ProjectFileWrite() override;

    // Waits, handling no events, until the write has ended (one small file),
    // not for the worker's thread to end: a worker of low priority on a busy
    // machine may take long to get that far. True when the file holds the
    // body; else false with the reason in *error, the old file whole. May be
    // called again. Once it has returned the object may be handed off
    // (CThread::HandOff) to end on its own.
    bool Wait(QString* error);
    // The body the file holds once the write has ended and worked; else
    // nullptr (still on its way, or failed). Does not wait.
    const std::string* WrittenBody() const { return m_done.load() && m_written ? &m_body : nullptr; }
    // What was written, once Wait has returned.
    const QString& Path() const { return m_path; }
    std::string TakeBody() { return std::move(m_body); }

private:
    void Run() override;

    const QString m_path;
    std::string m_body;
    std::function<void()> m_ended;
    bool m_written = false;
    QString m_error;
    std::mutex m_mutex;
    std::condition_variable m_doneSignal;
    std::atomic<bool> m_done {false};   // the write has ended: the fields above are set
};
