#pragma once
// The thesaurus pane's list of thesauri: the main thesaurus always first as
// "140K General Thesaurus", then every other ".dic" file of the Dictionaries
// data folders; the dictionary in use and the last other one chosen, between
// which "Swap Dictionaries" switches. No windows: the pane's combo shows
// m_Items and keeps its selection equal to m_Selected.
#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

struct DictionaryItem {
    QString text;
    QString picture;   // a path, or "" for the list's default picture
};

class DictionaryChoice {
public:
    static QString MainFile() { return QStringLiteral("en_thesaurus.dic"); }
    // Finds a data file of the Dictionaries folders ("" when there is none).
    using FindFile = std::function<QString(const QString& name)>;

    QString m_Current;
    QString m_LastOther;
    QStringList m_FileNames;
    std::vector<DictionaryItem> m_Items;
    QString m_DefaultPicture;
    int m_Selected = -1;

    // Rebuilds the list from the listed ".dic" names (user and shipped merged);
    // the main thesaurus ends up selected.
    void Fill(QStringList listed, const FindFile& find);
    // The selected file name becomes the one in use (and the last other one,
    // unless it is the main thesaurus); returns it, "" with no selection.
    QString Apply();
    // Selects and applies the named file; "" when it is not listed.
    QString Switch(const QString& name);
    // Selects the named file without applying it; false when it is not listed.
    bool SelectName(const QString& name);
    // Rebuilds the list and selects the file that was selected, when it is still
    // there (nothing is applied). Nothing happens without a selection.
    void Reload(const QStringList& listed, const FindFile& find);
    // The file "Swap Dictionaries" switches to: the last other one from the
    // main thesaurus, the main thesaurus from any other; "" while no other was chosen.
    QString SwapTarget() const;

private:
    int IndexOf(const QString& name) const { return int(m_FileNames.indexOf(name)); }
};
