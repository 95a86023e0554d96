#include "assistants/EpubText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <libdeflate.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include "assistants/LargeArray.h"
#include "platform/Cores.h"

namespace epub {

namespace {

// --- libxml2 without outside loads ------------------------------------------

xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

struct XmlSetup {
    XmlSetup()
    {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
    }
};

void ensureXml()
{
    static XmlSetup setup;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int kHtmlOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER;

DocPtr parseXml(std::string_view bytes)
{
    ensureXml();
    if (bytes.size() > size_t(INT32_MAX))
        return nullptr;
    return DocPtr(xmlReadMemory(bytes.data(), int(bytes.size()), "book.xml", nullptr, kXmlOptions));
}

bool declaresEncoding(std::string_view bytes)
{
    std::string head(bytes.substr(0, 2048));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return head.find("charset") != std::string::npos || head.find("encoding=") != std::string::npos;
}

DocPtr parseMarkup(std::string_view bytes)
{
    if (DocPtr doc = parseXml(bytes))
        return doc;
    if (bytes.size() > size_t(INT32_MAX))
        return nullptr;
    // Not well-formed XML (often HTML entities such as &nbsp; without a DTD):
    // the lenient HTML parser, which knows them.
    const char* encoding = declaresEncoding(bytes) ? nullptr : "UTF-8";
    return DocPtr(htmlReadMemory(bytes.data(), int(bytes.size()), "book.html", encoding, kHtmlOptions));
}

std::string lower(const char* s)
{
    std::string out = s ? s : "";
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

template <class Fn>
void forEachElement(xmlNode* node, Fn&& fn, int depth = 0)
{
    // Deeply nested markup is cut rather than followed to the end of the stack.
    if (depth > 256)
        return;
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            fn(n);
            forEachElement(n->children, fn, depth + 1);
        }
    }
}

// --- text of a content document ---------------------------------------------

// The paragraphs of a document's text, written straight after what the
// shelf already holds, with an empty line between two of them; whitespace
// runs become one space.
class TextCollector {
public:
    explicit TextCollector(TextShelf& out) : m_out(out), m_start(out.size()) {}
    void text(const char* s)
    {
        const char* const end = s + std::strlen(s);
        while (*s) {
            if (kindOf(*s) == kSpace) {
                while (kindOf(*s) == kSpace)
                    ++s;
                // A space counts only inside a paragraph.
                m_space = m_inParagraph;
                continue;
            }
            if (!m_inParagraph) {
                if (m_out.size() > m_start)
                    append("\n\n", 2);
                m_inParagraph = true;
            } else if (m_space) {
                append(" ", 1);
            }
            m_space = false;
            // Words with single blanks between them stay as they are: copied whole.
            const char* start = s;
            s = endOfWords(s, end);
            append(start, size_t(s - start));
        }
    }
    void flush()
    {
        m_inParagraph = false;
        m_space = false;
    }
    // Where the document's text lies on the shelf.
    size_t start() const { return m_start; }
    size_t size() const { return m_out.size() - m_start; }

private:
    void append(const char* s, size_t n) { m_out.append(s, n); }

    // The end of the words from s on (s is text; end is where the string's
    // terminating zero is): the first character that is not text and not a
    // single blank between two pieces of text.
    static const char* endOfWords(const char* s, [[maybe_unused]] const char* end)
    {
#if defined(__SSE2__)
        // Sixteen characters at a time while they and the one after them
        // lie before the end of the string.
        const __m128i blank = _mm_set1_epi8(' '), zero = _mm_setzero_si128(), tab = _mm_set1_epi8('\t'),
                      lineFeed = _mm_set1_epi8('\n'), formFeed = _mm_set1_epi8('\f'), ret = _mm_set1_epi8('\r');
        auto notText = [&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, zero)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lineFeed))),
                                _mm_or_si128(_mm_cmpeq_epi8(v, formFeed), _mm_cmpeq_epi8(v, ret)));
        };
        while (end - s >= 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
            const __m128i isBlank = _mm_cmpeq_epi8(here, blank);
            const __m128i stop = _mm_or_si128(_mm_andnot_si128(isBlank, notText(here)),
                                              _mm_and_si128(isBlank, notText(next)));
            if (const int mask = _mm_movemask_epi8(stop))
                return s + __builtin_ctz(unsigned(mask));
            s += 16;
        }
#endif
        for (;;) {
            while (kindOf(*s) == kText)
                ++s;
            if (s[0] != ' ' || kindOf(s[1]) != kText)
                return s;
            ++s;
        }
    }

    enum Kind : uint8_t { kText, kSpace, kEnd };
    static Kind kindOf(char c)
    {
        static const auto kinds = [] {
            std::array<Kind, 256> k{};
            k[0] = kEnd;
            for (const unsigned char c : {' ', '\t', '\n', '\r', '\f'})
                k[c] = kSpace;
            return k;
        }();
        return kinds[static_cast<unsigned char>(c)];
    }

    TextShelf& m_out;
    size_t m_start;
    bool m_inParagraph = false;   // the paragraph being collected has text
    bool m_space = false;         // whitespace came after its last text
};

bool isSkipped(const std::string& name)
{
    return name == "head" || name == "script" || name == "style" || name == "title" || name == "noscript";
}

bool isBlock(const std::string& name)
{
    static const char* const kBlocks[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "div", "blockquote",
                                          "section", "article", "aside", "header", "footer", "tr", "dd", "dt",
                                          "pre", "figcaption", "caption", "table", "ul", "ol", "dl", "body",
                                          "hr", "nav", "address", "figure"};
    for (const char* b : kBlocks)
        if (name == b)
            return true;
    return false;
}

void collect(xmlNode* node, TextCollector& out, int depth)
{
    if (depth > 256)
        return;
    for (xmlNode* n = node; n; n = n->next) {
        switch (n->type) {
        case XML_ELEMENT_NODE: {
            const std::string name = lower(reinterpret_cast<const char*>(n->name));
            if (isSkipped(name))
                break;
            if (name == "br") {
                out.flush();
                break;
            }
            const bool block = isBlock(name);
            if (block)
                out.flush();
            collect(n->children, out, depth + 1);
            if (block)
                out.flush();
            break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (n->content)
                out.text(reinterpret_cast<const char*>(n->content));
            break;
        default:
            // Entity references of a document's own DTD are not expanded.
            break;
        }
    }
}

void collectDocument(std::string_view markup, TextCollector& out)
{
    DocPtr doc = parseMarkup(markup);
    if (!doc)
        return;
    collect(xmlDocGetRootElement(doc.get()), out, 0);
    out.flush();
}

// --- the zip container --------------------------------------------------------

struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipClose>;

// Opens a handle of its own on the book's container (throws Error when it cannot).
using ZipOpener = std::function<ZipPtr()>;

// Reads entries through one handle; the bytes read by all readers of the book
// are counted together against its limit.
class Book {
public:
    Book(ZipPtr zip, const Limits& limits, std::atomic<size_t>& total)
        : m_zip(std::move(zip)), m_limits(limits), m_total(total)
    {
    }
    ~Book()
    {
        if (m_inflater)
            libdeflate_free_decompressor(m_inflater);
    }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // The entry's bytes, or "" with found = false when there is no such entry.
    std::string read(const std::string& name, bool& found)
    {
        std::string out;
        found = readInto(name, out);
        return out;
    }

    // The entry's bytes into out, whose room is kept for the next entry;
    // false (out empty) when there is no such entry.
    bool readInto(const std::string& name, std::string& out)
    {
        zip_t* zip = m_zip.get();
        out.clear();
        const zip_int64_t index = locate(name);
        if (index < 0)
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
            && st.size > m_limits.maxEntryBytes)
            throw Error("\"" + name + "\" is too large");
        if (inflateWhole(index, st, out)) {
            if (m_total.fetch_add(out.size()) + out.size() > m_limits.maxBookBytes)
                throw Error("the book is too large");
            return true;
        }
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!f)
            throw Error("\"" + name + "\" cannot be read: " + zip_strerror(zip));
        // Room for what the entry says it holds (checked against the limit above).
        if (st.valid & ZIP_STAT_SIZE)
            out.reserve(size_t(st.size));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
            if (n < 0) {
                const std::string reason = zip_file_strerror(f);
                zip_fclose(f);
                throw Error("\"" + name + "\" is damaged: " + reason);
            }
            if (n == 0)
                break;
            // The stored size may lie: the bytes themselves are counted.
            if (out.size() + size_t(n) > m_limits.maxEntryBytes) {
                zip_fclose(f);
                throw Error("\"" + name + "\" is too large");
            }
            if (m_total.fetch_add(size_t(n)) + size_t(n) > m_limits.maxBookBytes) {
                zip_fclose(f);
                throw Error("the book is too large");
            }
            out.append(buffer, size_t(n));
        }
        zip_fclose(f);
        return true;
    }

    // What the entry says it holds once inflated (0 when there is no such entry).
    size_t statedSize(const std::string& name)
    {
        const zip_int64_t index = locate(name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (index < 0 || zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return 0;
        return size_t(std::min<zip_uint64_t>(st.size, m_limits.maxEntryBytes));
    }

    const Limits& limits() const { return m_limits; }
    std::atomic<size_t>& total() const { return m_total; }

private:
    // A deflated entry inflated in one piece into out, which then holds
    // exactly the size and CRC the entry states; false (out empty) for any
    // other entry, or one that does not inflate so: libzip reads those as it
    // always has, with its own reasons for what is wrong.
    bool inflateWhole(zip_int64_t index, const zip_stat_t& st, std::string& out)
    {
        constexpr zip_uint64_t kStated =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        if ((st.valid & kStated) != kStated || st.comp_method != ZIP_CM_DEFLATE
            || st.encryption_method != ZIP_EM_NONE || st.size > m_limits.maxEntryBytes
            || st.comp_size > m_limits.maxEntryBytes)
            return false;
        if (!m_inflater && !(m_inflater = libdeflate_alloc_decompressor()))
            return false;
        zip_file_t* f = zip_fopen_index(m_zip.get(), zip_uint64_t(index), ZIP_FL_COMPRESSED);
        if (!f)
            return false;
        m_packed.resize(size_t(st.comp_size));
        size_t got = 0;
        while (got < m_packed.size()) {
            const zip_int64_t n = zip_fread(f, m_packed.data() + got, m_packed.size() - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        zip_fclose(f);
        if (got != m_packed.size())
            return false;
        out.resize(size_t(st.size));
        if (libdeflate_deflate_decompress(m_inflater, m_packed.data(), m_packed.size(), out.data(), out.size(), nullptr)
                != LIBDEFLATE_SUCCESS
            || libdeflate_crc32(0, out.data(), out.size()) != st.crc) {
            out.clear();
            return false;
        }
        return true;
    }

    zip_int64_t locate(const std::string& name)
    {
        const zip_int64_t index = zip_name_locate(m_zip.get(), name.c_str(), 0);
        return index >= 0 ? index : zip_name_locate(m_zip.get(), name.c_str(), ZIP_FL_NOCASE);
    }

    ZipPtr m_zip;
    Limits m_limits;
    std::atomic<size_t>& m_total;
    libdeflate_decompressor* m_inflater = nullptr;
    std::string m_packed;   // a deflated entry as stored
};

std::string percentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A link of the package document as an entry name: relative to the package's
// folder, "." and ".." resolved inside the container, fragment dropped.
std::string resolve(const std::string& base, std::string href)
{
    const size_t hash = href.find('#');
    if (hash != std::string::npos)
        href.resize(hash);
    href = percentDecoded(href);
    std::vector<std::string> parts;
    auto push = [&parts](const std::string& path) {
        size_t pos = 0;
        while (pos <= path.size()) {
            const size_t slash = path.find('/', pos);
            const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            if (slash == std::string::npos)
                break;
            pos = slash + 1;
        }
    };
    if (!href.empty() && href[0] != '/')
        push(base);
    push(href);
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += '/';
        out += p;
    }
    return out;
}

std::string packagePath(Book& book)
{
    bool found = false;
    const std::string container = book.read("META-INF/container.xml", found);
    if (!found)
        throw Error("not an EPUB book: META-INF/container.xml is missing");
    DocPtr doc = parseXml(container);
    if (!doc)
        throw Error("not an EPUB book: META-INF/container.xml is damaged");
    std::string path, fallback;
    forEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
        if (lower(reinterpret_cast<const char*>(n->name)) != "rootfile")
            return;
        const std::string full = attribute(n, "full-path");
        if (full.empty())
            return;
        if (fallback.empty())
            fallback = full;
        if (path.empty() && attribute(n, "media-type") == "application/oebps-package+xml")
            path = full;
    });
    if (path.empty())
        path = fallback;
    if (path.empty())
        throw Error("not an EPUB book: the container names no package document");
    return resolve(std::string(), path);
}

// The text of each content document, read and parsed by up to four threads
// (each with a handle of its own on the book), in reading order. What fails
// first in reading order is thrown, as one reader after the other would.
// Each thread reads its documents into one buffer and writes their texts one
// after the other on a shelf of its own, whose memory may come in 2 MB pages:
// the book's text is written once, and no document's memory is fresh.
BookText documentsText(Book& book, const ZipOpener& open, const std::vector<std::string>& names)
{
    struct Part {
        const TextShelf* shelf = nullptr;
        size_t start = 0, size = 0;
        std::exception_ptr error;
    };
    if (names.empty())
        return {};
    std::vector<Part> parts(names.size());
    size_t stated = 0;
    for (const std::string& name : names)
        stated += book.statedSize(name);
    // A shelf's room: the text is seldom longer than its markup.
    const size_t room = std::max(std::min(stated + stated / 8, book.limits().maxBookBytes), tw::kLargeArrayBytes);
    std::atomic<size_t> next{0};
    std::atomic<size_t> firstFailure{names.size()};
    auto work = [&](Book& reader, TextShelf& shelf) {
        shelf.reserve(room);
        std::string markup;
        for (;;) {
            const size_t i = next++;
            if (i >= names.size())
                return;
            // What comes after a failure in reading order is never used.
            if (i > firstFailure.load())
                continue;
            try {
                if (reader.readInto(names[i], markup)) {
                    TextCollector out(shelf);
                    collectDocument(markup, out);
                    parts[i].shelf = &shelf;
                    parts[i].start = out.start();
                    parts[i].size = out.size();
                }
            } catch (...) {
                parts[i].error = std::current_exception();
                size_t first = firstFailure.load();
                while (i < first && !firstFailure.compare_exchange_weak(first, i)) {
                }
            }
        }
    };
    const size_t helpers = std::min<size_t>(names.size(), std::clamp<size_t>(size_t(tw::usableCores()), 1, 4)) - 1;
    std::vector<TextShelf> shelves(helpers + 1);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < helpers; ++k) {
        try {
            threads.emplace_back([&, k] {
                try {
                    Book reader(open(), book.limits(), book.total());
                    work(reader, shelves[k + 1]);
                } catch (...) {
                    // No handle of its own: the other threads read its documents.
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    work(book, shelves[0]);
    for (std::thread& t : threads)
        t.join();

    static constexpr std::string_view kBetween = "\n\n", kEnd = "\n";
    std::vector<std::string_view> pieces;
    for (const Part& p : parts) {
        if (p.error)
            std::rethrow_exception(p.error);
        if (p.size == 0)
            continue;
        if (!pieces.empty())
            pieces.push_back(kBetween);
        pieces.emplace_back(p.shelf->data() + p.start, p.size);
    }
    if (!pieces.empty())
        pieces.push_back(kEnd);
    return BookText(std::move(shelves), std::move(pieces));
}

// The book's package document, and its path in the container.
DocPtr packageDocument(Book& book, std::string& opfPath)
{
    opfPath = packagePath(book);
    bool found = false;
    const std::string opf = book.read(opfPath, found);
    if (!found)
        throw Error("the package document \"" + opfPath + "\" is missing");
    DocPtr doc = parseXml(opf);
    if (!doc)
        throw Error("the package document \"" + opfPath + "\" is damaged");
    return doc;
}

// An element's text with its blanks and line breaks made single spaces, cut
// to kLongestInfo bytes before a UTF-8 character.
std::string infoText(xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::string out;
    if (content) {
        bool blank = false;
        for (const xmlChar* c = content; *c; ++c) {
            if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
                blank = !out.empty();
                continue;
            }
            if (blank)
                out += ' ';
            blank = false;
            out += char(*c);
        }
        xmlFree(content);
    }
    if (out.size() > kLongestInfo) {
        size_t cut = kLongestInfo;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    }
    return out;
}

BookInfo packageInfo(xmlDoc* doc)
{
    // The metadata's titles and creators, and what refining entries say of
    // them (EPUB 3: <meta refines="#id" property="role">aut</meta>).
    struct Named {
        std::string id, text, role;
    };
    std::vector<Named> titles, creators;
    std::vector<std::string> mainTitles;                         // refined ids
    std::vector<std::pair<std::string, std::string>> roles;      // refined id, role
    forEachElement(xmlDocGetRootElement(doc), [&](xmlNode* n) {
        const std::string name = lower(reinterpret_cast<const char*>(n->name));
        if (name == "title" || name == "creator") {
            Named entry{attribute(n, "id"), infoText(n), lower(attribute(n, "role").c_str())};
            if (!entry.text.empty())
                (name == "title" ? titles : creators).push_back(std::move(entry));
        } else if (name == "meta") {
            std::string refines = attribute(n, "refines");
            if (refines.empty() || refines[0] != '#')
                return;
            refines.erase(0, 1);
            const std::string property = lower(attribute(n, "property").c_str());
            const std::string value = lower(infoText(n).c_str());
            if (property == "title-type" && value == "main")
                mainTitles.push_back(refines);
            else if (property == "role")
                roles.emplace_back(refines, value);
        }
    });
    BookInfo info;
    for (const Named& t : titles)
        if (info.title.empty() && !t.id.empty()
            && std::find(mainTitles.begin(), mainTitles.end(), t.id) != mainTitles.end())
            info.title = t.text;
    if (info.title.empty() && !titles.empty())
        info.title = titles.front().text;
    for (Named& c : creators) {
        for (const auto& [id, value] : roles)
            if (c.role.empty() && !c.id.empty() && c.id == id)
                c.role = value;
        if (!c.role.empty() && c.role != "aut")
            continue;
        // Authors as many as fit a field; the first always does.
        if (!info.author.empty() && info.author.size() + c.text.size() + 5 > kLongestInfo)
            break;
        info.author += (info.author.empty() ? "" : " and ") + c.text;
    }
    return info;
}

BookInfo bookInfo(const ZipOpener& open, const Limits& limits)
{
    std::atomic<size_t> total{0};
    Book book(open(), limits, total);
    std::string opfPath;
    const DocPtr doc = packageDocument(book, opfPath);
    return packageInfo(doc.get());
}

BookText bookText(const ZipOpener& open, const Limits& limits)
{
    std::atomic<size_t> total{0};
    Book book(open(), limits, total);
    std::string opfPath;
    const DocPtr doc = packageDocument(book, opfPath);
    const size_t slash = opfPath.rfind('/');
    const std::string base = slash == std::string::npos ? std::string() : opfPath.substr(0, slash);

    struct Item {
        std::string id, href, type;
    };
    std::vector<Item> manifest;
    std::vector<std::string> spine;
    forEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
        const std::string name = lower(reinterpret_cast<const char*>(n->name));
        if (name == "item")
            manifest.push_back({attribute(n, "id"), attribute(n, "href"), attribute(n, "media-type")});
        else if (name == "itemref")
            spine.push_back(attribute(n, "idref"));
    });
    if (spine.empty())
        throw Error("the book has no reading order (spine)");

    // The content documents in reading order.
    std::vector<std::string> names;
    for (const std::string& id : spine) {
        const auto it = std::find_if(manifest.begin(), manifest.end(), [&](const Item& i) { return i.id == id; });
        if (it == manifest.end() || it->href.empty())
            continue;
        if (!it->type.empty() && it->type.find("html") == std::string::npos && it->type.find("xml") == std::string::npos)
            continue;
        names.push_back(resolve(base, it->href));
    }
    return documentsText(book, open, names);
}

} // namespace

void TextShelf::reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    tw::LargeArrayAllocator<char> memory;
    char* data = memory.allocate(capacity);
    if (m_size)
        std::memcpy(data, m_data, m_size);
    if (m_data)
        memory.deallocate(m_data, m_capacity);
    m_data = data;
    m_capacity = capacity;
}

size_t BookText::size() const
{
    size_t size = 0;
    for (const std::string_view piece : m_pieces)
        size += piece.size();
    return size;
}

std::string BookText::joined() const
{
    const size_t size = this->size();
    // A book's text is written once: its memory may come in 2 MB pages.
    std::string text;
    text.reserve(size >= tw::kLargeArrayBytes ? size + tw::kLargeArrayBytes : size);
    tw::adviseLargePages(text.data(), text.capacity());
    for (const std::string_view piece : m_pieces)
        text += piece;
    return text;
}

std::string DocumentText(std::string_view markup)
{
    TextShelf shelf;
    TextCollector out(shelf);
    collectDocument(markup, out);
    return std::string(shelf.data(), shelf.size());
}

namespace {

ZipOpener fileOpener(const std::string& path)
{
    return [path] {
        int error = 0;
        ZipPtr zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
        if (!zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const std::string reason = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw Error("\"" + path + "\" cannot be opened as an EPUB book: " + reason);
        }
        return zip;
    };
}

ZipOpener memoryOpener(std::string_view zipBytes)
{
    return [zipBytes] {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            throw Error("out of memory");
        }
        ZipPtr zip(zip_open_from_source(source, ZIP_RDONLY, &error));
        if (!zip) {
            zip_source_free(source);
            const std::string reason = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw Error("not an EPUB book: " + reason);
        }
        zip_error_fini(&error);
        return zip;
    };
}

} // namespace

std::string BookTextFromFile(const std::string& path, const Limits& limits)
{
    return BookTextPiecesFromFile(path, limits).joined();
}

BookText BookTextPiecesFromFile(const std::string& path, const Limits& limits)
{
    return bookText(fileOpener(path), limits);
}

std::string BookTextFromMemory(std::string_view zipBytes, const Limits& limits)
{
    return bookText(memoryOpener(zipBytes), limits).joined();
}

BookInfo BookInfoFromFile(const std::string& path, const Limits& limits)
{
    return bookInfo(fileOpener(path), limits);
}

BookInfo BookInfoFromMemory(std::string_view zipBytes, const Limits& limits)
{
    return bookInfo(memoryOpener(zipBytes), limits);
}

BookInfo PackageInfo(std::string_view packageDocument)
{
    const DocPtr doc = parseXml(packageDocument);
    return doc ? packageInfo(doc.get()) : BookInfo();
}

} // namespace epub
