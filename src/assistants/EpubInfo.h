#pragma once
// The title and author of an EPUB book for the program (EpubText.h's
// BookInfoFromFile) come from a module of their own, "libtw_epub_info.so"
// beside the program file, opened on the first look: libzip and libxml2, and
// the crypto library and ICU that they bring, are then not loaded and
// relocated at every start of the program. This is what the module and the
// program share.
#include <cstddef>
#include <string>

namespace epub {

// A look at a book: its file, the limits of the read (see epub::Limits), and
// where the title and the author go (UTF-8).
struct InfoRequest {
    const char* path = nullptr;
    size_t maxEntryBytes = 0;
    size_t maxBookBytes = 0;
    std::string* title = nullptr;
    std::string* author = nullptr;
};

// The layout of InfoRequest the module and the program agree on.
inline constexpr int kInfoModuleVersion = 1;

} // namespace epub

// The module's one entry point: 1 when the book was read, 0 when it could not
// be (damaged, too large, not a book), -1 when the module has another layout.
extern "C" int twEpubBookInfo(int version, const epub::InfoRequest& request);
