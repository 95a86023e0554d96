#pragma once
// The application object: start-up and shutdown, the document templates, the
// known-project and recent-project lists, and the application-level commands.
#include <memory>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include "app/KnownProjects.h"

class CMainFrame;
class ShellDocument;

// One document template: the kinds it opens and the classes it would build.
struct DocumentTemplate {
    int resourceId;
    const char* documentClass;
    const char* frameClass;
    const char* viewClass;
    std::initializer_list<int> kinds;
};
// The template for a document kind (nullptr for 4 folder, 5, 100 project and unknown kinds).
const DocumentTemplate* TemplateForKind(int kind);

class CRecoveryManager;

class CQuorvelWriterApp : public QObject {
    Q_OBJECT
public:
    CQuorvelWriterApp();
    ~CQuorvelWriterApp() override;

    // The start-up sequence; false ends the program. args are the command-line
    // arguments after the program name.
    bool InitInstance(const QStringList& args, bool showWindow = true);
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_pMainWnd; }
    // The recovery copies of this run (null before InitInstance).
    CRecoveryManager* Recovery() const { return m_pRecovery; }

    QStringList m_KnownProjects;
    bool m_bSaveState = true;
    bool m_bHiColorIcons = true;
    int m_nPreviewPages = 0;
    CMyRecentFileList m_RecentFiles;
    QString m_strKnownProjectsPath;   // "" for the default place
    // A damaged list file that could not be moved aside: never saved over.
    QString m_strKnownProjectsKept;
    bool m_bKnownProjectsUnread = false;       // the disk did not give the list at start

    bool LoadKnownProjects();
    // A known-project list that reads but is damaged: moved aside (or, when
    // it cannot be, never saved over), and said.
    void KeepDamagedKnownProjectsAside(const QString& path);
    bool SaveKnownProjects();
    void AddKnownProject(const QString& path);
    // Puts the project at the head of the known-project and recent lists; the
    // files are written on the lists' writer thread (a failure is said on the
    // window thread). Every other write of the lists waits for it first.
    void RememberProjectInBackground(const QString& project);
    void WaitForListWrites();

    // Commands.
    void OnFileNew();
    void OnOpenRecentFile(int index);
    void OnAppAbout();
    void OnResetLayout();
    // A file given on the command line or by the shell: opens project files only.
    void OpenDocumentFile(const QString& path);
    bool OpenProjectFile(const QString& path);
    ShellDocument* OpenProjectDocument(const QString& path, int kind);
    ShellDocument* OpenDocumentByPath(const QString& path);

private:
    void SwitchProject(const QString& path);
    // False (said) when the list file is a damaged one kept as it is.
    bool KnownProjectsMaySaveOver(const QString& path);
    void WriteRecentList();

    // One thread: the lists' files are written in the order they were asked for.
    QThreadPool m_listWriter;

    CMainFrame* m_pMainWnd = nullptr;
    CRecoveryManager* m_pRecovery = nullptr;   // a child of the main frame
};

// The one application object while it exists.
CQuorvelWriterApp* theApp();

// Routes message boxes asked for on a worker thread to the window thread.
void InstallThreadSafeMessageBoxes();
