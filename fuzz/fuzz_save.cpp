// The save reader: the input is a list of 4-byte edits (a 3-byte offset into
// the 135,696-byte file and the new byte) applied to a good save, either to
// the clear bytes (preview and the unscrambled state) or, with the top bit of
// the offset, to the scrambled file. Reading must refuse or accept without
// reading outside its buffers, and an accepted state must pass the checks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "save/SaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto game = std::make_unique<SavedGame>();
    std::memset(game.get(), 0, sizeof(SavedGame));
    SetPreviewDate(game->preview, 2026, 1, 2, 3, 4);
    std::strcpy(game->state.scriptName, "main.txt");
    for (WindowTextRecord& w : game->state.windows) w.speakerIndex = -1;
    game->state.hoveredPlace = -1;
    const SaveKey key = MakeSaveKey("");
    std::vector<std::uint8_t> clear(kSaveFileSize);
    std::memcpy(clear.data(), &game->preview, kSavePreviewSize);
    std::memcpy(clear.data() + kSavePreviewSize, &game->state, sizeof(ScenarioState));
    std::vector<std::uint8_t> late;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::uint32_t off = data[i] | (data[i + 1] << 8) | (static_cast<std::uint32_t>(data[i + 2] & 0x7F) << 16);
        if (off >= kSaveFileSize) continue;
        if (data[i + 2] & 0x80) {
            late.push_back(data[i]);
            late.push_back(data[i + 1]);
            late.push_back(data[i + 2] & 0x7F);
            late.push_back(data[i + 3]);
        } else {
            clear[off] = data[i + 3];
        }
    }
    std::memcpy(&game->preview, clear.data(), kSavePreviewSize);
    std::memcpy(&game->state, clear.data() + kSavePreviewSize, sizeof(ScenarioState));
    std::vector<std::uint8_t> file = EncodeSaveFile(*game, key);
    for (std::size_t i = 0; i + 4 <= late.size(); i += 4)
        file[late[i] | (late[i + 1] << 8) | (static_cast<std::uint32_t>(late[i + 2]) << 16)] = late[i + 3];

    auto out = std::make_unique<SavedGame>();
    std::string why;
    if (DecodeSaveFile(file.data(), file.size(), key, *out, why) && !CheckScenarioState(out->state).empty())
        __builtin_trap();
    SavePreview preview;
    (void)DecodeSavePreview(file.data(), file.size(), preview, why);
    // The raw input as a file of the wrong size is refused.
    if (DecodeSaveFile(data, size, key, *out, why) && size != kSaveFileSize) __builtin_trap();
    return 0;
}
