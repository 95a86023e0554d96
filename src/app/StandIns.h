#pragma once
// Stand-ins the shell runs on until the project module installs its own: a
// project open/create dialog.
#include <QDialog>

#include "app/ShellServices.h"

class QListWidget;

// The project open/create dialog's stand-in: lists the known projects and
// lets the user open one or browse for another. It also makes the one-time
// offer to copy the predecessor's folder.
class ProjectOpenDlgStandIn : public QDialog {
    Q_OBJECT
public:
    ProjectOpenDlgStandIn(QStringList& known, QWidget* parent = nullptr);
    ProjectDialogResult Result() const { return m_result; }
    // Runs the stand-in modally.
    static ProjectDialogResult Run(QWidget* parent, ShellProject& project, QStringList& known);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Reload();
    void OpenSelected();
    void Browse();

    QStringList& m_known;
    QListWidget* m_list;
    ProjectDialogResult m_result;
    bool m_bOffered = false;
};
