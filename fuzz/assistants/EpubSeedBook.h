#pragma once
// Seed books of the EPUB fuzz targets: a zip of named entries, written with
// libzip, and the container that names the package document.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

inline const char* const kSeedContainer =
    "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

// The bytes of a zip holding the entries in order, written through a
// temporary file of the given name; "" when libzip cannot write it.
inline std::string SeedZip(const std::string& fileName, const std::vector<std::pair<std::string, std::string>>& entries)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / fileName;
    std::string bytes;
    int error = 0;
    if (zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error)) {
        for (const auto& [name, data] : entries)
            zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), ZIP_FL_OVERWRITE);
        if (zip_close(z) == 0) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            zip_discard(z);
        }
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return bytes;
}
