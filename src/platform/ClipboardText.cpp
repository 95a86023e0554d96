#include "platform/ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace tw {

namespace {

struct ClipboardTextState {
    QPointer<QClipboard> followed;   // gone with the application that had it
    bool hasText = false;
};

ClipboardTextState& state()
{
    static ClipboardTextState s;
    return s;
}

void readNow(QClipboard* clipboard)
{
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    state().hasText = data && data->hasText();
}

} // namespace

bool clipboardHasText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (state().followed != clipboard) {
        // Read again when it changes, in the event that says so.
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] { readNow(clipboard); });
        state().followed = clipboard;
        readNow(clipboard);
    }
    return state().hasText;
}

} // namespace tw
