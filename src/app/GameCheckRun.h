// "velunar --check [--game DIR] [--json]": checks every script of the game
// without running it (see script/GameCheck.h) and prints one line per
// finding, "script:line: severity: message", then a summary line; with
// --json one JSON object instead. Exit status 0 without errors, 1 otherwise.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "script/GameCheck.h"

struct CommandLine;
class IResourceSource;

int RunGameCheck(const CommandLine& options);

// The message window's own page layout, for the check's width and line rules.
PageLayout MessageWindowPageLayout();

// The distinct colours (0xRRGGBB) of a picture taken from the first archive
// that holds it, as the mask choice reads it; false when neither holds a
// readable picture of that name.
bool PictureColours(IResourceSource* pictures, IResourceSource* pictures2, std::string_view name,
                    std::vector<std::uint32_t>& colours);
