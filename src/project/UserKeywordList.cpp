/*
 * Holds highlight categories, each with a colour and a word list, and a separate list of spelling
 * exceptions. Text typed by the user passes through replaceWords, which stores it as sorted
 * Windows-1252 words for FindWordCategory to search. Write and Read carry the whole set through an
 * archive in one fixed order, and the file functions wrap that same block.
 */
#include "project/UserKeywordList.h"

#include "items/ArchiveFile.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/StorableWords.h"

namespace {

// The check comes before any change, so a refused text leaves the list as it was. Line breaks
// count as commas: "a\r\nb,c" is stored as a, b and c. Only the pair "\r\n" is turned into a
// comma.
bool replaceWords(CWordList& list, const QString& text)
{
    if (!tw::unstorableWords(text).isEmpty())
        return false;
    std::string bytes = tw::cp::toCp1252(text);
    lang::ReplaceAll(bytes, "\r\n", ",");
    list.RemoveAll();
    list.AddOrCountCommaSeparated(bytes);
    if (list.GetSize() > 1)
        list.SortNoCase();
    return true;
}

// Smallest category record: index, two empty strings, colour, empty word list, end byte.
constexpr uint64_t kMinCategoryBytes = 4 + 1 + 1 + 4 + 5 + 1;

} // namespace

// Read takes the fields in exactly this order, so a change here needs the same change there. The
// closing zero byte is read back and ignored.
void KeywordCategory::Write(tw::ArchiveWriter& ar) const
{
    ar.writeI32(index);
    ar.writeString(name);
    ar.writeString(description);
    ar.writeU32(colour);
    words.Write(ar);
    ar.writeU8(0);
}

void KeywordCategory::Read(tw::ArchiveReader& ar)
{
    index = ar.readI32();
    name = ar.readString();
    description = ar.readString();
    colour = ar.readU32();
    words.Read(ar);
    ar.readU8();
}

UserKeywordList::UserKeywordList()
{
    ResetToDefaults();
}

UserKeywordList::~UserKeywordList()
{
    RemoveAll();
}

void UserKeywordList::ResetToDefaults()
{
    RemoveAll();
    m_spelling.RemoveAll();
    // Colours have blue in the high byte, so 0x0000FF is red and 0xFF0000 is blue.
    AddCategory(0, QStringLiteral("Common mistakes"), QStringLiteral("Bad habits and usual errors"), 0x0000FF);
    AddCategory(1, QStringLiteral("Reconsider"), QStringLiteral("Words you use too often"), 0xFF0000);
    AddCategory(2, QStringLiteral("Cyan"), QStringLiteral("Words will be highlited in cyan"), 0xFFD41C);
    AddCategory(3, QStringLiteral("Purple"), QStringLiteral("Words will be highlited in purple"), 0xFF1CCA);
    AddCategory(4, QStringLiteral("Red"), QStringLiteral("Words will be highlited in red"), 0x1C3AFF);
    AddCategory(5, QStringLiteral("Green"), QStringLiteral("Words will be highlited in green"), 0x1CFF5C);
    AddCategory(6, QStringLiteral("Blue"), QStringLiteral("Words will be highlited in blue"), 0xFF631C);
    AddCategory(7, QStringLiteral("Yellow"), QStringLiteral("Words will be highlited in yellow"), 0x1CD4F0);
}

void UserKeywordList::AddCategory(int index, const QString& name, const QString& description, uint32_t colour)
{
    auto c = std::make_unique<KeywordCategory>();
    c->index = index;
    c->name = name;
    c->description = description;
    c->colour = colour;
    m_categories.push_back(std::move(c));
}

int UserKeywordList::FindWordCategory(const std::string& word) const
{
    // When several categories hold the word, the first in list order wins. The result is the
    // category's stored index, which need not be its position in the list.
    for (const auto& c : m_categories)
        if (c->words.FindSortedNoCase(word) >= 0)
            return c->index;
    return -1;
}

QString UserKeywordList::GetCategoryWordsText(int position) const
{
    const KeywordCategory* c = GetCategory(position);
    return c ? tw::cp::fromCp1252(c->words.JoinComma()) : QString();
}

bool UserKeywordList::SetCategoryWords(int position, const QString& text)
{
    KeywordCategory* c = GetCategory(position);
    return c && replaceWords(c->words, text);
}

bool UserKeywordList::SetSpellingExceptions(const QString& text)
{
    return replaceWords(m_spelling, text);
}

void UserKeywordList::RemoveAll()
{
    m_categories.clear();
}

void UserKeywordList::Swap(UserKeywordList& other) noexcept
{
    // Category objects change owner without being copied, so a pointer from GetCategory stays
    // valid but now belongs to the other list.
    m_categories.swap(other.m_categories);
    std::swap(m_spelling, other.m_spelling);
}

void UserKeywordList::Write(tw::ArchiveWriter& ar) const
{
    ar.writeI32(int32_t(m_categories.size()));
    for (const auto& c : m_categories)
        c->Write(ar);
    m_spelling.Write(ar);
    ar.writeU8(0);
}

void UserKeywordList::Read(tw::ArchiveReader& ar)
{
    RemoveAll();
    const int32_t n = ar.readI32();
    // Each record takes at least 16 bytes, so 1000 categories need 16000; the count is checked
    // before any record is made. A negative count skips both check and loop and reads as no
    // categories.
    if (n > 0)
        ar.checkCount(uint64_t(n), kMinCategoryBytes);
    for (int32_t i = 0; i < n; ++i) {
        auto c = std::make_unique<KeywordCategory>();
        c->Read(ar);
        // Added only after its record was read, so an exception leaves the earlier categories and
        // no half-read one.
        m_categories.push_back(std::move(c));
    }
    m_spelling.Read(ar);
    ar.readU8();
}

int UserKeywordList::LoadFromFile(const QString& path)
{
    // Read works directly on this list and empties it first, so a damaged file costs the old
    // categories.
    return LoadArchiveBlockFile(path, [this](tw::ArchiveReader& ar) { Read(ar); });
}

int UserKeywordList::SaveToFile(const QString& path, QString* error) const
{
    return SaveArchiveBlockFile(path, [this](tw::ArchiveWriter& ar) { Write(ar); }, error);
}
