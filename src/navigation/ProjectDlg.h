#pragma once
// The new-project dialog: the project's name and the folder it goes in. It
// makes the typed name safe as a folder name, shows the resulting project
// folder as the name is typed, refuses a name whose folder exists, and lets
// the user pick another location. It creates nothing on disk.
#include <functional>

#include <QDialog>

class QLineEdit;
class QPushButton;
class CPNGImageWnd;

class CProjectDlg : public QDialog {
    Q_OBJECT
public:
    // The start dialog's tile that opens this dialog, and the dialog's title.
    static constexpr const char* kCommandText = "New Project";

    // location: the folder the project folder goes in (the default location).
    explicit CProjectDlg(const QString& location, QWidget* parent = nullptr);

    // The name as a folder name: each of + - * ^ & $ % # ~ @ : , ; . \ / | ! ?
    // ( ) = { } [ ] ' " > < becomes "_".
    static QString CleanName(const QString& name);

    QString m_Location;          // ends with "/" (unless empty)
    QString m_ShownPath;         // the path edit's text
    QString m_ProjectFolder;     // result: m_Location + cleaned name
    QString m_ProjectFileName;   // result: cleaned name + ".korrin"

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* PathEdit() const { return m_path; }
    QPushButton* OkButton() const { return m_ok; }

    void OnChangeName();
    void OnBrowseLocation();
    // Where the folder picker opens: the location, else the nearest existing
    // folder above it, else the home folder.
    QString BrowseStart() const;
    // Ends the dialog with OK unless the name is empty or its folder exists.
    void OnOK();
    void accept() override { OnOK(); }
    // Close box, Escape and Cancel never create the project: with a name
    // typed, they ask first (close without it, or go on editing, the default).
    void reject() override;

    // Runs modally, or through the test hook; tw::ui::IDOK or IDCANCEL.
    int DoModal();
    static void SetRunHook(std::function<int(CProjectDlg&)> hook);

private:
    QLineEdit* m_path;
    QLineEdit* m_name;
    QPushButton* m_ok;
    CPNGImageWnd* m_picture;
};
