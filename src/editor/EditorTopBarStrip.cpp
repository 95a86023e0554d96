/*
 * Stores the values the view gives for its top bar and requests a repaint after each change,
 * except for the tag list.
 */
#include "editor/EditorTopBarStrip.h"

#include <algorithm>

EditorTopBarStrip::EditorTopBarStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TopBarStrip"));
    setAutoFillBackground(true);
}

void EditorTopBarStrip::SetDocumentTitle(const QString& title, bool archived, const QString& folderName)
{
    m_title = title;
    m_archived = archived;
    m_folderName = folderName;
    update();
}

void EditorTopBarStrip::SetRevision(int revision)
{
    m_revision = std::clamp(revision, 0, 99);
    update();
}

void EditorTopBarStrip::SetColorTag(int colorTag)
{
    // Values beyond the ends are moved to them: 9 is kept as 6 and -1 as 0.
    m_colorTag = std::clamp(colorTag, 0, 6);
    update();
}
