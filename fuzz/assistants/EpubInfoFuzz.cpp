// The title and author of an EPUB book from arbitrary bytes, as the style
// assistant builder reads them: the bytes as a package document, and as a
// whole book (the zip in memory, its container and its package document).
// Every failure of the book must be an epub::Error; the names stay within
// their length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "EpubSeedBook.h"
#include "FuzzSeeds.h"
#include "assistants/EpubText.h"

namespace {

void check(const epub::BookInfo& info)
{
    if (info.title.size() > epub::kLongestInfo || info.author.size() > epub::kLongestInfo)
        std::abort();
}

// Package documents of both generations: EPUB 2 with roles as attributes,
// EPUB 3 with roles and the main title in refining entries.
const char* const kPackages[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
    "<dc:title>Pride and Prejudice</dc:title><dc:creator opf:role=\"aut\" opf:file-as=\"Austen, Jane\">Jane "
    "Austen</dc:creator><dc:creator opf:role=\"edt\">An Editor</dc:creator></metadata>"
    "<manifest><item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
    "<spine><itemref idref=\"c1\"/></spine></package>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title id=\"s\">A Subtitle</dc:title>"
    "<dc:title id=\"t\">The Caf\xC3\xA9</dc:title><meta refines=\"#t\" property=\"title-type\">main</meta>"
    "<dc:creator id=\"a1\">First  Author</dc:creator><meta refines=\"#a1\" property=\"role\" "
    "scheme=\"marc:relators\">aut</meta><dc:creator id=\"a2\">Second Author</dc:creator>"
    "<dc:creator id=\"i\">An Illustrator</dc:creator><meta refines=\"#i\" property=\"role\">ill</meta></metadata>"
    "<manifest/><spine/></package>",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(epub::PackageInfo(bytes));
    epub::Limits limits;
    limits.maxEntryBytes = size_t(4) << 20;
    limits.maxBookBytes = size_t(16) << 20;
    try {
        check(epub::BookInfoFromMemory(bytes, limits));
    } catch (const epub::Error&) {
    }
    return 0;
}

// The package documents alone, and a small book holding each, written with libzip.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds(std::begin(kPackages), std::end(kPackages));
    for (const char* package : kPackages) {
        const std::string zip = SeedZip("fuzz_epub_info_seed.epub",
                                        {{"META-INF/container.xml", kSeedContainer}, {"OEBPS/content.opf", package}});
        if (zip.empty())
            break;
        seeds.push_back(zip);
    }
    return seeds;
}
