/*
 * Builds the texts that ask for confirmation before a folder is removed or the Bin is emptied. The
 * items form one flat array in which a folder record is followed by its documents; both questions
 * walk it to collect shown titles and let TitleList shorten the list. Nothing is changed here, and
 * an empty result means there is nothing to ask.
 */
#include "navigation/FolderQuestions.h"

#include "project/ProjectItem.h"

namespace {

// A record's title as the tree shows it.
QString shownTitle(const ProjectItem& item)
{
    QString title = item.title.isEmpty() ? item.fileName : item.title;
    // Doubled ampersands become single ones: "Salt && Pepper" is shown as "Salt & Pepper".
    title.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return title;
}

} // namespace

QString TitleList(const QStringList& titles)
{
    QString text;
    // With 18 titles this writes 15 lines and then "... and 3 more"; with exactly 15 the last line
    // is left out.
    for (qsizetype i = 0; i < titles.size() && i < kShownTitles; ++i)
        text += QStringLiteral("\r\n- ") + titles[i];
    if (titles.size() > kShownTitles)
        text += QStringLiteral("\r\n... and %1 more").arg(titles.size() - kShownTitles);
    return text;
}

QString DeleteFolderQuestion(const ProjectItemArray& items, int folderIndex)
{
    if (folderIndex < 0 || folderIndex >= items.GetSize())
        return {};
    const QString question = QStringLiteral("Remove folder: ") + shownTitle(*items.GetAt(folderIndex)) + u'?';
    QStringList titles;
    // The end is exclusive: for a folder at 4 with end 7 the documents are 5 and 6.
    const int end = items.EndOfFolder(folderIndex);
    for (int i = folderIndex + 1; i < end; ++i)
        titles << shownTitle(*items.GetAt(i));
    if (titles.isEmpty())
        return question + QStringLiteral("\r\n\r\nThe folder holds no documents.");
    // The folder of the record just before this one is the destination. At index 0 there is none,
    // and the text then names no folder.
    const int previous = folderIndex > 0 ? items.FolderIndexOf(folderIndex - 1) : -1;
    const ProjectItem* into = previous >= 0 ? items.GetAt(previous) : nullptr;
    QString text = question + QStringLiteral("\r\n\r\nAll items inside the folder will be moved into the previous folder");
    if (into)
        text += QStringLiteral(", \"") + shownTitle(*into) + u'"';
    text += QStringLiteral(" (%1):").arg(titles.size()) + TitleList(titles);
    if (into && into->kind == ProjectItemArray::kBinKind)
        text += QStringLiteral("\r\n\r\nThey are then in the Bin, where \"Shred Items in Bin\" destroys them.");
    return text;
}

QString ShredBinQuestion(const ProjectItemArray& items)
{
    QStringList titles;
    // Follows the latest folder record: the Bin's sets it, the next other folder clears it.
    // Documents ahead of the first folder are not counted.
    bool inBin = false;
    for (int i = 0; i < items.GetSize(); ++i) {
        const ProjectItem& it = *items.GetAt(i);
        if (it.isFolder)
            inBin = it.kind == ProjectItemArray::kBinKind;
        else if (inBin)
            titles << shownTitle(it);
    }
    const qsizetype n = titles.size();
    if (n == 0)
        return {};
    // The number is filled in before the titles are appended, so a title that contains "%1" stays
    // as it is.
    return (n == 1 ? QStringLiteral("Permanently destroy %1 item in the BIN?")
                   : QStringLiteral("Permanently destroy %1 items in the BIN?"))
               .arg(n) +
           TitleList(titles) +
           QStringLiteral("\r\n\r\n This operation cannot be undone. Once the files are shreded, they are gone...");
}
