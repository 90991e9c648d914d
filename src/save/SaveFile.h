// The save file: one saved game, exactly 135,696 bytes, little-endian.
//
//   0       22,848  preview block, in the clear (SavePreview below)
//   22,848 104,848  the ScenarioState record  \  the state block, scrambled
//   127,696  8,000  the 2000 variable values   /  with the evolving key
//
// The state block is scrambled with an 8-byte key K that changes as it is
// used: for byte i, k = i mod 8; writing adds K[k], reading subtracts it; then
// K[k] += k + 1 (all modulo 256). Every file starts from the fresh key.
//
// Reading trusts nothing: the size must be exact and every field that later
// indexes something (names without a terminator, counts, indexes, slots,
// channel records) is range-checked; a file that fails is refused with the
// reason, and the caller's records are left as they were.
//
// Results: true on success, as in the rest of save/.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "save/ScenarioState.h"

constexpr std::size_t kSaveFileSize = 135696;
constexpr std::size_t kSavePreviewSize = 22848;
constexpr std::size_t kSaveStateBlockSize = 112848;
constexpr int kSaveVariableCount = 2000;
constexpr int kSaveThumbWidth = 100;
constexpr int kSaveThumbHeight = 75;
constexpr int kSaveSummaryLimit = 259;  // bytes kept, so the field stays terminated

// Slot numbers: 1-50 the player's (10 pages of 5), 70 the last answered
// choice, 75 the quick save, 99 the choice on screen.
constexpr int kSaveUserSlots = 50;
constexpr int kSaveSlotsPerPage = 5;
constexpr int kSaveSlotLastChoice = 70;
constexpr int kSaveSlotQuick = 75;
constexpr int kSaveSlotChoice = 99;

#pragma pack(push, 1)
struct SavePreview {
    std::int32_t year;  // four digits
    std::int32_t month;
    std::int32_t day;
    std::int32_t hour;
    std::int32_t minute;
    char dateText[18];   // "%d/%02d/%02d/%02d:%02d"
    char sceneName[40];  // SceneSet's name
    char summary[260];   // page text with CR LF line changes, or "選択肢"
    std::uint8_t zero338[2];
    std::int32_t zero340;
    std::int32_t zero344;
    std::uint8_t thumbnail[kSaveThumbWidth * kSaveThumbHeight * 3];  // B, G, R; top row first
};
#pragma pack(pop)
static_assert(sizeof(SavePreview) == kSavePreviewSize);
static_assert(offsetof(SavePreview, dateText) == 20);
static_assert(offsetof(SavePreview, sceneName) == 38);
static_assert(offsetof(SavePreview, summary) == 78);
static_assert(offsetof(SavePreview, zero338) == 338);
static_assert(offsetof(SavePreview, thumbnail) == 348);
static_assert(sizeof(ScenarioState) + 4 * kSaveVariableCount == kSaveStateBlockSize);

using SaveKey = std::array<std::uint8_t, 8>;
// The built-in key (registry value SAVE_KEY overrides it).
constexpr char kDefaultSaveKey[] = "SaveKey8";
// The key of a setting: exactly 8 characters, else the built-in key.
SaveKey MakeSaveKey(const std::string& setting);

void ScrambleSaveBlock(std::uint8_t* data, std::size_t size, const SaveKey& key);
void UnscrambleSaveBlock(std::uint8_t* data, std::size_t size, const SaveKey& key);

// The file name of a slot: "File<n>.sav".
std::string SaveFileName(int slot);

// Fills the date fields and the text date.
void SetPreviewDate(SavePreview& preview, int year, int month, int day, int hour, int minute);

// A whole saved game in memory (about 133 KiB: keep it on the heap).
struct SavedGame {
    SavePreview preview;
    ScenarioState state;
    std::int32_t variables[kSaveVariableCount];
};

// The file's bytes: the preview as it is, the state block scrambled.
std::vector<std::uint8_t> EncodeSaveFile(const SavedGame& game, const SaveKey& key);

// Reads and checks a whole file. On failure returns false, sets why and
// leaves out untouched.
[[nodiscard]] bool DecodeSaveFile(const std::uint8_t* data, std::size_t size, const SaveKey& key,
                                  SavedGame& out, std::string& why);
// Reads and checks only the preview (the first 22,848 bytes of a file of the
// full size).
[[nodiscard]] bool DecodeSavePreview(const std::uint8_t* data, std::size_t size, SavePreview& out,
                                     std::string& why);

// The checks alone: empty when the record is usable, else the first fault.
std::string CheckSavePreview(const SavePreview& preview);
std::string CheckScenarioState(const ScenarioState& state);

// Files: path is the full file name. Writing is atomic (a temporary file in
// the same folder, then renamed over the old one).
[[nodiscard]] bool WriteSaveFile(const std::string& path, const SavedGame& game,
                                 const SaveKey& key);
[[nodiscard]] bool ReadSaveFile(const std::string& path, const SaveKey& key, SavedGame& out,
                                std::string& why);
[[nodiscard]] bool ReadSavePreview(const std::string& path, SavePreview& out, std::string& why);
