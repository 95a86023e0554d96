#pragma once
// The text of an EPUB book: its content documents in spine order, reduced to
// headings, paragraphs, list items and line breaks, each one paragraph, with an
// empty line between paragraphs. UTF-8 in and out. Plain C++ (libzip and
// libxml2, no Qt), shared by the "tvq" converter, its tests and its fuzz target.
//
// Nothing is extracted to disk; each entry's inflated size and the book's total
// are bounded; libxml2 loads no DTD, no external entity and nothing from the network.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assistants/LargeArray.h"

namespace epub {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Limits {
    size_t maxEntryBytes = size_t(64) << 20;    // one inflated entry
    size_t maxBookBytes = size_t(512) << 20;    // all entries read, together
};

// Where the texts of a book's documents are written, one after the other;
// large shelves may come in 2 MB pages.
class TextShelf {
public:
    TextShelf() = default;
    TextShelf(TextShelf&& other) noexcept { swap(other); }
    TextShelf& operator=(TextShelf&& other) noexcept
    {
        swap(other);
        return *this;
    }
    ~TextShelf()
    {
        if (m_data)
            tw::LargeArrayAllocator<char>().deallocate(m_data, m_capacity);
    }

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    void reserve(size_t capacity);
    void append(const char* s, size_t n)
    {
        if (n > m_capacity - m_size)
            reserve(std::max(m_size + n, 2 * m_capacity));
        std::memcpy(m_data + m_size, s, n);
        m_size += n;
    }

private:
    void swap(TextShelf& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// A book's text in the pieces it was made in: one after the other (the empty
// lines between documents among them) they are the text, which can so be
// written out without first being copied whole into one string.
class BookText {
public:
    BookText() = default;
    // The pieces point into the shelves (or at text that outlives them).
    BookText(std::vector<TextShelf> shelves, std::vector<std::string_view> pieces)
        : m_shelves(std::move(shelves)), m_pieces(std::move(pieces))
    {
    }
    BookText(BookText&&) = default;
    BookText& operator=(BookText&&) = default;
    BookText(const BookText&) = delete;
    BookText& operator=(const BookText&) = delete;

    const std::vector<std::string_view>& pieces() const { return m_pieces; }
    size_t size() const;
    std::string joined() const;

private:
    std::vector<TextShelf> m_shelves;
    std::vector<std::string_view> m_pieces;
};

// The book at path, or in memory. Throws epub::Error with a one-line reason.
std::string BookTextFromFile(const std::string& path, const Limits& limits = {});
std::string BookTextFromMemory(std::string_view zipBytes, const Limits& limits = {});
// The same text in pieces, for writing it out.
BookText BookTextPiecesFromFile(const std::string& path, const Limits& limits = {});

// One content document (XHTML, or lenient HTML when it is not well-formed XML)
// as paragraphs separated by an empty line; "" when it holds no text.
std::string DocumentText(std::string_view markup);

// The book's own title and author, as its package document names them: the
// main title (the first dc:title, or the one marked as the main one), and the
// creators that are authors (a dc:creator without a role or with the role
// "aut") joined by " and ". Blanks and line breaks made single spaces, each
// at most kLongestInfo bytes (cut before a character). UTF-8; "" where the
// book names none.
struct BookInfo {
    std::string title;
    std::string author;
};
inline constexpr size_t kLongestInfo = 200;
// Throws epub::Error as BookTextFromFile does; reads the container and the
// package document only.
BookInfo BookInfoFromFile(const std::string& path, const Limits& limits = {});
BookInfo BookInfoFromMemory(std::string_view zipBytes, const Limits& limits = {});
// The same from a package document's bytes; nothing for bytes that are not one.
BookInfo PackageInfo(std::string_view packageDocument);

} // namespace epub
