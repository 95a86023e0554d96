#pragma once
// The coloured item list behind every tag list, trait cloud, link list and
// colour palette: items with a text, colours, an optional link to a project
// document, a note and an optional picture; the pictures; and the item
// dictionary the clouds offer new items from.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QRect>
#include <QString>
#include <QStringList>

#include "imaging/ImageCollection.h"
#include "language/Dictionary.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }

struct TraitsItem {
    QString text;
    QRect rect;                  // where a cloud last drew it; never stored
    uint32_t color = 0xE1E1E1;   // COLORREF
    int32_t colorTag = 0;
    int32_t kind = 0;
    int32_t linkId = 0;
    int32_t extra1 = 0;
    int32_t extra2 = 0;
    QString note;
    int32_t imageId = 0;
    int32_t state = -1;          // owned by the cloud; never stored
};

class TraitsItemList {
public:
    static constexpr uint32_t kUserTagColor = 0xE5E0D8;

    TraitsItemList();
    ~TraitsItemList();
    TraitsItemList(const TraitsItemList&) = delete;
    TraitsItemList& operator=(const TraitsItemList&) = delete;

    std::vector<TraitsItem> items;
    CImageCollection images;
    int itemHeight = 25;
    QString dictionaryFile;
    int modified = 0;

    int GetSize() const { return int(items.size()); }

    void RemoveAll();
    QString GetItemsText() const;
    QString GetItemsAsCommaList() const;
    void AppendTextsTo(QStringList& out) const;
    int GetItem(int index, TraitsItem* out) const;
    void AddItem(const QString& text, uint32_t color, int kind, int linkId, int colorTag);
    int FindOrAddItem(const QString& text, uint32_t color);
    void AddImageItem(const QString& text, uint32_t color, int kind, int imageId);
    void FindOrAddUserTag(const QString& text);
    void AddColorSwatch(uint32_t color, int kindValue);
    int AppendItem(const TraitsItem* item);
    int SetOrAddItem(const TraitsItem* item);
    void SetItem(int index, const TraitsItem* item);
    void AppendItems(const TraitsItemList& other);
    void CopyFrom(const TraitsItemList* other);
    void DeleteItem(int index);
    void RemoveItem(const QString& text, uint32_t color);
    void MoveTextItemsFrom(TraitsItemList& source);
    void MoveItemFrom(TraitsItemList& source, const QString& text);
    void UpdateLinkedItems(const TraitsItemList& links);
    // Exchanges items, pictures and flags (not the dictionary) with another list.
    void SwapItems(TraitsItemList& other) noexcept;

    // The item list block. Writing leaves the modified flag alone (whoever
    // stored the block clears it once the file is written). Reading throws
    // tw::ArchiveError on short or damaged input; the items read so far stay.
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);

    // The pictures and the budget of the file they are stored in: the pixels
    // the list's pictures take when read back; a note naming each picture
    // kept as a placeholder (by the items that show it); and the pixels of
    // every picture of the file that holds the list, its neighbours' too
    // (filePicturePixels, set by a document that stores more than the list;
    // unset, the list's own), which a picture added to the list is checked
    // against (tw::imaging::FitsPictureBudget).
    uint64_t PicturePixels() const { return images.StoredPixels(); }
    void CollectPlaceholderNotes(QStringList& notes, const QString& listName) const;
    std::function<uint64_t()> filePicturePixels;
    uint64_t FilePicturePixels() const { return filePicturePixels ? filePicturePixels() : PicturePixels(); }
    // Adds a copy of the picture, cut to maxWidth x maxHeight (CImageCollection::Add),
    // when the file holding the list has room for it: its id; 0 when it has
    // not (or the picture is empty, or no memory).
    int AddPicture(const CISImageEx& picture, int maxWidth, int maxHeight);

    // Colour palette files (".clr": one item list block). LoadFromFile gives 1
    // when read whole, 0 when missing or damaged. SaveToFile writes through a
    // temporary file: 0 when it could not be written (the old file is kept).
    int LoadFromFile(const QString& path);
    int SaveToFile(const QString& path);
    // A palette of the "Settings" data folder: the user's copy, else the
    // shipped one; 1 when read. A damaged user copy is moved aside as
    // "<name>.damaged-<date>-<time>" and said, so that the defaults the caller
    // puts in its place are saved beside it; one that cannot be moved is never
    // saved over while the program runs (SaveToFile gives 0 and says why).
    int LoadSettingsPalette(const QString& fileName);
    // LoadSettingsPalette, or without a readable copy the given swatches; the
    // list is then unmodified and remembers what it holds as paletteAsRead.
    void LoadSettingsPaletteOr(const QString& fileName, const std::vector<uint32_t>& swatches);
    // Saves a palette of the "Settings" data folder to the user's copy. Every
    // window that shows the palette keeps its own list, so the file is written
    // from what it holds now (another window may have saved a colour since)
    // plus this list's own changes since paletteAsRead: the swatches it
    // dropped go, the ones it added come. The list then holds what was
    // written. 0 when it could not be written (the list stays modified).
    int SaveSettingsPalette(const QString& fileName);
    // The palette as it was read or last saved, by whoever filled the list,
    // and whether it was the list's own defaults with no file to read (every
    // swatch of the list then counts as the list's own; defaults shown for a
    // file that could not be read are not).
    std::vector<TraitsItem> paletteAsRead;
    bool ownDefaults = false;

    // Item dictionary in the "Dictionaries" data folder: the user's copy, else
    // the shipped one. A damaged user copy is reported and the shipped copy
    // taken in its place; the name is kept, so SaveDictionary writes the user's
    // copy (through a temporary file) or reports why it could not: false then.
    // Every list of the program that uses one file shares one copy of it (two
    // open sheets never save over each other's additions); loading reads the
    // file again into that copy, for every list that holds it, and so does a
    // save of the file by a window with a copy of its own
    // (SharedItemDictionaries.h). Window thread.
    void EnsureDictionaryLoaded(const QString& fileName);
    void LoadDictionary(const QString& fileName);
    bool SaveDictionary();
    // The list's item dictionary: the shared copy of its file once one was
    // loaded, else an empty one of the list's own.
    CDictionary& Dictionary();

private:
    template <class Pred> void MoveSelectedFrom(TraitsItemList& source, Pred selected);

    std::shared_ptr<CDictionary> m_dictionary;
};

// Default swatch sets of the palettes (COLORREF values).
extern const uint32_t kPaletteColors14[14];
extern const uint32_t kPaletteColors5[5];
