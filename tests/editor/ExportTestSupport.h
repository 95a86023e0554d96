#pragma once
// A project on disk for the export tests: folders and documents added in
// project order, each document's text written into its folder.
#include <string>

#include <QDir>

#include "project/ProjectModel.h"
#include "support/TestSupport.h"

namespace edtest {

class ExportProject {
public:
    ExportProject()
    {
        project.m_Location = dir.path();
        project.m_FileName = QStringLiteral("Book.korrin");
        project.m_Folder = dir.file(QStringLiteral("Book"));
        project.m_FilePath = project.m_Folder + QStringLiteral("/Book.korrin");
        QDir().mkpath(project.m_Folder);
        project.m_Export.author = QStringLiteral("Ann Lee");
        project.m_Export.title = QStringLiteral("Harbour");
    }

    // A folder of kind 2 (manuscript texts), 7 (notes) or 14 (texts); its id.
    int folder(const QString& title, int kind, const QString& folderName)
    {
        m_folderName = folderName;
        m_last = project.m_Items.AddFolder(title, 1, folderName, kind, 1);
        return m_last->id;
    }
    // A document of the last folder; text nullptr leaves its file missing.
    void document(const QString& title, const char* text, size_t length = std::string::npos)
    {
        static int counter = 0;
        const QString file = QStringLiteral("Doc%1.txt").arg(++counter);
        m_last = project.m_Items.AddDocument(m_last, title, 2, m_folderName, file, 2);
        if (text) {
            const std::string bytes = length == std::string::npos ? std::string(text) : std::string(text, length);
            dir.write(QStringLiteral("Book/") + m_folderName + u'/' + file, bytes);
        }
    }

    twtest::TempDir dir;
    ProjectModel project;

private:
    ProjectItem* m_last = nullptr;
    QString m_folderName;
};

} // namespace edtest
