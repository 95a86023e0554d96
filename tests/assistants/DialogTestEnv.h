#pragma once
// A private world for the assistant dialog tests: settings, the user's
// Documents folder and the program folder in a temporary folder; file dialogs,
// the desktop opener and message boxes answered by the test.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "support/TestSupport.h"

namespace asttest {

class DialogEnv {
public:
    DialogEnv()
    {
        tw::Settings::setFile(dir.file(QStringLiteral("Writer.ini")));
        CUserDiffData::SetDocumentsRootForTesting(dir.file(QStringLiteral("Documents")));
        CUserDiffData::SetProgramFolderForTesting(dir.file(QStringLiteral("Program")));
        QDir().mkpath(factory());
        QDir().mkpath(user());
        // The shipped picture, when the build made it, as every assistant's banner.
        QFile::copy(twtest::programDir() + QStringLiteral("/Assistants/default.jpg"),
                    factory() + QStringLiteral("/default.jpg"));
    }
    ~DialogEnv()
    {
        CUserDiffData::SetDocumentsRootForTesting({});
        CUserDiffData::SetProgramFolderForTesting({});
        tw::Settings::setFile(dir.file(QStringLiteral("unused.ini")));
    }
    QString factory() const { return dir.file(QStringLiteral("Program/Assistants")); }
    QString user() const { return dir.file(QStringLiteral("Documents/Tamblewick/Assistants")); }
    twtest::TempDir dir;
};

// File dialogs answered in turn (then "cancelled"), and the desktop opener.
class FileAnswers {
public:
    explicit FileAnswers(QStringList answers) : m_answers(std::move(answers))
    {
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            requests.push_back(r);
            return m_next < m_answers.size() ? QStringList{m_answers[m_next++]} : QStringList{};
        };
        h.openExternal = [this](const QString& path) {
            opened.push_back(path);
            return openResult;
        };
        m_old = tw::ui::setHooks(h);
    }
    ~FileAnswers() { tw::ui::setHooks(m_old); }
    std::vector<tw::ui::FileDialogRequest> requests;
    QStringList opened;
    bool openResult = true;

private:
    tw::ui::Hooks m_old;
    QStringList m_answers;
    qsizetype m_next = 0;
};

inline bool waitFor(const std::function<bool()>& pred, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Saves a grab of a window under TW_SHOTS_DIR when that is set (for the screenshots).
inline void shoot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("TW_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
}

} // namespace asttest
