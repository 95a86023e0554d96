#pragma once
// The base of every background worker, and a lock that keeps the window
// responsive while it waits.
//
// Stopping is cooperative: Stop() raises a flag that Run() reads at points of
// its choosing, and the owner waits for Run() to return. A thread is never
// killed: a killed worker would leave half-built data behind and locks held.
// Waiting in Stop() on the user-interface thread keeps dispatching its events,
// so the window never freezes; handlers that run during such a wait must not
// assume the worker has stopped.
//
// No event loop runs inside a destructor: the destructor and StopAndJoin()
// wait without handling events. A window that owns a worker which may take
// long to notice its stop flag hands it off (HandOff) instead of waiting for
// it, and lets its results reach the window through a guard that outlives the
// window (a QPointer, a shared state).
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class CThread {
public:
    // Time-out value that waits as long as it takes.
    static constexpr unsigned kWaitForever = ~0u;
    // The bounded wait of Stop() and Start().
    static constexpr unsigned kStopTimeoutMs = 3000;

    CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    // Raises the stop flag and waits, for as long as it takes and handling no
    // events, until Run() has returned. A derived class whose Run() uses its
    // own members must stop the worker in its own destructor (StopAndJoin()),
    // because those members are gone by the time this destructor runs.
    virtual ~CThread();

    // Starts Run() on a new thread. A worker that is still running is stopped
    // first (Stop()); when it has not ended within the bounded wait, nothing is
    // started and the result is false. At most one thread runs per object.
    virtual bool Start();
    // Raises the stop flag and waits up to timeoutMs for Run() to return.
    // True when the worker has ended (or none ran); false when it still runs.
    // On the user-interface thread its events are handled meanwhile: never
    // call it from a destructor.
    virtual bool Stop(unsigned timeoutMs = kStopTimeoutMs);
    // Raises the stop flag and waits, handling no events, until Run() has
    // returned; then the thread is joined. For destructors, and for workers
    // that notice the flag within a moment.
    void StopAndJoin();

    // Lets go of a worker for good without waiting for it: it is destroyed on
    // its own thread as soon as Run() has returned (at once, here, when it is
    // not running). The stop flag is left as it is: a worker whose result is
    // no longer wanted is asked to stop first. What Run() still delivers must
    // reach its receiver through a guard that outlives the receiver.
    static void HandOff(std::unique_ptr<CThread> worker);

    // The busy test: true from Start() until Run() has returned.
    bool IsRunning() const { return m_state->running.load(); }
    // True once a stop was asked for; Run() polls it.
    bool StopRequested() const { return m_bStop.load(); }

protected:
    // The thread body. m_bStop is false when it begins.
    virtual void Run() = 0;

    std::atomic<bool> m_bStop { false };

private:
    friend bool WaitForThreadExit(const CThread& thread, unsigned timeoutMs);
    void joinIfEnded();

    // Shared with the worker, which marks the end of Run() and clears the
    // running flag after it: the object itself may be gone by then (Run()
    // destroyed it, or it was handed off).
    struct State {
        std::atomic<bool> running { false };
        std::mutex mutex;
        bool runReturned = false;   // Run() has returned in the current thread
        bool handedOff = false;     // the object is the worker's to destroy
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

// Waits, handling no events, until every worker handed off has ended and the
// thread of every worker destroyed on its own thread is gone (its own clean-up
// included), or up to timeoutMs. True when none runs any more. For the end of
// the program, after its windows are gone.
bool WaitForHandedOffWorkers(unsigned timeoutMs);

// The end of the program, after its windows are gone: waits as
// WaitForHandedOffWorkers does. When a worker still runs after that, the
// process ends here with the given code, its output flushed, before the
// program's and the libraries' data that the worker may still write into are
// torn down. Returns the code otherwise, for main() to return.
int EndOnceHandedOffWorkersAreDone(int code, unsigned timeoutMs);

// Waits up to timeoutMs for the worker to end, dispatching the events of the
// user-interface thread meanwhile when called on it. Returns false as soon as
// the worker is not running (also at once for an idle one), true when it still
// runs after the time-out. A time-out of 0 returns true at once.
bool WaitForThreadExit(const CThread& thread, unsigned timeoutMs);

// A recursive mutex whose acquisition keeps the user-interface thread's events
// flowing. Made with a mutex by default; a lock without one refuses.
class CLock {
public:
    CLock();
    explicit CLock(std::nullptr_t);
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    virtual ~CLock();

    // Waits without limit for the mutex (dispatching events meanwhile on the
    // user-interface thread). False at once when the lock has no mutex.
    // The thread that holds it may lock it again; each Lock() needs an Unlock().
    bool Lock();
    void Unlock();

private:
    std::unique_ptr<std::recursive_mutex> m_hMutex;
};
