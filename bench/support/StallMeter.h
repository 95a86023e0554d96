#pragma once
// The window thread's longest stall while something runs: a timer on the
// window thread beats every millisecond, and the longest gap between two beats
// (or from the last beat to the end) is the stall a user would feel.
#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace benchsupport {

class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&m_beat, &QTimer::timeout, [this] { Note(); });
        m_beat.start(1);
        QCoreApplication::processEvents();
        m_sinceLast.start();
    }
    // The longest stall so far, in ms, counting the one that ends now.
    double LongestMs()
    {
        QCoreApplication::processEvents();
        Note();
        return m_longest;
    }

private:
    void Note()
    {
        m_longest = std::max(m_longest, double(m_sinceLast.nsecsElapsed()) / 1e6);
        m_sinceLast.restart();
    }

    QTimer m_beat;
    QElapsedTimer m_sinceLast;
    double m_longest = 0;
};

} // namespace benchsupport
