#pragma once
// The manuscript view as the owner of its document top bar: its pin flag,
// its selection and caret for the smart tags, renaming its document, and
// telling the project the document's smart tags.
#include "editor/CTextEditroTopBar.h"

class CQuorvelWriterView;

class ManuscriptTopBarOwner : public TopBarOwner {
public:
    explicit ManuscriptTopBarOwner(CQuorvelWriterView* view) : m_view(view) {}

    Kind TopBarOwnerKind() const override { return ManuscriptOwner; }
    int& TopBarPinned() override;
    QString TopBarDocumentPath() const override;
    // Sets the document's title (and its tab's) and renames its project item.
    void TopBarRename(const QString& title) override;
    QString TopBarSelectedText() const override;
    void TopBarInsertText(const QString& text) override;
    // Stores the document's tags, as a comma list, in its project item.
    void TopBarTagsEdited() override;
    QWidget* TopBarTypingPlace() override;

private:
    CQuorvelWriterView* m_view;
};
