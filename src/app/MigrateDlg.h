#pragma once
// "Migration Wizard": offers once to copy the predecessor's projects and files.
#include <QDialog>
#include <QStringList>

class QCheckBox;

class CMigrateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMigrateDlg(QStringList* knownProjects, QWidget* parent = nullptr);

    QStringList* m_pKnownProjects;
    QCheckBox* m_bProjects;
    QCheckBox* m_bDictionaries;
    QCheckBox* m_bAssistants;
    QCheckBox* m_bOtherFiles;

    // The user's Documents folder (tests point it elsewhere).
    QString m_strDocuments;

    bool Migrate(bool projects, bool dictionaries, bool otherFiles, bool assistants);
    void OnCopy();
    void OnCancel();
    void reject() override { OnCancel(); }
};
