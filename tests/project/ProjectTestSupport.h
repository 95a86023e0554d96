#pragma once
// A temporary home for project tests: settings file and user data folders
// point into a temporary folder for the life of the fixture.
#include <gtest/gtest.h>

#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tw::Settings::setFile(home.file("settings.ini"));
        CUserDiffData::SetDocumentsRootForTesting(home.file("docs"));
        CUserDiffData::SetProgramFolderForTesting(home.file("program"));
    }
    void TearDown() override
    {
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    twtest::TempDir home;   // settings and data folders
    twtest::TempDir work;   // projects
};
