#pragma once
// The files a command writes beside the one the writer chooses in its save
// dialog (a text's side file of the same name). While a SaveCompanions lives,
// getSaveFileName's by-name question about files the writer's work lives in
// (HeldFiles.h) covers them together with the chosen file, so that the writer
// is asked once about everything the command replaces. Window thread only.
#include <functional>

#include <QString>
#include <QStringList>

namespace tw::ui {

class SaveCompanions {
public:
    // companions: the files written with the chosen one, given its path.
    explicit SaveCompanions(std::function<QStringList(const QString& chosen)> companions);
    ~SaveCompanions();
    SaveCompanions(const SaveCompanions&) = delete;
    SaveCompanions& operator=(const SaveCompanions&) = delete;

    // The companions of chosen under the innermost living SaveCompanions; none without one.
    static QStringList of(const QString& chosen);

private:
    std::function<QStringList(const QString&)> m_companions;
    SaveCompanions* m_outer;
};

} // namespace tw::ui
