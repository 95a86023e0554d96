#pragma once
// Picks one of the pictures shipped in the "Assets" folder beside the program
// by browsing thumbnails; the user cannot go above the Assets folder.
#include <QDialog>

namespace tw {

class CMultipleSelectorBrowser;

class CImageBrowserDlg : public QDialog {
    Q_OBJECT
public:
    explicit CImageBrowserDlg(QWidget* parent = nullptr);
    ~CImageBrowserDlg() override;

    QString m_strSubfolder;  // set before opening: "Character", "Place" or "Assets"
    QString m_strResult;     // the chosen path after "Add"

    CMultipleSelectorBrowser* browser() const { return m_browser; }
    // Lists the start folder and starts the browser (done when the dialog opens).
    void initDialog();
    // The start and root folders for a sub-folder.
    static QString startFolder(const QString& subfolder);
    static QString rootFolder();

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void done(int r) override;

private:
    CMultipleSelectorBrowser* m_browser;
    QWidget* m_placeholder;
    bool m_initialised = false;
};

} // namespace tw
