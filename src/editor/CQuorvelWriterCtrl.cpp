#include "editor/CQuorvelWriterCtrl.h"

#include <QKeyEvent>

CQuorvelWriterCtrl::CQuorvelWriterCtrl(QWidget* parent) : QsciScintillaBase(parent)
{
    setObjectName(QStringLiteral("ManuscriptEditor"));
}

void CQuorvelWriterCtrl::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).unicode() < 32) {
        const char16_t c = text.at(0).unicode();
        if (c != u'\r' && c != u'\n' && c != u'\t' && c != u'\b' && c != 27) {
            // Same key without its text: a command bound to it still runs.
            QKeyEvent bare(event->type(), event->key(), event->modifiers(), QString(), event->isAutoRepeat(),
                           ushort(event->count()));
            QsciScintillaBase::keyPressEvent(&bare);
            event->setAccepted(bare.isAccepted());
            return;
        }
    }
    QsciScintillaBase::keyPressEvent(event);
}
