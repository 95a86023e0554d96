// Reads arbitrary bytes as an item list block, the whole of a colour palette
// file, with its pictures; what loaded is stored again. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSeeds.h"
#include "items/TraitsItemList.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TraitsItemList list;
    try {
        tw::ArchiveReader r(std::string_view(reinterpret_cast<const char*>(data), size));
        list.Read(r);
    } catch (const tw::ArchiveError&) {
    }
    try {
        tw::ArchiveWriter w;
        list.Write(w);
    } catch (const tw::ArchiveError&) {
    }
    return 0;
}

// Item lists as palettes and documents store them: colour swatches, linked
// and noted items, and an item with a picture.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    {
        TraitsItemList palette;
        for (int i = 0; i < 5; ++i)
            palette.AddColorSwatch(kPaletteColors5[i], int(kPaletteColors5[i]));
        tw::ArchiveWriter w;
        palette.Write(w);
        seeds.push_back(w.take());
    }
    TraitsItemList list;
    list.AddItem(QStringLiteral("Chapter One"), 0xC9F0F7, 2, 41, 3);
    TraitsItem noted;
    noted.text = QStringLiteral("Notes");
    noted.extra1 = 2;
    noted.note = QStringLiteral("https://example.org/notes");
    list.AppendItem(&noted);
    CISImageEx picture;
    picture.Create(6, 4, 24);
    picture.Fill(0x2040A0);
    list.AddImageItem(QStringLiteral("#img"), 0xE1E1E1, 0, list.images.Add(picture));
    tw::ArchiveWriter w;
    list.Write(w);
    seeds.push_back(w.take());
    return seeds;
}
