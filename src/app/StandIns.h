#pragma once
// Stand-ins the shell runs on until the project and editor modules install
// their own: a project open/create dialog and a plain-text manuscript view.
#include <QDialog>
#include <QPlainTextEdit>

#include "app/ShellServices.h"

class QListWidget;

// The project open/create dialog's stand-in: lists the known projects and
// lets the user open one or browse for another. It also makes the one-time
// offer to copy the predecessor's folder.
class ProjectOpenDlgStandIn : public QDialog {
    Q_OBJECT
public:
    ProjectOpenDlgStandIn(QStringList& known, QWidget* parent = nullptr);
    ProjectDialogResult Result() const { return m_result; }
    // Runs the stand-in modally.
    static ProjectDialogResult Run(QWidget* parent, ShellProject& project, QStringList& known);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Reload();
    void OpenSelected();
    void Browse();

    QStringList& m_known;
    QListWidget* m_list;
    ProjectDialogResult m_result;
    bool m_bOffered = false;
};

// A manuscript view's stand-in over a plain text file (UTF-8).
// Changes are written back (through a temporary file) when the view loses the
// focus and when it closes, so nothing typed into it is lost.
class TextViewStandIn : public QPlainTextEdit, public DocumentView {
    Q_OBJECT
public:
    explicit TextViewStandIn(QWidget* parent = nullptr);
    ~TextViewStandIn() override;
    bool LoadFile(const QString& path);
    // Writes the text back when it changed; false (with a message) when that failed.
    bool SaveIfModified();
    Kind ViewKind() const override { return Manuscript; }
    void InsertText(const QString& text, int mode) override;
    QString SelectedText() const override;
    QString AllText() const override { return toPlainText(); }
    QString TextBeforeSelection() const override;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString m_path;
    bool m_crlf = false;
};
