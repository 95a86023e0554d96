#pragma once
// Keeps the project file as safe as a document. After every change of the
// project (the tree, titles, colour tags, tag lists, the Word Board, the
// project's settings) the file is written again through a temporary file and
// a rename, so that a crash at any moment after a change loses none of it.
//
// A change is noticed three ways: the frame's project operations ask for a
// write when they are done (written at once), every click, key and drop of
// the user asks for one once it has been handled, and a check every few
// seconds catches anything else. Each write first compares the project with
// its file and writes only a difference, so asking costs little: the
// comparison names each picture rather than encoding it. The writes asked for
// by input and by the check go to the disk on a worker (the body is built on
// the window thread, its pictures as snapshots that the worker encodes, those
// read from the file and not changed being stored with their own bytes), so
// that the click that opened a document does not wait for the disk; one that
// is asked for while another is on its way follows it. Every close path and project switch writes the project itself
// first (CMainFrame::SaveProjectFile), and the model takes a write on its way
// before any other. A write that fails is said once (then in the status bar,
// until a write works again) and the project stays unsaved.
// Window thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class CMainFrame;
class QTimer;

class CProjectKeeper : public QObject {
    Q_OBJECT
public:
    // The safety check's interval, and the least time between two writes
    // asked for by the user's input (typing asks at every key).
    static constexpr int kCheckMs = 2000;
    static constexpr int kInputSpacingMs = 250;

    explicit CProjectKeeper(CMainFrame* frame);
    ~CProjectKeeper() override;

    // Writes the project now when it differs from its file. False when the
    // write failed (said); the project stays unsaved and is tried again.
    bool WriteNow();
    // Asks for a write once the running command is done (at most one every
    // kInputSpacingMs), written on a worker.
    void Schedule();
    // The reason of the last failed write ("" when the last write worked).
    QString LastError() const { return m_lastError; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The write of the timers: started on a worker, taken back in WriteEnded.
    void WriteInBackground();
    void WriteEnded();
    // Whether the keeper may write the frame's project (a test's stand-in
    // project, or none, is never written here).
    bool MayWrite() const;
    void Written();
    void Failed(const QString& error);

    CMainFrame* m_frame;
    QTimer* m_soon = nullptr;
    QTimer* m_check = nullptr;
    QElapsedTimer m_sinceWrite;
    QString m_lastError;
    bool m_again = false;   // a write was asked for while one was on its way
};
