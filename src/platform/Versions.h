// The versions of the libraries the program runs with, for --version.
#pragma once
#include <string>

namespace platform {

// One line per library: "NAME VERSION" (the version loaded at run time where
// the library can tell it, else the one built against).
std::string LibraryVersions();

}  // namespace platform
