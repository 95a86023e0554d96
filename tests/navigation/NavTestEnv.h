#pragma once
// A private world for one navigation test: settings, the user's Documents
// folder and the program folder live in a temporary folder, and a project
// made there on request.
#include <QCoreApplication>

#include "controls/WaitUntil.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"
#include "support/TestSupport.h"

class NavTestEnv {
public:
    NavTestEnv()
    {
        tw::Settings::setFile(dir.file("Writer.ini"));
        CUserDiffData::SetDocumentsRootForTesting(dir.file("Documents"));
        CUserDiffData::SetProgramFolderForTesting(dir.file("Program"));
    }
    ~NavTestEnv()
    {
        CUserDiffData::SetDocumentsRootForTesting({});
        CUserDiffData::SetProgramFolderForTesting({});
        tw::Settings::setFile(dir.file("unused.ini"));
    }
    QString Projects() const { return dir.file("Documents/Tamblewick/Projects"); }
    twtest::TempDir dir;
};

using controls_test::waitUntil;

// Lets posted notifications arrive.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
