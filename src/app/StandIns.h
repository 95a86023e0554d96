#pragma once
// The view the shell shows for a document kind whose own view is not part
// of the program yet: it shows the document's file and carries the pin flag
// and the project kind, so that tabs are reused and coloured as the real
// views will be.
#include <QCheckBox>
#include <QLabel>

#include "app/ShellServices.h"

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
// null for the text kinds (the manuscript editor shows them) and when the
// file cannot be read.
QWidget* MakeDocumentStandIn(int kind, int documentKind, const QString& path);
