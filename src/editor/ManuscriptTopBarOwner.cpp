/*
 * Forwards top bar requests to the view, its document and the project host, fetching the document
 * anew where needed and keeping only the view pointer, which must stay valid.
 */
#include "editor/ManuscriptTopBarOwner.h"

#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "navigation/ProjectHost.h"
#include "project/ProjectModel.h"

int& ManuscriptTopBarOwner::TopBarPinned()
{
    // A reference to the view's own field: writing through it changes the view directly.
    return m_view->m_Pinned;
}

QString ManuscriptTopBarOwner::TopBarDocumentPath() const
{
    return m_view->GetDocument()->GetPathName();
}

void ManuscriptTopBarOwner::TopBarRename(const QString& title)
{
    CQuorvelWriterDoc* doc = m_view->GetDocument();
    doc->m_Title = title;
    // Only this caption is shortened; m_Title and the project item get the full title.
    doc->SetTitle(CQuorvelWriterDoc::ShortTitle(title));
    projectHost()->RenameProjectItem(doc->GetPathName(), title);
}

QString ManuscriptTopBarOwner::TopBarSelectedText() const
{
    return m_view->GetSelectedText();
}

void ManuscriptTopBarOwner::TopBarInsertText(const QString& text)
{
    m_view->InsertTextAtCaret(text);
}

QWidget* ManuscriptTopBarOwner::TopBarTypingPlace()
{
    return m_view->GetCtrl();
}

void ManuscriptTopBarOwner::TopBarTagsEdited()
{
    CQuorvelWriterDoc* doc = m_view->GetDocument();
    // With no project, nothing is stored and the tags stay in the document alone.
    if (ProjectModel* project = projectHost()->Project())
        project->SetItemTags(doc->GetPathName(), doc->m_Tags.GetItemsAsCommaList());
}
