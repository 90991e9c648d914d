// The extras lists of a game ("extra_cg.csv", "extra_mem.csv",
// "extra_bgm.csv") checked against the game's files: every gallery picture
// (but "x") in the picture archive, every replay scene (but "x") among the
// scripts with its flag variable defined, every music track in the BGM
// archive. A game without the lists is not checked here (the engine reports
// a missing list when it starts).
#pragma once
#include <functional>
#include <string>
#include <string_view>

class IResourceSource;

struct ExtrasCheckInput {
    IResourceSource* scripts = nullptr;
    IResourceSource* pictures = nullptr;
    IResourceSource* bgm = nullptr;
    std::function<bool(std::string_view sjisScript)> scriptExists;  // "name.txt"
    std::function<bool(std::string_view name)> variableExists;      // null: not checked
};

// add(table, error, UTF-8 message) for each finding.
void CheckExtrasTables(
    const ExtrasCheckInput& in,
    const std::function<void(const char* table, bool error, std::string message)>& add);
