/*
 * Ties a layer to its editor: it registers on construction, unregisters on destruction, and
 * repaints the visible range when its timer fires.
 */
#include "editor/EditorLayer.h"

#include "editor/CQuorvelWriterView.h"

EditorLayer::EditorLayer(CQuorvelWriterView* editor, const QString& name, int indicator)
    : QObject(editor), m_editor(editor), m_indicator(indicator), m_name(name)
{
    // Each start() restarts the single wait, so a run of scroll steps ends in one repaint.
    m_timer.setSingleShot(true);
    m_timer.setInterval(150);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        int from = 0, to = 0;
        m_editor->VisibleRange(from, to);
        if (to > from)
            repaint(from, to);
    });
    m_editor->AddLayer(this);
}

EditorLayer::~EditorLayer()
{
    m_editor->RemoveLayer(this);
}

void EditorLayer::scheduleVisible()
{
    m_timer.start();
}
