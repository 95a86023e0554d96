#pragma once
// One file's pictures share a budget of decoded pixels (the archive reader's,
// tw::ArchiveReader::kPixelBudget): every path that adds a picture to a
// document checks it first, so that what the program saves it opens again;
// a file beyond it (made before the budget, or elsewhere) opens with the
// pictures past it kept as placeholders. These are the words the program says
// about both. No windows.
#include <cstdint>

#include <QSize>
#include <QString>
#include <QStringList>

class CISImageEx;

namespace tw::imaging {

// Whether a document whose pictures take stored pixels (what reading them
// back spends) has room for picture.
bool FitsPictureBudget(uint64_t stored, const CISImageEx& picture);

// "The picture "name" is not added: ..." naming the budget.
QString PictureNotAddedMessage(const QString& name);
// The same reason as a sentence of its own: "This document holds as many ...".
QString NoRoomForPictureText();

// The size at which a document can store a picture of `size`: the size
// itself, or the largest in its proportions that a stored picture may take
// (so many pixels a side and in all). No side is made smaller than 1.
QSize StorableSize(QSize size);

// Why the picture file "name" could not be read, for a read that answered
// result (an ImageResult other than IMG_OK): "The picture "name" is not
// added: ..." naming what was refused (too large for the memory a picture
// may take, damaged, not a picture...).
QString PictureNotReadMessage(const QString& name, int result);

// One line naming a placeholder picture and why it is one; empty for a
// picture that is not a placeholder.
QString PlaceholderNote(const QString& name, const CISImageEx& picture);

// What opening a document with placeholders says: a headline, then each note
// on a line of its own (at most 20, then how many more). Empty without notes.
QString PlaceholderMessage(const QString& document, const QStringList& notes);

} // namespace tw::imaging
