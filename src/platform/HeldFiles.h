#pragma once
// The files the writer's open work lives in: the open project's documents,
// their side files and the project file, and the file of every open tab. A
// holder of such files names them here while it holds them, so that a save
// dialog whose choice would replace one asks by name first: the dialog's own
// question only says that a file of that name is there, and numbered file
// names do not say which document they are. getSaveFileName asks for every
// save dialog; a command that writes more files beside the chosen one asks
// about those with mayReplaceHeldFiles. Window thread only.
#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

namespace tw {

// How a chosen file stands to a held one: the same file, or a file beside it
// under its name (same folder, same name up to the last dot: its side files).
// A chosen link is taken as the file it names.
enum class HeldFileMatch { None, Same, Beside };
HeldFileMatch matchHeldFile(const QString& held, const QString& chosen);

// Names a file its holder keeps, for a question ("the document "One" in
// "Manuscript""); "" for a file it does not keep.
using HeldFileNamer = std::function<QString(const QString& path)>;

// A holder's registration, for the life of this object.
class HeldFiles {
public:
    explicit HeldFiles(HeldFileNamer namer);
    ~HeldFiles();
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

    QString nameOf(const QString& path) const { return m_namer ? m_namer(path) : QString(); }

private:
    HeldFileNamer m_namer;
};

// What the first holder that keeps path calls it; "" when no holder keeps it
// or no file is there (nothing of the writer's would be replaced).
QString heldFileName(const QString& path);

// Before a command replaces files the writer chose: when holders keep some of
// targets, asks once, naming each (Yes and No, No the default); true when
// none is kept or the writer answered Yes. caption: the command's own (its
// dialog's title), or the program's when empty.
bool mayReplaceHeldFiles(QWidget* parent, const QStringList& targets, const QString& caption = QString());

} // namespace tw
