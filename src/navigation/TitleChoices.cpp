/*
 * Builds parallel lists of shown names and file names, so that a selected index leads straight
 * back to its file. The thesaurus list puts its main file first under a fixed caption, and that
 * file is stored as an empty name.
 */
#include "navigation/TitleChoices.h"

FileChoices AssistantChoices(const QStringList& files, const QString& current)
{
    FileChoices c;
    for (const QString& f : files) {
        c.files.append(f);
        QString entry = f;
        c.entries.append(entry.remove(QStringLiteral(".ast")));
        // The file was just appended, so its index is the size less one.
        if (f == current)
            c.selected = int(c.files.size()) - 1;
    }
    return c;
}

FileChoices ThesaurusChoices(QStringList files, const QString& current)
{
    const QString main = QStringLiteral("en_thesaurus.dic");
    // Taken out here so that it is not listed twice, as it gets entry 0 below.
    files.removeOne(main);
    FileChoices c;
    c.entries.append(QStringLiteral("Main Thesaurus"));
    c.files.append(main);
    for (const QString& f : files) {
        c.files.append(f);
        QString entry = f;
        c.entries.append(entry.remove(QStringLiteral(".dic")));
        if (f == current)
            c.selected = int(c.files.size()) - 1;
    }
    if (c.selected < 0)
        c.selected = 0;
    return c;
}

QString StoredThesaurusName(const QString& file)
{
    return file.toLower() == QStringLiteral("en_thesaurus.dic") ? QString() : file;
}
