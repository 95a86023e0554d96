#pragma once
// Pictures kept under their file names, already fitted and flattened, so that
// each is read from disk once per cache. Entries are replaced by name, never
// evicted; names are compared exactly (case-sensitive).
#include <memory>
#include <vector>

#include <QString>

#include "imaging/ISImageEx.h"

struct NamedImage {
    QString m_strName;
    CISImageEx m_image;
    int m_nValue = 0;   // a number stored with the picture (a colour for the combo box)
};

class NamedImageCache {
public:
    NamedImageCache() = default;
    ~NamedImageCache() { RemoveAll(); }
    NamedImageCache(const NamedImageCache&) = delete;
    NamedImageCache& operator=(const NamedImageCache&) = delete;

    // The first entry of exactly that name, with its value; null (value untouched) when none.
    const CISImageEx* Find(const QString& name, int* value = nullptr) const;
    // Replaces the entry of that name (value and a copy of the image) or appends one.
    void Add(const CISImageEx& image, const QString& name, int value);
    void RemoveAll() { m_entries.clear(); }
    size_t GetSize() const { return m_entries.size(); }

    std::vector<std::unique_ptr<NamedImage>> m_entries;   // in the order of adding
};

// The application's shared cache (picture windows and the project window).
// Used on the user-interface thread only.
NamedImageCache& AppImageCache();
