/*
 * Keeps the list of thesauri as two parallel lists, file names and display items, with the main
 * thesaurus in row 0. Fill rebuilds both, Apply commits the selected row, and Switch and Reload
 * build on these. m_LastOther outlives a refill, so swapping still has a target afterwards.
 */
#include "thesaurus/DictionaryChoice.h"

void DictionaryChoice::Fill(QStringList listed, const FindFile& find)
{
    m_Items.clear();
    m_Selected = -1;
    m_DefaultPicture = find ? find(QStringLiteral("userdic.jpg")) : QString();
    m_FileNames.clear();
    // Taken out of the listing first, so the main file is not added a second time below row 0.
    if (const qsizetype i = listed.indexOf(MainFile()); i >= 0)
        listed.removeAt(i);
    m_FileNames.append(MainFile());
    m_Items.push_back({QStringLiteral("140K General Thesaurus"), find ? find(QStringLiteral("en_thesaurus.jpg")) : QString()});
    for (const QString& name : listed) {
        m_FileNames.append(name);
        QString text = name;
        text.remove(QStringLiteral(".dic"));
        // For "medical.dic" the text is "medical" and the picture looked up is "medical.jpg". A
        // dot in first place does not count as an extension.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot > 0 ? name.left(dot) : name;
        m_Items.push_back({text, find ? find(base + QStringLiteral(".jpg")) : QString()});
    }
    m_Current = MainFile();
    m_Selected = 0;
}

QString DictionaryChoice::Apply()
{
    if (m_Selected < 0 || m_Selected >= m_FileNames.size())
        return {};
    const QString name = m_FileNames[m_Selected];
    // The main thesaurus is not recorded, since SwapTarget needs a different file to return to.
    if (name != MainFile())
        m_LastOther = name;
    m_Current = name;
    return name;
}

QString DictionaryChoice::Switch(const QString& name)
{
    // An unlisted name leaves the selection and the current file as they were.
    const int i = IndexOf(name);
    if (i < 0)
        return {};
    m_Current = name;
    m_Selected = i;
    return Apply();
}

bool DictionaryChoice::SelectName(const QString& name)
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    m_Current = name;
    m_Selected = i;
    return true;
}

void DictionaryChoice::Reload(const QStringList& listed, const FindFile& find)
{
    if (m_Selected < 0 || m_Selected >= m_FileNames.size())
        return;
    // Copied before Fill empties the list. If the file has gone, SelectName fails and Fill's
    // choice, the main thesaurus, stands.
    const QString kept = m_FileNames[m_Selected];
    Fill(listed, find);
    SelectName(kept);
}

QString DictionaryChoice::SwapTarget() const
{
    // Goes by the selected row: with "medical.dic" chosen last, row 0 yields "medical.dic" and
    // other rows yield the main file.
    if (m_LastOther.isEmpty())
        return {};
    return m_Selected == 0 ? m_LastOther : MainFile();
}
