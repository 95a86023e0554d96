#pragma once
// What the screenshot drivers share.
#include <cstdio>
#include <initializer_list>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"

namespace screens {

// Copies a folder with everything below it (the shipped data a driver's
// program folder gets).
inline void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (e.isDir())
            copyTree(e.filePath(), to + u'/' + e.fileName());
        else
            QFile::copy(e.filePath(), to + u'/' + e.fileName());
    }
}

// Saves what the screen shows of a window, its frame included, as a PNG file;
// a failure is said on stderr.
inline bool saveWindowShot(QWidget* w, const QString& path)
{
    const QRect r = w->frameGeometry();
    if (w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
    return false;
}

// Takes a driver's arguments, every one required and in order, into the
// strings given; otherwise prints the usage line and returns false.
inline bool takeArguments(int argc, char** argv, const char* usage, std::initializer_list<QString*> into)
{
    if (argc != static_cast<int>(into.size()) + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    int i = 1;
    for (QString* value : into)
        *value = QString::fromLocal8Bit(argv[i++]);
    return true;
}

// A private world for a driver: its own settings (first use done) and its
// own Documents folder, all gone when the driver ends.
class World {
public:
    World()
    {
        tw::Settings::setFile(m_Dir.filePath("Writer.ini"));
        tw::Settings::setInt("Settings", "Migrated", 1);
        CUserDiffData::SetDocumentsRootForTesting(m_Dir.filePath("Documents"));
    }
    QString filePath(const QString& name) const { return m_Dir.filePath(name); }
    QString projectsFolder() const { return filePath("Documents/Tamblewick/Projects"); }

    // The program reads its shipped data from a folder of the world holding
    // copies of these shipped folders (none: an empty program folder).
    QString useProgramFolder(const QString& shipped = {}, std::initializer_list<const char*> folders = {})
    {
        const QString program = filePath("Program");
        for (const char* folder : folders)
            copyTree(shipped + u'/' + QLatin1String(folder), program + u'/' + QLatin1String(folder));
        CUserDiffData::SetProgramFolderForTesting(program);
        return program;
    }

private:
    QTemporaryDir m_Dir;
};

// The main window as a writer first meets it, fitted to the screen, with a
// new project "Harbour Lights" in the world and its first document open.
inline void openNewProject(CMainFrame& frame, const World& world)
{
    frame.OnCreate();
    InstallEditorWiring(&frame);
    frame.FitToScreen();
    frame.LoadState();
    ProjectModel created;
    created.CreateProject(world.projectsFolder(), "Harbour Lights.korrin");
    frame.TakeOverProject(created);
    frame.OpenDocumentWindow(frame.Model().m_FirstDocumentPath, 2);
}

// Waits (up to half a minute) until the frame's language worker is idle;
// false when it is still busy.
inline bool waitIdle(CMainFrame& f)
{
    for (int i = 0; i < 3000 && f.IsWorkerBusy(); ++i)
        QTest::qWait(10);
    return !f.IsWorkerBusy();
}

} // namespace screens
