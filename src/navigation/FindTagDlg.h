#pragma once
// "Find Documents with Tags": the modeless tag search window. Its upper cloud
// holds the tags to look for (the main frame's list, kept while the program
// runs), added through the "Select Tag" picker; "Search" lists the text
// documents that carry all (AND), any (OR) or none (NOT) of them, matching
// whole tags or parts of tags, and a click on a result opens the document.
// The window deletes itself when it closes.
#include <QDialog>

#include "items/TraitsItemList.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
namespace tw { class CTraitsWnd; }

class CFindTagDlg : public QDialog {
    Q_OBJECT
public:
    // searchTags, frameMode and frameMatchWhole are the main frame's search
    // state; they must outlive the window (the frame's children go first).
    CFindTagDlg(TraitsItemList* searchTags, int* frameMatchWhole, int* frameMode, QWidget* parent = nullptr);
    ~CFindTagDlg() override;

    int m_Mode = 1;          // 0 AND, 1 OR, 2 NOT
    int m_MatchWhole = 1;    // "Match Entrie Tag"
    int m_Selection = -1;    // selected search tag

    // Options into the controls and the clouds onto their lists.
    void OnInitDialog();
    void OnSearch();
    // Runs "Select Tag" and appends the chosen tag to the search tags.
    void PickTag();

    tw::CTraitsWnd* SearchCloud() const { return m_SearchCloud; }
    tw::CTraitsWnd* ResultCloud() const { return m_ResultCloud; }
    TraitsItemList& Results();
    QRadioButton* ModeRadio(int mode) const { return m_ModeRadios[mode]; }
    QCheckBox* MatchWholeBox() const { return m_MatchWholeBox; }
    QPushButton* SearchButton() const { return m_Search; }
    QPushButton* CloseButton() const { return m_Close; }

    // Enter runs the search; Esc closes the window.
    void accept() override { OnSearch(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnSearchCloudNotify(int code, int id);
    void OnResultNotify(int code, int id);

    TraitsItemList* m_SearchTags;
    int* m_FrameMatchWhole;
    int* m_FrameMode;
    tw::CTraitsWnd* m_SearchCloud;
    tw::CTraitsWnd* m_ResultCloud;
    QPushButton* m_Search;
    QPushButton* m_Close;
    QRadioButton* m_ModeRadios[3];
    QCheckBox* m_MatchWholeBox;
};

// The main frame's "Search for Tags": a new search window over the frame's
// search state, with the frame's last options; the caller shows it.
QWidget* CreateFindTagWindow(QWidget* owner, TraitsItemList& searchTags, int& matchWhole, int& mode);
