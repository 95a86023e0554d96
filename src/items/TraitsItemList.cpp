#include "items/TraitsItemList.h"

#include <algorithm>

#include "core/UserDiffData.h"
#include "imaging/PictureBudget.h"
#include "items/ArchiveFile.h"
#include "items/DamagedFile.h"
#include "items/SharedItemDictionaries.h"
#include "platform/Archive.h"
#include "platform/SafePath.h"
#include "language/DataFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

const uint32_t kPaletteColors14[14] = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA, 0xB4BF9A, 0x83B6F7,
                                       0xC0ABD8, 0x83F7BB, 0x8AC1E4, 0x8AE492, 0xC38AE4, 0xF7F183, 0x8398F7};
const uint32_t kPaletteColors5[5] = {0xC9F0F7, 0xC9CAF7, 0xF7C9E4, 0xF7CDC9, 0xEFF7C9};

namespace {

const QString kProduct = QStringLiteral("Tamblewick");
const QString kDeleteMark = QStringLiteral("*DELETE*");

// The eight fields that the set operations copy.
void copyContent(TraitsItem& to, const TraitsItem& from)
{
    to.text = from.text;
    to.color = from.color;
    to.kind = from.kind;
    to.linkId = from.linkId;
    to.colorTag = from.colorTag;
    to.note = from.note;
    to.extra1 = from.extra1;
    to.extra2 = from.extra2;
}

// Smallest stored item: empty text, four ints, extra1, empty note, extra2, image id, end byte.
constexpr uint64_t kMinItemBytes = 1 + 4 * 5 + 1 + 4 + 4 + 1;

} // namespace

TraitsItemList::TraitsItemList() = default;

TraitsItemList::~TraitsItemList()
{
    RemoveAll();
}

void TraitsItemList::RemoveAll()
{
    items.clear();
    items.shrink_to_fit();
    images.RemoveAll();
    modified = 0;
}

QString TraitsItemList::GetItemsText() const
{
    QStringList parts;
    for (const TraitsItem& it : items)
        if (!it.text.contains(QStringLiteral("#img")))
            parts.append(it.text);
    return parts.join(QStringLiteral(", "));
}

QString TraitsItemList::GetItemsAsCommaList() const
{
    QString s;
    for (const TraitsItem& it : items)
        s += it.text + u',';
    while (s.endsWith(u','))
        s.chop(1);
    return s;
}

void TraitsItemList::AppendTextsTo(QStringList& out) const
{
    for (const TraitsItem& it : items)
        out.append(it.text);
}

int TraitsItemList::GetItem(int index, TraitsItem* out) const
{
    if (!out || index < 0 || index >= int(items.size()))
        return 0;
    copyContent(*out, items[size_t(index)]);
    return 1;
}

void TraitsItemList::AddItem(const QString& text, uint32_t color, int kind, int linkId, int colorTag)
{
    TraitsItem it;
    it.text = text;
    it.color = color;
    it.kind = kind;
    it.linkId = linkId;
    it.colorTag = colorTag;
    items.push_back(std::move(it));
    modified = 1;
}

int TraitsItemList::FindOrAddItem(const QString& text, uint32_t color)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text)
            return int(i);
    AddItem(text, color, 0, 0, 0);
    return int(items.size()) - 1;
}

void TraitsItemList::AddImageItem(const QString& text, uint32_t color, int kind, int imageId)
{
    TraitsItem it;
    it.text = text;
    it.color = color;
    it.kind = kind;
    it.imageId = imageId;
    items.push_back(std::move(it));
    modified = 1;
}

void TraitsItemList::FindOrAddUserTag(const QString& text)
{
    for (const TraitsItem& it : items)
        if (it.color == kUserTagColor && it.text == text && it.colorTag == 0 && it.kind == 0 && it.linkId == 0)
            return;
    AddItem(text, kUserTagColor, 0, 0, 0);
}

void TraitsItemList::AddColorSwatch(uint32_t color, int kindValue)
{
    AddItem(QString(), color, kindValue, 0, 0);
}

int TraitsItemList::AppendItem(const TraitsItem* item)
{
    if (!item)
        return -1;
    TraitsItem it;
    copyContent(it, *item);
    items.push_back(std::move(it));
    modified = 1;
    return int(items.size()) - 1;
}

int TraitsItemList::SetOrAddItem(const TraitsItem* item)
{
    if (!item)
        return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == item->text) {
            copyContent(items[i], *item);
            return int(i);
        }
    return AppendItem(item);
}

void TraitsItemList::SetItem(int index, const TraitsItem* item)
{
    if (!item || index < 0 || index >= int(items.size()))
        return;
    copyContent(items[size_t(index)], *item);
}

void TraitsItemList::AppendItems(const TraitsItemList& other)
{
    if (&other == this) {
        const std::vector<TraitsItem> copy = items;
        items.insert(items.end(), copy.begin(), copy.end());
        if (!copy.empty())
            modified = 1;
        return;
    }
    items.insert(items.end(), other.items.begin(), other.items.end());
    if (!other.items.empty())
        modified = 1;
}

void TraitsItemList::CopyFrom(const TraitsItemList* other)
{
    if (!other || other == this)
        return;
    RemoveAll();
    AppendItems(*other);
}

void TraitsItemList::DeleteItem(int index)
{
    if (index >= 0 && index < int(items.size())) {
        const int32_t imageId = items[size_t(index)].imageId;
        items.erase(items.begin() + index);
        const bool used = std::any_of(items.begin(), items.end(),
                                      [imageId](const TraitsItem& it) { return it.imageId == imageId; });
        if (!used)
            images.Remove(imageId);
    }
    if (items.empty())
        images.RemoveAll();
}

void TraitsItemList::RemoveItem(const QString& text, uint32_t color)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text && items[i].kind == 0 && items[i].color == color) {
            items.erase(items.begin() + long(i));
            modified = 1;
            return;
        }
}

template <class Pred>
void TraitsItemList::MoveSelectedFrom(TraitsItemList& source, Pred selected)
{
    if (&source == this)
        return;
    std::vector<bool> moved(source.items.size(), false);
    for (size_t i = 0; i < source.items.size(); ++i) {
        if (!selected(source.items[i]))
            continue;
        items.push_back(source.items[i]);
        modified = 1;
        moved[i] = true;
    }
    // Only the items moved here leave the source; an item that already carried
    // the removal mark as its text is not touched.
    std::vector<TraitsItem> kept;
    kept.reserve(source.items.size());
    for (size_t i = 0; i < source.items.size(); ++i)
        if (!moved[i])
            kept.push_back(std::move(source.items[i]));
    source.items.swap(kept);
}

void TraitsItemList::MoveTextItemsFrom(TraitsItemList& source)
{
    MoveSelectedFrom(source, [](const TraitsItem& it) { return it.kind == 2; });
}

void TraitsItemList::MoveItemFrom(TraitsItemList& source, const QString& text)
{
    MoveSelectedFrom(source, [&text](const TraitsItem& it) { return it.text == text; });
}

void TraitsItemList::UpdateLinkedItems(const TraitsItemList& links)
{
    for (TraitsItem& it : items) {
        if (it.linkId == 0)
            continue;
        const auto match = std::find_if(links.items.begin(), links.items.end(),
                                        [&it](const TraitsItem& l) { return l.linkId == it.linkId; });
        if (match == links.items.end() || match->text.isEmpty())
            continue;
        const uint32_t color = match->colorTag != 0 ? match->color : it.color;
        // Only a real change marks the list: an untouched document stays unmodified.
        if (it.text == match->text && it.colorTag == match->colorTag && it.kind == match->kind && it.color == color)
            continue;
        it.text = match->text;
        it.colorTag = match->colorTag;
        it.kind = match->kind;
        it.color = color;
        modified = 1;
    }
}

void TraitsItemList::SwapItems(TraitsItemList& other) noexcept
{
    items.swap(other.items);
    images.m_entries.swap(other.images.m_entries);
    std::swap(images.m_nNextId, other.images.m_nNextId);
    std::swap(modified, other.modified);
}

void TraitsItemList::Write(tw::ArchiveWriter& ar) const
{
    ar.writeI32(int32_t(items.size()));
    for (const TraitsItem& it : items) {
        ar.writeString(it.text);
        ar.writeU32(it.color);
        ar.writeI32(it.kind);
        ar.writeI32(it.linkId);
        ar.writeI32(it.colorTag);
        ar.writeI32(it.extra1);
        ar.writeString(it.note);
        ar.writeI32(it.extra2);
        ar.writeI32(it.imageId);
        ar.writeU8(0);
    }
    images.Serialize(ar);
    ar.writeU8(0);
}

void TraitsItemList::Read(tw::ArchiveReader& ar)
{
    RemoveAll();
    const int32_t n = ar.readI32();
    if (n > 0)
        ar.checkCount(uint64_t(n), kMinItemBytes);
    for (int32_t i = 0; i < n; ++i) {
        TraitsItem it;
        it.text = ar.readString();
        it.color = ar.readU32();
        it.kind = ar.readI32();
        it.linkId = ar.readI32();
        it.colorTag = ar.readI32();
        it.extra1 = ar.readI32();
        it.note = ar.readString();
        it.extra2 = ar.readI32();
        it.imageId = ar.readI32();
        ar.readU8();
        items.push_back(std::move(it));
    }
    images.Serialize(ar);
    ar.readU8();
    modified = 0;
}

int TraitsItemList::AddPicture(const CISImageEx& picture, int maxWidth, int maxHeight)
{
    if (picture.IsEmpty())
        return 0;
    uint64_t w = picture.Width(), h = picture.Height();
    if (maxWidth > 0 && maxHeight > 0) {
        w = std::min<uint64_t>(w, uint64_t(maxWidth));
        h = std::min<uint64_t>(h, uint64_t(maxHeight));
    }
    if (!tw::FitsPixelBudget(FilePicturePixels(), w * h))
        return 0;
    return std::max(0, images.Add(picture, maxWidth, maxHeight));
}

void TraitsItemList::CollectPlaceholderNotes(QStringList& notes, const QString& listName) const
{
    for (const auto& entry : images.m_entries) {
        if (!entry->m_image.IsPlaceholder())
            continue;
        QStringList shownBy;
        for (const TraitsItem& it : items)
            if (it.imageId == entry->m_nId && !it.text.isEmpty())
                shownBy << QStringLiteral("\"%1\"").arg(it.text);
        const QString name = shownBy.isEmpty()
                                 ? QStringLiteral("picture number %1 of %2").arg(entry->m_nId).arg(listName)
                                 : QStringLiteral("the picture of %1 in %2").arg(shownBy.join(QStringLiteral(", ")), listName);
        notes << tw::imaging::PlaceholderNote(name, entry->m_image);
    }
}

int TraitsItemList::LoadFromFile(const QString& path)
{
    return LoadArchiveBlockFile(path, [this](tw::ArchiveReader& ar) { Read(ar); });
}

namespace {
QSet<QString>& ProtectedDictionaryPaths();
} // namespace

namespace {

// Moves a damaged file of the user's aside and says so; one that cannot be
// moved is never saved over while the program runs.
void keepDamagedUserFileAside(const QString& path, const QString& what, const QString& unmoved, const QString& kept)
{
    const QString aside = tw::KeepDamagedFileAside(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (aside.isEmpty()) {
        ProtectedDictionaryPaths().insert(QFileInfo(path).absoluteFilePath());
        lang::ReportError(QStringLiteral("The %1 could not be read:\n%2\n\nIt could not be moved aside either, so it "
                                         "will not be saved over; %3")
                              .arg(what, shown, unmoved));
    } else {
        lang::ReportError(QStringLiteral("The %1 could not be read:\n%2\n\nIt was kept as:\n%3\n\n%4")
                              .arg(what, shown, QDir::toNativeSeparators(aside), kept));
    }
}

} // namespace

int TraitsItemList::SaveToFile(const QString& path)
{
    if (ProtectedDictionaryPaths().contains(QFileInfo(path).absoluteFilePath())) {
        lang::ReportError(QStringLiteral("The colour palette was not saved: the damaged file it would replace is "
                                         "kept as it is:\n%1")
                              .arg(QDir::toNativeSeparators(path)));
        return 0;
    }
    if (!SaveArchiveBlockFile(path, [this](tw::ArchiveWriter& ar) { Write(ar); }))
        return 0;   // still unsaved
    modified = 0;
    return 1;
}

void TraitsItemList::EnsureDictionaryLoaded(const QString& fileName)
{
    if (dictionaryFile.isEmpty())
        LoadDictionary(fileName);
}

namespace {

// User dictionaries and palettes that could not be read nor moved aside:
// never saved over while the program runs. Window thread.
QSet<QString>& ProtectedDictionaryPaths()
{
    static QSet<QString> paths;
    return paths;
}

} // namespace

// A damaged user copy is moved aside and said; one that cannot be moved is
// never saved over while the program runs (ProtectedDictionaryPaths).
void TraitsItemList::LoadDictionary(const QString& fileName)
{
    CUserDiffData data(kProduct, QStringLiteral("Dictionaries"));
    const QString path = data.FindDataFile(fileName);
    if (path.isEmpty())
        return;
    const QString userPath = data.GetUserFilePath(fileName);
    if (!userPath.isEmpty())
        m_dictionary = SharedItemDictionary(userPath);
    CDictionary& dictionary = Dictionary();
    // The name is kept even when the file does not load (the reader has said
    // why), so that the next save writes the user's copy instead of nothing.
    dictionaryFile = fileName;
    // What is wrong with a damaged file is said once, below, with what became of it.
    QString damage;
    if (dictionary.Load(path, &damage) == 1)
        return;
    // A file the disk would not give is not damaged: it stays where it is,
    // claimed, so that no save writes over it, and has been said (or another
    // reader holds its whole words, and its saves go on).
    if (dictionary.ReadFailed()) {
        const QString factory = tw::paths::findIgnoringCase(data.GetFactoryFolder(), fileName);
        const QString shipped = factory.isEmpty() ? QString() : tw::paths::childPath(data.GetFactoryFolder(), factory);
        if (!shipped.isEmpty() && shipped != path)
            dictionary.LoadStandIn(shipped);
        // The shipped copy itself could not be read, and the writer has none:
        // a copy of the writer's saved now would hold only what was added
        // and hide the shipped words from then on.
        if (!userPath.isEmpty() && path != userPath)
            dictionary.ClaimUnreadFor(userPath);
        return;
    }
    // A damaged user copy: the shipped copy, when there is one, is the start.
    // The user's file is never saved over: it is moved aside first, and when it
    // cannot be moved the list refuses to save it.
    const QString factory = tw::paths::findIgnoringCase(data.GetFactoryFolder(), fileName);
    const QString shipped = factory.isEmpty() ? QString() : tw::paths::childPath(data.GetFactoryFolder(), factory);
    if (shipped == path) {
        // The shipped copy itself is damaged: there is no file of the user's to keep.
        if (!damage.isEmpty())
            lang::ReportError(damage);
        return;
    }
    keepDamagedUserFileAside(path, QStringLiteral("item dictionary"),
                             QStringLiteral("changes made to the dictionary now are not saved."),
                             shipped.isEmpty() ? QStringLiteral("The dictionary starts empty.")
                                               : QStringLiteral("The dictionary shipped with the program is used in "
                                                                "its place."));
    if (!shipped.isEmpty())
        dictionary.LoadStandIn(shipped);
}

int TraitsItemList::LoadSettingsPalette(const QString& fileName)
{
    CUserDiffData data(kProduct, QStringLiteral("Settings"));
    const QString path = data.FindDataFile(fileName);
    if (path.isEmpty())
        return 0;
    if (LoadFromFile(path))
        return 1;
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(data.GetUserFilePath(fileName)).absoluteFilePath())
        return 0;   // a damaged shipped copy: there is no file of the user's to keep
    if (tw::isReadFailure(path))
        return 0;   // not damaged: kept where it is and claimed (see isReadFailure)
    keepDamagedUserFileAside(path, QStringLiteral("colour palette"),
                             QStringLiteral("the default colours are used and changes to them are not saved."),
                             QStringLiteral("The default colours are used in its place."));
    return 0;
}

namespace {
bool sameSwatch(const TraitsItem& a, const TraitsItem& b)
{
    return a.color == b.color && a.text == b.text && a.kind == b.kind;
}
bool holdsSwatch(const std::vector<TraitsItem>& items, const TraitsItem& item)
{
    return std::any_of(items.begin(), items.end(), [&](const TraitsItem& i) { return sameSwatch(i, item); });
}
} // namespace

void TraitsItemList::LoadSettingsPaletteOr(const QString& fileName, const std::vector<uint32_t>& swatches)
{
    const bool loaded = LoadSettingsPalette(fileName) != 0;
    // Defaults shown for a file that could not be read only stand in for it;
    // with no file to read they are this window's own swatches.
    const QString path = CUserDiffData(kProduct, QStringLiteral("Settings")).FindDataFile(fileName);
    ownDefaults = !loaded && (path.isEmpty() || !tw::isReadFailure(path));
    if (!loaded) {
        RemoveAll();
        for (const uint32_t color : swatches)
            AddColorSwatch(color, int(color));
    }
    paletteAsRead = items;
    modified = 0;
}

int TraitsItemList::SaveSettingsPalette(const QString& fileName)
{
    CUserDiffData data(kProduct, QStringLiteral("Settings"));
    const QString userPath = data.GetUserFilePath(fileName);
    if (userPath.isEmpty())
        return 0;
    // What the palette holds now; without a readable file, what this list started from.
    TraitsItemList now;
    const QString path = data.FindDataFile(fileName);
    std::vector<TraitsItem> merged = paletteAsRead;
    if (!path.isEmpty() && now.LoadFromFile(path))
        merged = now.items;
    std::erase_if(merged, [this](const TraitsItem& item) {
        return holdsSwatch(paletteAsRead, item) && !holdsSwatch(items, item);
    });
    // A list that started from defaults of its own adds them too: they are what it showed.
    const std::vector<TraitsItem> none;
    const std::vector<TraitsItem>& fromFile = ownDefaults ? none : paletteAsRead;
    for (const TraitsItem& item : items)
        if (!holdsSwatch(fromFile, item) && !holdsSwatch(merged, item))
            merged.push_back(item);
    TraitsItemList written;
    written.items = merged;
    if (!written.SaveToFile(userPath))
        return 0;   // said; this list stays modified
    items = merged;
    paletteAsRead = std::move(merged);
    ownDefaults = false;
    modified = 0;
    return 1;
}

bool TraitsItemList::SaveDictionary()
{
    if (dictionaryFile.isEmpty())
        return true;   // no dictionary was ever loaded: nothing to keep
    CUserDiffData data(kProduct, QStringLiteral("Dictionaries"));
    const QString path = data.GetUserFilePath(dictionaryFile);
    if (path.isEmpty()) {
        lang::ReportError(QStringLiteral("The item dictionary could not be saved: ") + dictionaryFile);
        return false;
    }
    if (ProtectedDictionaryPaths().contains(QFileInfo(path).absoluteFilePath())) {
        lang::ReportError(QStringLiteral("The item dictionary was not saved: the damaged file it would replace is "
                                         "kept as it is:\n%1")
                              .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QDir().mkpath(data.GetUserFolder());
    return Dictionary().Save(path) == 1;   // a failed save has been reported
}

CDictionary& TraitsItemList::Dictionary()
{
    if (!m_dictionary)
        m_dictionary = std::make_shared<CDictionary>();
    return *m_dictionary;
}
