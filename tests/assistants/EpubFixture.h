#pragma once
// EPUB books made in the tests: a zip with the container, a package document
// and content documents, written with libzip.
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

namespace asttest {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

inline bool writeZip(const std::string& path, const ZipEntries& entries)
{
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    for (const auto& [name, data] : entries) {
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

inline std::string containerXml(const std::string& opf = "OEBPS/content.opf")
{
    return "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
           "<rootfile full-path=\"" + opf + "\" media-type=\"application/oebps-package+xml\"/>"
           "</rootfiles></container>";
}

// A package whose manifest lists the chapters in the opposite order of the spine.
inline std::string packageXml(const std::vector<std::string>& spineFiles)
{
    std::string manifest, spine;
    for (size_t i = spineFiles.size(); i-- > 0;)
        manifest += "<item id=\"c" + std::to_string(i) + "\" href=\"" + spineFiles[i]
                    + "\" media-type=\"application/xhtml+xml\"/>";
    manifest += "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>";
    for (size_t i = 0; i < spineFiles.size(); ++i)
        spine += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
           "version=\"2.0\"><metadata/><manifest>" + manifest + "</manifest><spine>" + spine
           + "</spine></package>";
}

// Two chapters: a heading, entities, an accented letter, script and style, a line break.
inline ZipEntries twoChapterBook()
{
    const std::string ch1 =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<title>Skipped title</title><style>p { color: red }</style></head><body>"
        "<h1>Chapter One</h1><p>It was a caf\xC3\xA9   &amp; a\n  bakery &#8212; &lt;both&gt;.</p>"
        "<script>var skipped = 1;</script><p>First line<br/>second line</p></body></html>";
    const std::string ch2 =
        "<html><head><title>x</title></head><body><h2>Chapter Two</h2>"
        "<p>Na&iuml;ve&nbsp;words &amp; more.</p><ul><li>One item</li><li>Two</li></ul></body></html>";
    return {{"mimetype", "application/epub+zip"},
            {"META-INF/container.xml", containerXml()},
            {"OEBPS/content.opf", packageXml({"text/ch%201.xhtml", "text/ch2.xhtml"})},
            {"OEBPS/text/ch2.xhtml", ch2},
            {"OEBPS/text/ch 1.xhtml", ch1},
            {"OEBPS/style.css", "p {}"}};
}

inline std::string twoChapterText()
{
    return "Chapter One\n\nIt was a caf\xC3\xA9 & a bakery \xE2\x80\x94 <both>.\n\nFirst line\n\nsecond line\n\n"
           "Chapter Two\n\nNa\xC3\xAFve\xC2\xA0words & more.\n\nOne item\n\nTwo\n";
}

} // namespace asttest
