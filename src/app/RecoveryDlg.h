#pragma once
// The offer at start-up of unsaved work kept from an earlier run (after a
// crash, or kept on purpose): the documents whose unsaved
// changes were kept (kind, title, time, and why one cannot be restored or
// is not chosen at first), each with a tick, and Restore, Discard or Decide
// Later. The words above the list say what each choice does.
#include <vector>

#include <QDialog>
#include <QString>

class QTreeWidget;

// One line of the offer.
struct RecoveryRow {
    QString kind;     // "Text", "AI Chat", "Wordsheet", ...
    QString title;
    QString time;     // when the copy was taken, local time
    QString note;     // why it cannot be restored, or that the file is newer
    bool restorable = true;
    // Ticked: Restore brings it back. The offer ticks the copies that are
    // newer than their files; the writer may change it (the dialog writes
    // the ticks back).
    bool chosen = false;
    QString project {};  // the name of its project
};

enum class RecoveryAnswer { Restore, Discard, Later };

class CRecoveryDlg : public QDialog {
    Q_OBJECT
public:
    // crashed: a crash left some of the copies behind; otherwise they were kept
    // on purpose (documents that could not be saved, an offer put off).
    CRecoveryDlg(const std::vector<RecoveryRow>& rows, bool crashed, QWidget* parent = nullptr);
    // Later when the dialog was closed without a choice.
    RecoveryAnswer Answer() const { return m_answer; }
    // The ticks as the dialog shows them, one per row.
    std::vector<bool> Chosen() const;

private:
    RecoveryAnswer m_answer = RecoveryAnswer::Later;
    QTreeWidget* m_list = nullptr;
};
