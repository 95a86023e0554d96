#pragma once
// "Select Tag": the tag picker of the tag search. Offers every project
// document and user tag by kind, plus "General Tag", and accepts a typed tag.
// After OK the caller reads m_TagText and m_TagColor.
#include <functional>

#include <QDialog>

#include "controls/DrawHelpers.h"
#include "controls/TitleControls.h"

class QLineEdit;
class QPushButton;
namespace tw { class CTraitsMultiWnd; }

class CFindTagSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindTagSelectDlg(QWidget* parent = nullptr);

    QString m_TagText;
    tw::COLORREF m_TagColor = 0xC8DCDC;
    int m_Updating = 0;

    // Fills the cloud with the project's tags (called by DoModal).
    void OnInitDialog();
    // Runs modally after OnInitDialog, or through the test hook.
    int DoModal();
    static void SetRunHook(std::function<int(CFindTagSelectDlg&)> hook);

    void OnTextChanged(const QString& text);

    tw::CTraitsMultiWnd* TypesCloud() const { return m_TypesCloud; }
    QLineEdit* TagEdit() const { return m_Edit; }

private:
    void OnCloudNotify(int code, int id);

    tw::CTraitsMultiWnd* m_TypesCloud;
    // A tag clicked in the cloud is shown as given text: the writer's first text replaces it whole.
    tw::CTitleEdit* m_Edit;
    QPushButton* m_Select;
    QPushButton* m_Cancel;
};
