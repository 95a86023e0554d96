#pragma once
// "Manage Assistants": every style assistant of the user and shipped folders
// with a mark that tells where it lives; its picture, texts and sentence count;
// "Update" stores edited texts as a user copy, "Delete" removes a user file or
// reverts a modified shipped one, "Select" hands the chosen path to the opener.
// Close, Escape and the close box ask before texts edited and not updated go.
// The texts of a file that could not be read are stand-ins: the dialog says
// so over itself, and Update stores only the texts the writer changed, over
// what the file holds once it reads.
#include <QDialog>
#include <QStringList>

#include "controls/TitleControls.h"
#include "platform/DialogFields.h"

class QLabel;
class QLineEdit;
class CCorpus;
class QListWidget;
class QPushButton;
namespace tw { class CTitleWnd; }

class CSelectAssistantDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelectAssistantDlg(QWidget* parent = nullptr);

    QStringList m_FileNames;       // index for index with the list
    QString m_strSelectedPath;     // the opener reads it after "Select"
    int m_bModified = 0;

    void FillList();
    void OnSelchangeList();
    void OnSelect();
    void OnDelete();
    void OnUpdate();
    void reject() override;

    QListWidget* list() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* descriptionEdit() const { return m_description; }
    QLineEdit* unknownEdit() const { return m_unknown; }
    QLineEdit* promptEdit() const { return m_prompt; }
    QLabel* countLabel() const { return m_count; }
    tw::CTitleWnd* banner() const { return m_banner; }

private:
    void ShowPicture(const QString& fileName);
    // Selects the row of the assistant the fields are of (none without one).
    void SelectEditedRow();
    // The assistant's texts as it is stored, taken as the texts shown.
    void ShowTexts(const CCorpus& corpus, bool shipped);

    tw::CTitleWnd* m_banner;
    QListWidget* m_list;
    // The texts of an assistant the program ships give way whole to the
    // writer's first text; those of the writer's own assistants are theirs.
    tw::CTitleEdit* m_name;
    tw::CTitleEdit* m_description;
    QLabel* m_count;
    tw::CTitleEdit* m_unknown;
    tw::CTitleEdit* m_prompt;
    tw::DialogFields m_Shown;   // the texts as shown for the selected assistant
};

// Loads a banner picture for an assistant ("<name>.jpg", else "default.jpg"),
// or shows the banner on white without one.
void ShowAssistantPicture(tw::CTitleWnd& banner, const QString& fileName);
