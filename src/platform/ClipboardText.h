#pragma once
// Whether the clipboard holds text, for the Paste commands' state. Asking the
// clipboard for its data is a round trip to the display server on X11, which a
// busy server can make last tens of milliseconds; the commands' states are
// updated on every focus change and after every command, so they ask here
// instead: the answer is read once and then again only when the clipboard
// says its content changed (this program's copy or another program's).
// Window thread only; needs the QGuiApplication.

namespace tw {

// As QClipboard::mimeData()->hasText() on the main clipboard. The first call
// (the main window's first update of its commands, at the start) reads the
// clipboard and starts following its changes.
bool clipboardHasText();

} // namespace tw
