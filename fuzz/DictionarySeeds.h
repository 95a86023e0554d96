#pragma once
// Dictionary files for the seeds of the targets that read them, written by
// the dictionary's own writer.
#include <cstring>
#include <string>
#include <vector>

#include "imaging/ISImageEx.h"
#include "language/Dictionary.h"
#include "platform/Archive.h"

struct SeedEntry {
    const char* word;
    const char* text;
    int value;
    int kind;
};

// A dictionary of the entries, in the second format when asked, with a small
// picture entry under pictureWord when one is named.
inline std::string DictionarySeed(bool second, const std::vector<SeedEntry>& entries, const char* description,
                                  const char* pictureWord)
{
    CDictionary d;
    d.secondFormat = second ? 1 : 0;
    d.description = QString::fromLatin1(description);
    for (const SeedEntry& e : entries)
        d.wordStore.AddEntry(e.word, e.text, e.value, 0, uint8_t(e.kind));
    if (pictureWord) {
        CISImageEx picture;
        picture.Create(4, 3, 24);
        picture.Fill(0x2080C0);
        const int id = d.AddImage(picture);
        d.wordStore.AddEntry(pictureWord, "<#IMG:" + std::to_string(id) + ">", int32_t(std::strlen(pictureWord)), 0,
                             104);
    }
    tw::ArchiveWriter w;
    d.Write(w);
    return w.take();
}
