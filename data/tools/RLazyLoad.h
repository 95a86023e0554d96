#pragma once
// Reads the character vectors of an R lazy-load database ("Rdata.rdb") without
// R: each object is a 4-byte big-endian length and a zlib stream holding the
// object in R's XDR serialisation. Only character vectors are understood, which
// is all the text packages hold. Used at build time for the shipped assistant.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rdata {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every object of the database, in file order, each as its strings (NA as "").
std::vector<std::vector<std::string>> ReadCharacterVectors(std::string_view rdb);

} // namespace rdata
