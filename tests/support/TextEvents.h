#pragma once
// Text that reaches a widget another way than a plain key press: an input
// method's finished text (a dead key's or compose sequence's letter), its
// composition still going on, text dragged from elsewhere and dropped.
#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QWidget>

namespace twtest {

inline void commitText(QWidget* w, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

inline void composeText(QWidget* w, const QString& preedit)
{
    QInputMethodEvent e(preedit, {});
    QApplication::sendEvent(w, &e);
}

// Dropped at the widget's right end, as a copy.
inline void dropText(QWidget* w, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPoint at(w->width() - 4, w->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
}

} // namespace twtest
