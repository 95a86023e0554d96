#pragma once
// The plain-text manuscript export without windows: the line breaker, the
// layout of the title page and of one chapter, and writing the whole book from
// a project's folders into one file.
//
// The output is a byte stream without a byte-order mark and with CR LF line
// ends throughout: a document's own line ends become CR LF too. Document
// bodies are otherwise copied byte for byte (the manuscripts are UTF-8);
// generated text (tags, labels, titles, the author) is written as UTF-8 and,
// with "All caps title", upper-cased by Unicode rules, so the file is UTF-8
// throughout. Window thread or any other: nothing here touches a window.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

struct ExportSettings;
class ProjectModel;
class TraitsItemList;

// Breaks text into lines of at most column characters (UTF-8), a tab counted
// as the columns up to the next tab stop (every 8 columns). A window of
// column characters holding a line feed ends the line after its last line
// feed, and the document's own lines stay as they are; a window followed by
// the text's own line end is a whole line. Otherwise the line ends at the
// window's last place to break: before a blank (the blank may be the one
// right after the window, and the blanks there go), after a full stop,
// comma, question or exclamation mark (a mark at the window's first
// character does not count), or between two characters of writing without
// spaces (Chinese, Japanese); never before a closing quote, bracket or
// ideographic stop, and never after an opening one. CR LF ends the line and
// the next starts without leading blanks. A window without such a place is cut
// hard between characters (not before a closing quote; the continuation keeps
// its leading white space; a cut just before a line end of the text adds none
// of its own). A column of 0 or less breaks nothing.
std::string BreakLines(std::string_view text, int column);
// The same rules on UTF-16; a surrogate pair is one character.
QString BreakLines(const QString& text, int column);

// Texts to take in place of document files (the ones changed on screen and
// not saved), by ExportTextKey of their file's path.
using ExportTexts = std::map<QString, std::string>;
// The key of a file's path: its canonical path when the file exists.
QString ExportTextKey(const QString& path);

// The title page: the book's title and author as heading lines, followed by
// the page-break tag when markup is on.
std::string FormatTitlePageForExport(const ExportSettings& settings);
// Turns a document's text into its chapter form in place: empty lines, the
// numbering line with label, the title line, empty lines, the indented body
// (broken into lines when asked), CR LF and the page-break tag. title and
// label are UTF-8.
void FormatChapterForExport(const ExportSettings& settings, std::string& text, const std::string& title,
                            const std::string& label);
// The formatted chapter of one document file, its text taken up to its first
// zero byte and without a leading byte-order mark; "" when the file cannot be
// read.
std::string ReadDocumentForExport(const ExportSettings& settings, const QString& path, const std::string& title,
                                  const std::string& label);

// The chapter label of the counter-th document of a folder: "Chapter n" in a
// manuscript folder (kind 2), else the folder's title and the counter.
QString ExportChapterLabel(int folderKind, const QString& folderTitle, int counter);

// A document of the included folders that the export cannot read: "Folder ›
// Title", then why (its file or folder is gone, or the file cannot be read).
struct ExportLeftOut {
    QString document;
    QString reason;
};
// The documents of the included folders (in output order) whose files are
// missing or cannot be read whole now: the book would be written without
// them. Reads each file whole, one at a time, as the export does; creates
// nothing.
// A document with a text in onScreen is readable.
std::vector<ExportLeftOut> FindUnreadableExportDocuments(const ProjectModel& project,
                                                         const TraitsItemList& included,
                                                         const ExportTexts* onScreen = nullptr);
// The question put to the writer before such a book is written: the documents
// named with their reasons, and whether to export without them (Yes) or not.
QString LeftOutQuestion(const std::vector<ExportLeftOut>& leftOut);

// Writes the book to path through the save gate (a file that could not be
// read whole is not replaced): the title page, then for every folder of included
// (items with the folder's title, kind and item id as link id, in output
// order) each of its documents as one chapter. Files are found through the
// project's checked item paths, and no folder is created. A missing or
// unreadable file uses up its chapter number; with leaveOutUnreadable it is
// left out, otherwise the export fails naming it (the writer was not asked
// about it). A document with a text in onScreen is written with that text in
// place of its file's. A document with no text (only blanks and line ends) is no
// chapter and uses up no number. Each document is read, formatted and written
// before the next one is read. The file is written through a temporary file
// and a rename: on failure nothing is left at path (an older file there stays
// whole), false is returned and *error says why.
bool WriteManuscriptExport(const ExportSettings& settings, const ProjectModel& project,
                           const TraitsItemList& included, const QString& path, QString* error,
                           bool leaveOutUnreadable = true, const ExportTexts* onScreen = nullptr);

// The sample chapter of the export dialog's preview, laid out like a chapter
// with eight blanks for each tab, the label "Chapter 1" and the title "Lorem
// Ipsum", on a fixed Latin filler text; no title page.
QString BuildExportPreviewText(const ExportSettings& options);
// The filler text of the preview (1,289 characters, one paragraph break).
const QString& ExportPreviewSample();
