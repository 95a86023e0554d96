/*
 * Both lookup and replacement walk the list comparing exact names, so Add never appends a second
 * entry for a name it finds.
 */
#include "imaging/NamedImageCache.h"

const CISImageEx* NamedImageCache::Find(const QString& name, int* value) const
{
    for (const auto& e : m_entries) {
        if (e->m_strName == name) {
            if (value)
                *value = e->m_nValue;
            // Entries are held by pointer, so this address outlives growth of the list, but not
            // RemoveAll.
            return &e->m_image;
        }
    }
    return nullptr;
}

void NamedImageCache::Add(const CISImageEx& image, const QString& name, int value)
{
    for (auto& e : m_entries) {
        if (e->m_strName == name) {
            e->m_nValue = value;
            e->m_image.Copy(image);
            return;
        }
    }
    auto entry = std::make_unique<NamedImage>();
    entry->m_strName = name;
    entry->m_image.Copy(image);
    entry->m_nValue = value;
    m_entries.push_back(std::move(entry));
}

NamedImageCache& AppImageCache()
{
    static NamedImageCache cache;
    return cache;
}
