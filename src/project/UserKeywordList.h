#pragma once
// The project's keyword highlight categories and its spelling exceptions.
// Stored as one block of the project file and alone as a ".kwd" file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "language/WordList.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }

struct KeywordCategory {
    int32_t index = 0;
    QString name;
    QString description;
    uint32_t colour = 0;   // COLORREF 0x00BBGGRR
    CWordList words;       // kept sorted without regard to case

    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);
};

class UserKeywordList {
public:
    UserKeywordList();   // the eight default categories
    ~UserKeywordList();
    UserKeywordList(const UserKeywordList&) = delete;
    UserKeywordList& operator=(const UserKeywordList&) = delete;

    void AddCategory(int index, const QString& name, const QString& description, uint32_t colour);
    int GetCategoryCount() const { return int(m_categories.size()); }
    KeywordCategory* GetCategory(int position) const
    {
        return position >= 0 && position < int(m_categories.size()) ? m_categories[size_t(position)].get() : nullptr;
    }
    CWordList& SpellingExceptions() { return m_spelling; }
    const CWordList& SpellingExceptions() const { return m_spelling; }

    int FindWordCategory(const std::string& word) const;
    QString GetCategoryWordsText(int position) const;
    // Both store nothing and return false when the text holds words that the
    // 8-bit code page cannot hold (tw::unstorableWords): check before storing.
    bool SetCategoryWords(int position, const QString& text);
    bool SetSpellingExceptions(const QString& text);
    void RemoveAll();
    // Back to the eight default categories and no exceptions.
    void ResetToDefaults();
    void Swap(UserKeywordList& other) noexcept;

    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);

    // 1 when the file was read whole; 0 when it cannot be opened (list
    // unchanged) or is damaged (the list keeps what was read).
    int LoadFromFile(const QString& path);
    // Writes through a temporary file; 0 when it could not be written (the old
    // file is kept). error gets the reason.
    int SaveToFile(const QString& path, QString* error = nullptr) const;

private:
    std::vector<std::unique_ptr<KeywordCategory>> m_categories;
    CWordList m_spelling;
};
