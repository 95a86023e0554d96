#pragma once
// Shared test helpers: a temporary folder per test, a QApplication for widget
// tests, and message boxes answered without blocking.
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "platform/UiHooks.h"

namespace twtest {

// A fresh temporary folder that is removed at the end of its scope.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes into a file below the folder (creating subfolders) and returns its path.
    QString write(const QString& relative, const std::string& bytes) const;

private:
    QTemporaryDir m_dir;
};

std::string readFile(const QString& path);

// Makes sure a QApplication exists (offscreen in tests).
void ensureApp();

// Installs hooks under which a message box, file dialog or colour dialog that
// no test answers fails the running test at once instead of blocking the run.
// The runner calls it before the tests start.
void guardDialogs();

// Answers message boxes with the given results in turn (then IDOK/IDCANCEL by type)
// and records every request; restores the previous hooks on destruction.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(std::vector<int> answers = {});
    ~MessageBoxRecorder();
    const std::vector<tw::ui::MessageBoxRequest>& requests() const { return m_requests; }
    QString lastText() const { return m_requests.empty() ? QString() : m_requests.back().text; }

private:
    tw::ui::Hooks m_old;
    std::vector<int> m_answers;
    size_t m_next = 0;
    std::vector<tw::ui::MessageBoxRequest> m_requests;
};

// The source tree (for fixtures) and the built program's folder.
QString sourceDir();
QString programDir();

} // namespace twtest
