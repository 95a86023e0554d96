#pragma once
// The choices of the "Project Title" dialog's assistant and thesaurus lists:
// the entries shown, the file behind each entry and the entry to select.
// No windows.
#include <QString>
#include <QStringList>

struct FileChoices {
    QStringList entries;
    QStringList files;   // index for index with entries
    int selected = -1;   // -1 nothing
};

// Assistant files (".ast"): the entry is the name without ".ast"; the entry
// whose file equals current exactly is selected.
FileChoices AssistantChoices(const QStringList& files, const QString& current);
// Thesaurus files (".dic"): entry 0 "Main Thesaurus" for "en_thesaurus.dic",
// then the other files without ".dic"; selects the one equal to current, else entry 0.
FileChoices ThesaurusChoices(QStringList files, const QString& current);
// The stored thesaurus name for a chosen file: "" for the main thesaurus.
QString StoredThesaurusName(const QString& file);
