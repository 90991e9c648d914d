// The font faces a player may choose for the game's text: the Windows face
// names the font service maps to installed fonts come first, then every
// scalable family that fontconfig says covers Japanese (names starting with
// "@" are left out), in alphabetical order without repeats. UTF-8 names.
#pragma once
#include <string>
#include <vector>

namespace platform {

std::vector<std::string> JapaneseFaceNames();

}  // namespace platform
