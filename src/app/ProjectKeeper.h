#pragma once
// Keeps the project file as safe as a document. After every change of the
// project (the tree, titles, colour tags, tag lists, the Word Board, the
// project's settings) the file is written again through a temporary file and
// a rename, so that a crash at any moment after a change loses none of it.
//
// A change is noticed three ways: the frame's project operations ask for a
// write when they are done, every click, key and drop of the user asks for one
// once it has been handled, and a check every few seconds catches anything
// else. Each write first compares the project with its file and writes only a
// difference, so asking costs little. A write that fails is said once (then in
// the status bar, until a write works again) and the project stays unsaved.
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
    // kInputSpacingMs).
    void Schedule();
    // The reason of the last failed write ("" when the last write worked).
    QString LastError() const { return m_lastError; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrame* m_frame;
    QTimer* m_soon = nullptr;
    QTimer* m_check = nullptr;
    QElapsedTimer m_sinceWrite;
    QString m_lastError;
};
