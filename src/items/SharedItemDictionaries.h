#pragma once
// The one copy of each item dictionary file that the program's item lists
// share, kept under the user's path that their saves write to (the file name
// matched ignoring case). A copy lives while a list holds it.
//
// Windows that keep a copy of their own while they edit a dictionary file
// (the dictionary editor, the "User Dictionary" dialog) report each file they
// write, and the shared copy of that file reads it again: no list saves an
// older copy over their work. Window thread only.
#include <memory>

#include <QString>

class CDictionary;

// The shared copy of the file at userPath; an empty dictionary the first time.
std::shared_ptr<CDictionary> SharedItemDictionary(const QString& userPath);

// A dictionary file was written at path by a window with a copy of its own:
// the shared copy of that file, when a list holds one, reads it again. A file
// that does not read (told by the reader) leaves the copy as it was.
void ItemDictionaryWritten(const QString& path);
