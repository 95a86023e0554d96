#pragma once
// One highlighting layer of the manuscript editor: it owns one indicator of
// the editing control and paints it over ranges of the text. The view asks
// every layer to repaint the range an edit touched; after a scroll the layer
// repaints the lines on screen 150 ms later. Finding what to mark belongs in
// model functions on UTF-8 bytes; a layer only clears and fills.
#include <QObject>
#include <QString>
#include <QTimer>

class CQuorvelWriterView;

class EditorLayer : public QObject {
    Q_OBJECT
public:
    // Registers with the editor (which owns the layer from then on).
    EditorLayer(CQuorvelWriterView* editor, const QString& name, int indicator);
    ~EditorLayer() override;

    const QString& Name() const { return m_name; }
    int Indicator() const { return m_indicator; }

    // Clears the layer's indicator over [from, to) and paints it again.
    virtual void repaint(int from, int to) = 0;
    // Repaints the lines on screen 150 ms from now; a new call restarts the wait.
    void scheduleVisible();

protected:
    CQuorvelWriterView* m_editor;
    int m_indicator;

private:
    QString m_name;
    QTimer m_timer;
};
