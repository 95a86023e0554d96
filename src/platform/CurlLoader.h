#pragma once
// libcurl is opened on its first use (CurlLoader.cpp); these say whether it
// could be.
#include <string>

namespace tw {

// Why transfers cannot be made (the network library could not be loaded, and
// the loader's reason), or empty when they can. Loads the library when it is
// not loaded yet.
std::string CurlProblem();

// Tests: the file opened instead of libcurl.so.4; only before the first use.
void SetCurlLibraryForTests(const char* file);

} // namespace tw
