#pragma once
// A private world for one shell test: settings, the secret key, the user's
// Documents folder and the program folder all live in a temporary folder.
#include <functional>
#include <mutex>
#include <condition_variable>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/LanguageAccess.h"
#include "core/UserDiffData.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "project/RecoveryStore.h"
#include "support/TestSupport.h"

// Runs the event loop until pred holds. No time limit unless one is given
// (for a check that something does not happen meanwhile): a busy machine only
// makes it slower, and a condition that never comes ends in the test
// runner's own time-out.
inline bool waitUntil(const std::function<bool()>& pred, int ms = -1)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (ms >= 0 && t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

class ShellTestEnv {
public:
    ShellTestEnv()
    {
        tw::Settings::setFile(dir.file("Writer.ini"));
        tw::setSecretKeyFile(dir.file("key.bin"));
        CUserDiffData::SetDocumentsRootForTesting(dir.file("Documents"));
        CUserDiffData::SetProgramFolderForTesting(dir.file("Program"));
        tw::recovery::RecoveryStore::SetDefaultRootForTesting(dir.file("Recovery"));
    }
    ~ShellTestEnv()
    {
        shell::setLexiconFactory({});
        shell::setAssistantFactory({});
        CUserDiffData::SetDocumentsRootForTesting({});
        CUserDiffData::SetProgramFolderForTesting({});
        tw::recovery::RecoveryStore::SetDefaultRootForTesting({});
        tw::setSecretKeyFile({});
        tw::Settings::setFile(dir.file("unused.ini"));
    }
    QString Documents() const { return dir.file("Documents"); }
    twtest::TempDir dir;
};

// A lexicon that knows a few words and can hold the worker inside a look-up
// until the test opens the gate.
class FakeLexicon : public LexiconAccess {
public:
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool gateClosed = false;
        int inside = 0;
        int loads = 0;
        std::vector<std::string> described;
        void Close() { std::lock_guard g(m); gateClosed = true; }
        void Open() { { std::lock_guard g(m); gateClosed = false; } cv.notify_all(); }
        bool WaitInside(int n)
        {
            std::unique_lock l(m);
            cv.wait(l, [&] { return inside >= n; });
            return true;
        }
    };
    explicit FakeLexicon(std::shared_ptr<Shared> s) : m_s(std::move(s)) {}
    bool Load(const QString&) override
    {
        std::unique_lock l(m_s->m);
        m_s->cv.wait(l, [&] { return !m_s->gateClosed; });
        ++m_s->loads;
        return true;
    }
    QString Version() const override { return QStringLiteral("2.5"); }
    std::string DescribeWordTags(const std::string& word, int& firstTag) const override
    {
        std::unique_lock l(m_s->m);
        m_s->described.push_back(word);
        ++m_s->inside;
        m_s->cv.notify_all();
        m_s->cv.wait(l, [&] { return !m_s->gateClosed; });
        firstTag = word == "running" || word == "run" ? 39 : (word == "cat" ? 21 : 0);
        return firstTag ? "Verb, gerund" : "";
    }
    std::string GetBaseForm(const std::string& word) const override
    {
        return word == "running" || word == "Running" ? "run" : "";
    }
    int GetFirstTopTag(const std::string& word) const override { return word == "cat" ? 21 : 0; }
    std::string GetSpellingSuggestions(const std::string& word, int) const override
    {
        return word == "teh" ? "the, tea" : "";
    }
    bool ContainsWord(const std::string& word) const override { return word == "cat" || word == "the"; }

private:
    std::shared_ptr<Shared> m_s;
};
