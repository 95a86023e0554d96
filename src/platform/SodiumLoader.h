#pragma once
// libsodium is opened on its first use (SodiumLoader.cpp); these say whether
// it could be.
#include <string>

namespace tw {

// Why no secret can be sealed or opened (the security library could not be
// loaded, and the loader's reason), or empty when they can. Loads the library
// when it is not loaded yet.
std::string SodiumProblem();

// Tests: the file opened instead of libsodium.so.23; only before the first use.
void SetSodiumLibraryForTests(const char* file);

} // namespace tw
