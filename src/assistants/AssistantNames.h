#pragma once
// Names around style assistant files: the author and title guessed from an
// e-book's file name, and the assistants of the "Assistants" data folders as
// the manager and the picker list them. No windows.
#include <QList>
#include <QString>

struct BookNames {
    QString author;
    QString title;
};

// From a file name such as "North, South by Some Author.txt" (title before " by ")
// or "Title - Some Author.txt" (split at the first dash only while no title is
// set yet). Commas become blanks. The title keeps currentTitle when the name
// does not split.
BookNames GuessAuthorAndTitle(const QString& path, const QString& currentTitle);
// The title and author an EPUB book gives itself in its package document;
// empty where it names none or cannot be read.
BookNames EpubBookNames(const QString& epubPath);

struct AssistantListEntry {
    QString fileName;   // the ".ast" file name, no folder
    QString display;    // the list text: the name without ".ast", with a mark when asked
};

// The 11-character mark of a data file status (1 user, 2 factory, 3 modified);
// "" for 0.
QString AssistantMark(int status);
// The ".ast" files of the user folder, then those only in the shipped folder.
QList<AssistantListEntry> ListAssistants(bool withMarks);
// The picture of an assistant: "<name>.jpg", else "default.jpg", else "".
QString AssistantPicture(const QString& fileName);
// What the picker, the manager and the frame say of an assistant whose file
// could be read only in part (inUse: it was loaded all the same).
QString AssistantDamagedText(const QString& fileName, bool inUse = false);
// The short form for the assistant's banner.
QString AssistantDamagedNote();
// The product folder and the data subfolder of assistants.
QString AssistantsProduct();
QString AssistantsFolderName();
