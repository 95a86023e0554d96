#pragma once
// The window's side of a long job (core/Job.h): the window thread keeps
// handling its events (paints, timers, posted results) while the worker runs,
// with the wait cursor; the user's clicks and keys go nowhere but to the
// progress window, so the job's window cannot change or close under it. When
// the job is still running after a moment, the "Progress" window shows what
// it does, how far it is and a "Stop" button.
#include <functional>

#include <QDialog>
#include <QString>

class CJob;
class QLabel;
class QProgressBar;
class QPushButton;

class CJobProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CJobProgressDlg(QWidget* owner);

    void SetMessage(const QString& text);
    // The bar: done of total, or running back and forth when total is 0.
    void SetProgress(int64_t done, int64_t total);
    // "Stop", Escape and the close box: the job is asked to stop; the window
    // says so and stays until the worker has ended.
    void OnStop();
    bool StopPressed() const { return m_stopPressed; }

    QLabel* m_Message;
    QProgressBar* m_Progress;
    QPushButton* m_Stop;

protected:
    void reject() override { OnStop(); }

private:
    bool m_stopPressed = false;
};

// Runs the job's work on its worker and returns when the worker has ended:
// true when the work ran to its end, false when "Stop" was pressed (the work
// decides what a stopped job leaves; callers drop its result). The window
// shows after kShowAfterMs. A job whose worker cannot be started runs on the
// window thread instead.
constexpr int kShowAfterMs = 400;
bool RunJob(QWidget* owner, CJob& job, const QString& message);

// Tests: called on the window thread at every look at the job (the first one
// right after it started), with the progress window shown or not yet, so that
// a test can press Stop.
// Returns the previous hook.
using JobProgressHook = std::function<void(CJobProgressDlg&)>;
JobProgressHook SetJobProgressHook(JobProgressHook hook);
