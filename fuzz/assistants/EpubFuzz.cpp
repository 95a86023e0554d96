// An EPUB book from arbitrary bytes, as the converter reads it: the zip in
// memory, the container, the package and its spine, each content document
// with libxml2. Every failure must be an epub::Error. The second half of the
// input is also read as one content document on its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "EpubSeedBook.h"
#include "FuzzSeeds.h"
#include "assistants/EpubText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    epub::Limits limits;
    limits.maxEntryBytes = size_t(4) << 20;
    limits.maxBookBytes = size_t(16) << 20;
    try {
        (void)epub::BookTextFromMemory(bytes, limits);
    } catch (const epub::Error&) {
    }
    (void)epub::DocumentText(bytes.substr(size / 2));
    return 0;
}

// Small books in the shape the converter expects: the container, the package
// and two chapters, written with libzip.
std::vector<std::string> twFuzzSeeds()
{
    const std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
        "<metadata/><manifest><item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"ch2.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>";
    const std::string ch1 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<head><title>One</title></head><body><h1>Chapter One</h1><p>It was a caf\xC3\xA9 &amp; "
                            "a bakery.</p><p>First<br/>second</p></body></html>";
    const std::string ch2 = "<html><body><h2>Chapter Two</h2><ul><li>One item</li></ul></body></html>";
    std::vector<std::string> seeds;
    for (bool second : {false, true}) {
        std::vector<std::pair<std::string, std::string>> entries = {{"mimetype", "application/epub+zip"},
                                                                    {"META-INF/container.xml", kSeedContainer},
                                                                    {"OEBPS/content.opf", package},
                                                                    {"OEBPS/ch1.xhtml", ch1}};
        if (second)
            entries.emplace_back("OEBPS/ch2.xhtml", ch2);
        const std::string zip = SeedZip("fuzz_epub_seed.epub", entries);
        if (zip.empty())
            break;
        seeds.push_back(zip);
    }
    return seeds;
}
