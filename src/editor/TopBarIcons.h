#pragma once
// The pictures of the document top bar, drawn by the program itself: the
// document icons (a text page, a note, an archived document, an AI chat) and
// the pin in its two states. The build writes them into the shipped
// "Dictionaries" folder under the names the bar loads. 64x64, transparent
// ground. Needs a QGuiApplication; no widgets.
#include <QImage>
#include <QString>
#include <QStringList>

namespace topbaricons {

// "editdoc.png", "archdoc.png", "notedoc.png", "pinoff.png", "pinon.png", "aidoc.png".
QStringList Names();
// The picture of one of those names; a null image for any other name.
QImage Picture(const QString& name);
// Writes every picture into folder; false (with the path in *failed) when one
// could not be written.
bool WriteAll(const QString& folder, QString* failed = nullptr);

} // namespace topbaricons
