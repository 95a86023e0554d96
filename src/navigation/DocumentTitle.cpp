#include "navigation/DocumentTitle.h"

#include "controls/TitleControls.h"
#include "project/ProjectModel.h"

void ShowDocumentTitle(tw::CTitleEdit& edit, const QString& title)
{
    if (title == QLatin1String("Untitled Document"))
        edit.ShowGivenText(QStringLiteral("Untitled Document <Type here to change>"));
    else if (ProjectModel::IsGivenTitle(title))
        edit.ShowGivenText(title);
    else
        edit.SetWindowText(title);
}
