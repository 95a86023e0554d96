// The floor of the start-up benchmark: a bare Qt Widgets window with what every
// desktop program shows at start (a menu bar, a tool bar, a status bar and a
// text edit), and nothing else. It reads no data. With TW_STARTUP_TIMINGS set
// it answers as the program does (see src/app/StartupTiming.h): once its first
// paint is flushed it prints "window-shown N" and "resident-kb N" and ends;
// with TW_STARTUP_TIMINGS=watch it prints "window-shown N" and goes on running.
#include <cstdio>
#include <ctime>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include "support/FreshProcess.h"

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool keepRunning) : m_keepRunning(keepRunning) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [keepRunning = m_keepRunning] {
                timespec ts {};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                const long long now = ts.tv_sec * 1000000000LL + ts.tv_nsec;
                if (keepRunning) {
                    std::printf("window-shown %lld\n", now);
                    std::fflush(stdout);
                    return;
                }
                std::printf("window-shown %lld\nresident-kb %ld\n", now, benchsupport::statusKb("VmRSS"));
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const bool m_keepRunning;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    QStyle* style = window.style();
    const struct {
        const char* menu;
        std::initializer_list<const char*> items;
    } menus[] = {
        {"&File", {"&New", "&Open...", "&Save", "Save &As...", "&Print...", "E&xit"}},
        {"&Edit", {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "&Find..."}},
        {"&View", {"&Toolbar", "&Status Bar", "&Full Screen"}},
        {"&Help", {"&About"}},
    };
    for (const auto& m : menus) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(m.menu));
        for (const char* item : m.items)
            menu->addAction(QString::fromUtf8(item));
    }
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    for (QStyle::StandardPixmap icon : {QStyle::SP_FileIcon, QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton,
                                        QStyle::SP_ArrowBack, QStyle::SP_ArrowForward, QStyle::SP_FileDialogContentsView})
        bar->addAction(style->standardIcon(icon), QString());
    window.setCentralWidget(new QTextEdit);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1280, 860);
    FirstPaint watch(qEnvironmentVariable("TW_STARTUP_TIMINGS") == QLatin1String("watch"));
    if (qEnvironmentVariableIsSet("TW_STARTUP_TIMINGS"))
        window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
