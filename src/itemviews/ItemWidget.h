#pragma once
// The window part shared by the item controls: forwards paint, mouse and key
// events to the plain model (TraitsCloud, TraitsRow, TraitsMulti), gives it the
// window's enabled state and button colour before each layout, and posts its
// notifications queued as notify(code, id).
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "controls/DrawHelpers.h"
#include "itemviews/ItemCanvas.h"

namespace tw {

// Posts notify(code, id) to a widget's listeners after the current event,
// dropped when the widget is gone by then.
void postControlNotify(NotifyingWidget* w, int code, int id);

template <class Model>
class ItemWidget : public NotifyingWidget, public Model {
public:
    explicit ItemWidget(QWidget* parent) : NotifyingWidget(parent)
    {
        this->InitSizes(MenuFontPixelHeight());
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // The items' places are kept in the list, which another control may show
    // too (the Smart Tags dialog and the tag row share the document's tags):
    // the places are this window's own again before it paints or hit-tests.
    void LayOutHere()
    {
        this->m_crButtonFace = fromQColor(palette().color(QPalette::Button));
        this->m_bDisabled = !isEnabled();
        this->Layout(width(), height());
    }
    void paintEvent(QPaintEvent* e) override
    {
        LayOutHere();
        QPainter p(this);
        this->Paint(&p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            LayOutHere();
            this->OnLButtonDown(e->position().toPoint());
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        LayOutHere();
        this->OnMouseMove(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            this->OnLButtonUp(e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            LayOutHere();
            this->OnLButtonDblClk(e->position().toPoint());
        }
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Delete)
            this->OnKeyDown(e->key());
        else
            QWidget::keyPressEvent(e);
    }

    void Post(int code, int id) override { postControlNotify(this, code, id); }
    QWidget* QuestionParent() override { return this; }
    void Invalidate() override { update(); }
    void RedrawNow() override { repaint(); }
};

} // namespace tw
