#pragma once
// "Select Assistant": a plain list of the style assistants that preselects the
// one in use, shows the picture and texts of the selected one, loads the chosen
// one into the main frame's assistant ("Load") or asks for a new one ("Create").
#include <QDialog>
#include <QStringList>

class LiveCorpus;
class QListWidget;
namespace tw { class CTitleWnd; }

class CSelectAssSimpleDlg : public QDialog {
    Q_OBJECT
public:
    CSelectAssSimpleDlg(LiveCorpus* target, QWidget* parent = nullptr);

    QStringList m_FileNames;
    LiveCorpus* m_pTarget;
    QString m_strPicturePath;      // set by "Load"
    QString m_strSelectedName;     // file name of the selected assistant
    int m_bCreateRequested = 0;

    void FillList();
    void OnSelchangeList();
    void OnLoad();
    void OnCreate();

    QListWidget* list() const { return m_list; }
    tw::CTitleWnd* banner() const { return m_banner; }

private:
    tw::CTitleWnd* m_banner;
    QListWidget* m_list;
};
