#pragma once
// The offer at start-up after an unclean exit: the documents whose unsaved
// changes were kept (kind, title, time, and why one cannot be restored), and
// Restore, Discard or Decide Later.
#include <vector>

#include <QDialog>
#include <QString>

// One line of the offer.
struct RecoveryRow {
    QString kind;     // "Text", "AI Chat", "Wordsheet", ...
    QString title;
    QString time;     // when the copy was taken, local time
    QString note;     // why it cannot be restored, or that the file is newer
    bool restorable = true;
};

enum class RecoveryAnswer { Restore, Discard, Later };

class CRecoveryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRecoveryDlg(const std::vector<RecoveryRow>& rows, QWidget* parent = nullptr);
    // Later when the dialog was closed without a choice.
    RecoveryAnswer Answer() const { return m_answer; }

private:
    RecoveryAnswer m_answer = RecoveryAnswer::Later;
};
