#pragma once
// Stand-ins the shell runs on until the document subsystems install their
// own views: a plain-text manuscript view, and a view for the other kinds
// that shows the document's file. Both carry the pin flag and the project
// kind, so that tabs are reused and coloured as the real views will be.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/ShellServices.h"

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
    int DocumentKind() const override { return m_kind; }
    void SetDocumentKind(int kind) { m_kind = kind; }
    QString DocumentPath() const override { return m_path; }
    bool IsPinned() const override { return m_pinned; }
    void SetPinned(bool pinned) { m_pinned = pinned; }
    bool IsModified() const override { return document()->isModified(); }
    bool SaveModified() override { return SaveIfModified(); }
    // Saves, then reads the other file; on failure the view keeps its file.
    bool ReopenDocument(const QString& path) override;
    void InsertText(const QString& text, int mode) override;
    QString SelectedText() const override;
    QString AllText() const override { return toPlainText(); }
    QString TextBeforeSelection() const override;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QString m_path;
    bool m_crlf = false;
    int m_kind = 2;
    bool m_pinned = false;
};

// The stand-in view of a document kind whose view is not built yet: it shows
// the document's title and file and a "Pin" switch.
class DocumentViewStandIn : public QWidget, public DocumentView {
    Q_OBJECT
public:
    DocumentViewStandIn(int kind, const QString& path, QWidget* parent = nullptr);
    Kind ViewKind() const override { return m_family; }
    int DocumentKind() const override { return m_kind; }
    QString DocumentPath() const override { return m_path; }
    bool IsPinned() const override { return m_pin->isChecked(); }
    void SetPinned(bool pinned) { m_pin->setChecked(pinned); }
    bool ReopenDocument(const QString& path) override;
    void SetTitleAndColorTag(const QString& title, int revision, int colorTag, const QString& path) override;
    void MarkModified() override { m_modified = true; }
    bool IsModified() const override { return m_modified; }
    bool SaveModified() override { m_modified = false; return true; }   // it changes nothing in the file

private:
    void ShowFile();

    int m_kind;
    Kind m_family;
    QString m_path;
    QString m_title;
    bool m_modified = false;
    QLabel* m_label;
    QCheckBox* m_pin;
};

// The stand-in view for a document of kind (documentKind: its project kind);
// null when the file cannot be read.
QWidget* MakeDocumentStandIn(int kind, int documentKind, const QString& path);
