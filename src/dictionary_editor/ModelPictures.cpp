// Pictures in the dictionary editor: "+ Add Image", a picture file dropped on
// the dialog, and "All Images".
#include "dictionary_editor/DictionaryEditorModel.h"

#include "dictionary_editor/EntryImages.h"
#include "imaging/PictureFormats.h"
#include "language/Dictionary.h"
#include "platform/CodePage.h"
#include "platform/StorableWords.h"
#include "platform/UiHooks.h"

namespace dicted {

bool DictionaryEditorModel::pictureHeadWordReady()
{
    if (m_SearchText.isEmpty() || !m_Dictionary || m_LexiconMode)
        return false;
    if (m_HeadHash == 0) {
        // A head word the code page cannot hold is refused with the reason,
        // as Add Head Word refuses it, before anything is asked or stored.
        if (!tw::wordsCanBeStored(m_ParentWindow, m_SearchText))
            return false;
        const QString question =
            QStringLiteral("The Head Word: ") + m_SearchText + QStringLiteral(" doesn't exist yet.\r\nAdd it?");
        if (tw::ui::messageBox(m_ParentWindow, question, QString(), tw::ui::MB_YESNO) != tw::ui::IDYES)
            return false;
        m_HeadWord = tw::cp::lower8(tw::cp::toCp1252(m_SearchText));
    }
    return true;
}

int DictionaryEditorModel::AddImageFile(const QString& path)
{
    UndoStep step(*this, QStringLiteral("Add Image"));
    QString refused;
    if (!dicted::AddImageFile(*m_Dictionary, m_HeadWord, path, &refused)) {
        if (!refused.isEmpty())
            tw::ui::messageBox(m_ParentWindow, refused, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return 0;
    }
    m_Modified = 1;
    m_Status = PictureStatusText(*m_Dictionary);
    return 1;
}

void DictionaryEditorModel::OnAddImage()
{
    if (!LeaveEntry() || !pictureHeadWordReady())
        return;
    const QString path =
        tw::ui::getOpenFileName(m_ParentWindow, QStringLiteral("Load image file"), PictureFolder(), tw::imaging::PictureOpenFilter(),
                                tw::ui::StartIn::Pictures);
    if (path.isEmpty())
        return;
    UndoStep step(*this, QStringLiteral("Add Image"));
    const bool added = AddImageFile(path);
    RememberPictureFolder(path);
    // A new dictionary's first picture makes its head word the start entry.
    if (added && m_Dictionary->GetEntryCount() == 1)
        m_StartEntry = tw::cp::fromCp1252(m_HeadWord);
    ShowEntries(m_HeadWord, 0);
}

void DictionaryEditorModel::OnDropFiles(const QString& path)
{
    if (path.isEmpty() || !LeaveEntry() || !pictureHeadWordReady())
        return;
    UndoStep step(*this, QStringLiteral("Add Image"));
    if (AddImageFile(path) && m_Dictionary->GetEntryCount() == 1) {
        m_StartEntry = tw::cp::fromCp1252(m_HeadWord);
        enable(kStartEntryEdit, m_StartEntry.isEmpty());
    }
    ShowEntries(m_HeadWord, 0);
}

void DictionaryEditorModel::OnAllImages()
{
    if (m_LexiconMode || m_MainThesaurusMode || !m_Dictionary || !LeaveEntry())
        return;
    // The pictures are listed as one image entry of the reserved head word,
    // made for the list alone: the dictionary is not touched, so a head word
    // "#images#" of its own keeps its entries.
    DictionaryEntry listing;
    DictionaryEntry::SetTextUncompressed(listing, AllImagesText(*m_Dictionary));
    listing.tags[0] = kKindImage;
    m_SearchText.clear();
    listEntries(kAllImagesWord, {{&listing, EntryKey{}}}, 0, 0, 0);
    m_Graph.PopHistory();
    m_HeadHash = 0;
    m_HeadWord.clear();
    m_ShownWord.clear();
}

} // namespace dicted
