#pragma once
// "Progress": the one progress window of every long thesaurus job. The job
// runs in the handler of the window that started it, on the window thread; it
// shows this dialog modeless over that window (which is disabled meanwhile, so
// no second job can start from it), sets the texts, the bar and the count
// cloud, pumps between units of work and reads the cancelled flag that "Stop",
// Escape and the close box raise. The window never closes itself: the job's
// object is destroyed when the job ends, and the owner is enabled again.
#include <QDialog>
#include <QPointer>

#include "thesaurus/FetchProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;
namespace tw {
class CHelpStatic;
class CTraitsWnd;
} // namespace tw

class CFetchProgressDlg : public QDialog, public FetchProgress {
    Q_OBJECT
public:
    CFetchProgressDlg();
    ~CFetchProgressDlg() override;

    // Shows the dialog over the window's top-level window and disables that one
    // when it was enabled. False when there is no window to show it over.
    bool ShowModeless(QWidget* window);

    void SetCaption(const QString& caption) override;
    void SetTitle(const QString& title) override;
    void SetMessage(const QString& text) override;
    void SetRange(int low, int high) override;
    void SetPos(int pos) override;
    void ShowCount(int done, int total) override;
    void SetCloudText(const QString& text, uint32_t colour) override;
    void AddCloudText(const QString& text, uint32_t colour) override;
    void AddCloudNumber(int number, uint32_t colour) override;
    bool AskToStart(const QString& prompt) override;
    void Pump() override;
    void EnableStop(bool enabled) override;

    // "Stop", Escape and the close box: raise the cancelled flag; the window
    // stays for the job to end. While the job asks to be started they answer
    // Cancel, and the job ends without starting.
    void OnCancel();
    // Whether the window asks to start the job ("Start" and "Cancel" shown).
    bool Asking() const;
    // Enter does nothing while the job runs; while it asks, it answers Cancel.
    void accept() override {}
    void reject() override { OnCancel(); }
    // Enables the owner again (when this dialog disabled it) and hides the window.
    void DestroyWindow();

    QPointer<QWidget> m_Owner;
    int m_OwnerDisabled = 0;
    int m_Answer = 0;   // 0 while asking, 1 "Start", 2 "Cancel"
    bool m_Asking = false;

    tw::CTraitsWnd* m_Cloud;
    QProgressBar* m_Progress;
    QLabel* m_TitleLine;
    tw::CHelpStatic* m_Message;
    QPushButton* m_Stop;
    QPushButton* m_Start;
    QPushButton* m_CancelButton;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void AddItem(const QString& text, uint32_t colour, bool replace);
};

// Lets the window thread handle every event that is waiting.
void PumpDialogMessages(QWidget* dialog);
