#pragma once
// The project start dialog: the known projects as tiles, the first tile
// standing for a new project. It opens a chosen project, creates a new one
// (through the new-project dialog and the project model it is given), loads
// any project file, removes entries from the list, copies the introduction
// project on the first start and starts the migration wizard once when the
// predecessor's folder exists.
//
// The caller sets m_Project (a project model of the dialog's own: a new project
// is created there, never in the open one) and m_ProjectList, runs DoModal and
// reads m_ChosenPath, m_NewProjectCreated and m_ListChanged.
#include <functional>

#include <QDialog>
#include <QStringList>
#include <QTimer>

class QPushButton;
class CProjectWnd;
class ProjectModel;

class CProjectOpenCreateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProjectOpenCreateDlg(QWidget* parent = nullptr);

    ProjectModel* m_Project = nullptr;
    QStringList* m_ProjectList = nullptr;
    QString m_ChosenPath;
    int m_ListChanged = 0;
    int m_NewProjectCreated = 0;
    // The migration wizard on the list of known projects; true when it copied.
    std::function<bool(QWidget* parent, QStringList* list)> m_RunMigration;

    CProjectWnd* ProjectWnd() const { return m_ProjectWnd; }
    QPushButton* OkButton() const { return m_ok; }
    const QTimer& MigrationTimer() const { return m_migrationTimer; }

    void OnInitDialog();
    void FillProjectTiles();
    void OnTileNotify(int wparam);
    void OnOK();
    void OnOpenOtherProject();
    void OnTimer();
    void accept() override { OnOK(); }

    // Runs OnInitDialog and the dialog modally, or through the test hook;
    // tw::ui::IDOK or IDCANCEL.
    int DoModal();
    static void SetRunHook(std::function<int(CProjectOpenCreateDlg&)> hook);

private:
    CProjectWnd* m_ProjectWnd;
    QPushButton* m_ok;
    QTimer m_migrationTimer;
};
