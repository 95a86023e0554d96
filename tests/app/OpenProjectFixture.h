#pragma once
// A main window with every kind's views wired and a new project open in it:
// the setting of the tests that work on a project's documents as the writer
// does.
#include <memory>

#include <gtest/gtest.h>

#include <QString>

#include "app/AiWiring.h"
#include "app/DocumentsWiring.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "app/SheetsWiring.h"
#include "project/ProjectModel.h"
#include "ShellTestEnv.h"

class OpenProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gate = std::make_shared<FakeLexicon::Shared>();
        shell::setLexiconFactory([g = gate] { return std::make_unique<FakeLexicon>(g); });
        saved = shell::services();
        savedPanels = shell::panelFactories();
        shell::installAiWiring();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        // Every kind opens in its own view.
        InstallEditorWiring(frame.get());
        InstallSheetsWiring(frame.get());
        InstallDocumentsWiring(frame.get());
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        {
            ProjectModel made;
            ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
            path = made.m_FilePath;
        }
        frame->OpenProject(path);
        ASSERT_EQ(frame->m_Project.filePath, path);
        ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening() && !frame->IsWorkerBusy(); }));
    }
    void TearDown() override
    {
        gate->Open();
        frame.reset();
        shell::services() = saved;
        shell::panelFactories() = savedPanels;
    }
    ProjectModel& Model() { return frame->Model(); }

    ShellTestEnv env;
    std::shared_ptr<FakeLexicon::Shared> gate;
    shell::Services saved;
    shell::PanelFactories savedPanels;
    std::unique_ptr<CMainFrame> frame;
    QString path;   // the project file
};
