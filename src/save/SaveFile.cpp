/*
 * Converts a saved game between its in-memory records and the fixed-size file image, and refuses
 * images whose fields would be unusable. Writing copies preview, state and variables side by side,
 * scrambles everything after the preview and hands the bytes to an atomic file write. Reading runs
 * the reverse: size check, unscramble, copy into a temporary record, field checks, and only then
 * assignment to the caller's record. The check functions return an empty string for success, and
 * the decoders pass any other text back as the reason.
 */
#include "save/SaveFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Files.h"

namespace {

// Takes the array by reference so that N is the field's real size; a plain pointer would not
// compile. The search stops at N, so a field filled to its last byte without a zero is reported
// rather than read past.
template <std::size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

bool InRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// A negative index means the fault has no position: Fault("choice", 3) gives "choice [3]", while
// Fault("choice") gives just "choice".
std::string Fault(const char* what, int index = -1) {
    if (index < 0) return what;
    return std::string(what) + " [" + std::to_string(index) + "]";
}

std::string CheckLayer(const LayerRecord& layer, const char* what, int index) {
    if (!Terminated(layer.picture)) return Fault(what, index) + ": picture name";
    // -1 is accepted besides the real slot indexes, so code using the slot must test for it before
    // indexing.
    if (!InRange(layer.slot, -1, kPictureSlots - 1)) return Fault(what, index) + ": picture slot";
    return {};
}

// Stops at the first fault, going layer by layer: each layer's record, then the draw order entry
// at the same position, and the overlay name last.
std::string CheckLayerSet(const LayerSet& set, const char* what) {
    for (int i = 0; i < kSceneLayers; ++i) {
        std::string e = CheckLayer(set.layers[i], what, i);
        if (!e.empty()) return e;
        if (!InRange(set.order[i], 0, kSceneLayers - 1)) return Fault(what, i) + ": draw order";
    }
    if (!Terminated(set.overlay)) return std::string(what) + ": overlay name";
    return {};
}

}  // namespace

SaveKey MakeSaveKey(const std::string& setting) {
    // The pointer refers either to the caller's string or to the constant, and both outlive the
    // loop below. A setting of 7 or 9 characters is not padded or cut; it selects the built-in
    // key.
    const char* text = setting.size() == 8 ? setting.c_str() : kDefaultSaveKey;
    SaveKey key{};
    for (int i = 0; i < 8; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(text[i]);
    return key;
}

// Works on a private copy of the key, so each call starts fresh and a block must be processed in
// one call from its first byte. With key byte K[0] = 10, bytes 0, 8 and 16 get 10, 11 and 12
// added; position 7 grows by 8 per round instead. Sums wrap modulo 256.
void ScrambleSaveBlock(std::uint8_t* data, std::size_t size, const SaveKey& key) {
    SaveKey k = key;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t n = i % 8;
        data[i] = static_cast<std::uint8_t>(data[i] + k[n]);
        k[n] = static_cast<std::uint8_t>(k[n] + n + 1);
    }
}

// The key advances by position alone, never by the data, so stepping it exactly as the scrambler
// does subtracts the same amounts. Any change to the key step must be made in both functions.
void UnscrambleSaveBlock(std::uint8_t* data, std::size_t size, const SaveKey& key) {
    SaveKey k = key;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t n = i % 8;
        data[i] = static_cast<std::uint8_t>(data[i] - k[n]);
        k[n] = static_cast<std::uint8_t>(k[n] + n + 1);
    }
}

std::string SaveFileName(int slot) {
    // Large enough for every int: 4 characters, up to 11 for the number, 4 for the extension and
    // the zero make 20.
    char name[32];
    std::snprintf(name, sizeof name, "File%d.sav", slot);
    return name;
}

void SetPreviewDate(SavePreview& p, int year, int month, int day, int hour, int minute) {
    p.year = year;
    p.month = month;
    p.day = day;
    p.hour = hour;
    p.minute = minute;
    // Five ints of at most 11 characters, four separators and the zero need 60 bytes, so this
    // buffer holds even absurd values before the text is cut to the field.
    char text[64];
    std::snprintf(text, sizeof text, "%d/%02d/%02d/%02d:%02d", year, month, day, hour, minute);
    // Clearing first removes leftovers of a longer earlier text and supplies the terminator, since
    // at most 17 of the 18 bytes are copied. A four-digit year with two-digit parts takes 16.
    std::memset(p.dateText, 0, sizeof p.dateText);
    std::memcpy(p.dateText, text, std::min(std::strlen(text), sizeof p.dateText - 1));
}

std::vector<std::uint8_t> EncodeSaveFile(const SavedGame& game, const SaveKey& key) {
    std::vector<std::uint8_t> bytes(kSaveFileSize);
    // The three copies fill the buffer exactly, 22,848 + 104,848 + 8,000 bytes, which the size
    // assertions in the header guarantee. The records are copied as raw memory, so their layout is
    // the file format.
    std::memcpy(bytes.data(), &game.preview, kSavePreviewSize);
    std::memcpy(bytes.data() + kSavePreviewSize, &game.state, sizeof(ScenarioState));
    std::memcpy(bytes.data() + kSavePreviewSize + sizeof(ScenarioState), game.variables,
                sizeof game.variables);
    // Starts after the preview, which is why a preview can later be read without the key.
    ScrambleSaveBlock(bytes.data() + kSavePreviewSize, kSaveStateBlockSize, key);
    return bytes;
}

std::string CheckSavePreview(const SavePreview& p) {
    // The day is not compared with the month's length. A zeroed preview fails here, because month
    // and day start at 1.
    if (!InRange(p.year, 0, 9999) || !InRange(p.month, 1, 12) || !InRange(p.day, 1, 31) ||
        !InRange(p.hour, 0, 23) || !InRange(p.minute, 0, 59))
        return "date out of range";
    if (!Terminated(p.dateText)) return "date text not terminated";
    if (!Terminated(p.sceneName)) return "scene name not terminated";
    if (!Terminated(p.summary)) return "summary not terminated";
    return {};
}

std::string CheckScenarioState(const ScenarioState& s) {
    // The terminator is checked first; an empty script name is refused too, unlike the other
    // names.
    if (!Terminated(s.scriptName) || s.scriptName[0] == 0) return "script name";
    if (s.nextStatement < 0) return "statement index";
    if (!Terminated(s.sceneName)) return "scene name";
    for (int w = 0; w < kWindowCount; ++w) {
        const WindowTextRecord& r = s.windows[w];
        // Must come before the character loop below, which uses this count as its bound; the ruby
        // count does the same for the ruby loop.
        if (!InRange(r.charCount, 0, kWindowChars)) return Fault("window character count", w);
        if (!InRange(r.firstChar, 0, kWindowChars)) return Fault("window first character", w);
        if (!InRange(r.rubySourceCount, 0, kWindowRubySources))
            return Fault("window ruby count", w);
        if (!InRange(r.rubyGlyphCount, 0, kWindowRubyGlyphs)) return Fault("window ruby glyphs", w);
        if (!InRange(r.speakerIndex, -1, 39)) return Fault("window speaker", w);
        if (!Terminated(r.speakerName)) return Fault("window speaker name", w);
        for (const auto& v : r.voices)
            if (!Terminated(v)) return Fault("window voice name", w);
        // Only the characters in use are examined, so whatever lies beyond charCount cannot cause
        // a refusal. The third glyph byte must be zero.
        for (int c = 0; c < r.charCount; ++c)
            if (r.chars[c].glyph[2] != 0) return Fault("window character", w);
        for (int c = 0; c < r.rubySourceCount; ++c) {
            const RubySource& rs = r.rubySources[c];
            if (!Terminated(rs.text) || !InRange(rs.firstChar, 0, kWindowChars))
                return Fault("window ruby", w);
        }
        if (!Terminated(s.styles[w].faceName)) return Fault("window face name", w);
        if (!Terminated(s.windowSettings[w].picture)) return Fault("window picture", w);
    }
    if (!InRange(s.currentWindow, 0, kWindowCount - 1)) return "window index";
    // Every entry is checked, not just the first choiceRows, so unused ones must hold terminated
    // text as well.
    for (int i = 0; i < kChoiceEntries; ++i) {
        const ChoiceEntry& c = s.choices[i];
        if (!Terminated(c.file) || !Terminated(c.label) || !Terminated(c.text))
            return Fault("choice", i);
    }
    for (int i = 0; i < kMaskEntries; ++i)
        if (!Terminated(s.masks[i].label)) return Fault("mask choice", i);
    if (!Terminated(s.maskPicture)) return "mask picture";
    if (!InRange(s.choiceRows, 0, kChoiceEntries)) return "choice count";
    if (!InRange(s.maskCount, 0, kMaskEntries)) return "mask count";
    // Bounds the loop that follows. Entries above the current depth are not looked at.
    if (!InRange(s.jumpDepth, 0, kJumpStackMaxDepth)) return "stack depth";
    for (int i = 0; i < s.jumpDepth; ++i) {
        if (!Terminated(s.jumpStackNames[i])) return Fault("stack entry name", i);
        if (s.jumpStackIndexes[i] < 0) return Fault("stack entry index", i);
    }
    if (!InRange(s.choiceMode, kChoiceNone, kChoicePlace)) return "choice mode";
    std::string e = CheckLayerSet(s.committed, "shown layer");
    // The pending set is checked only if the shown one passed, so the first fault is the one
    // reported.
    if (e.empty()) e = CheckLayerSet(s.pending, "pending layer");
    if (!e.empty()) return e;
    for (int i = 0; i < kMessageLayers; ++i) {
        e = CheckLayer(s.messageLayers[i], "message layer", i);
        if (!e.empty()) return e;
        if (!InRange(s.messageLayerOrder[i], 0, kMessageLayers - 1))
            return Fault("message layer order", i);
    }
    for (int i = 0; i < kSoundChannels; ++i) {
        const SoundChannelRecord& r = s.sounds[i];
        if (!Terminated(r.file) || !InRange(r.resume, 0, 1) || !InRange(r.loop, 0, 1))
            return Fault("sound channel", i);
    }
    for (int i = 0; i < kWeatherRecords; ++i)
        if (!Terminated(s.weather[i].picture) || s.weather[i].count < 0) return Fault("weather", i);
    if (!Terminated(s.weatherMask)) return "weather mask";
    for (int i = 0; i < kPictureSlots; ++i) {
        const PictureSlotRecord& r = s.pictureSlots[i];
        if (r.refCount < 0 || !Terminated(r.name) || !InRange(r.width, 0, 16384) ||
            !InRange(r.height, 0, 16384))
            return Fault("picture slot", i);
    }
    if (!InRange(s.placeCount, 0, kPlaceEntries)) return "place count";
    if (!InRange(s.hoveredPlace, -1, kPlaceEntries - 1)) return "hovered place";
    for (int i = 0; i < kPlaceEntries; ++i) {
        const PlaceEntry& p = s.places[i];
        if (!Terminated(p.file) || !Terminated(p.label) || !Terminated(p.character) ||
            !Terminated(p.plate) || !InRange(p.inUse, 0, 1) || !InRange(p.returnFlag, 0, 1))
            return Fault("place", i);
    }
    if (!InRange(s.savedFrameShown, 0, 1)) return "place frame flag";
    if (!InRange(s.messageSpeed, 0, 3)) return "message speed";
    return {};
}

bool DecodeSavePreview(const std::uint8_t* data, std::size_t size, SavePreview& out,
                       std::string& why) {
    if (!data || size != kSaveFileSize) {
        why = "size " + std::to_string(size) + ", expected " + std::to_string(kSaveFileSize);
        return false;
    }
    // Decoded into a heap temporary so that a refused preview never reaches the caller's record,
    // and about 22 KiB stay off the stack.
    auto p = std::make_unique<SavePreview>();
    std::memcpy(p.get(), data, kSavePreviewSize);
    why = CheckSavePreview(*p);
    if (!why.empty()) return false;
    out = *p;
    return true;
}

bool DecodeSaveFile(const std::uint8_t* data, std::size_t size, const SaveKey& key, SavedGame& out,
                    std::string& why) {
    if (!data || size != kSaveFileSize) {
        why = "size " + std::to_string(size) + ", expected " + std::to_string(kSaveFileSize);
        return false;
    }
    // The input is const and unscrambling works in place, so the state block is copied out first.
    std::vector<std::uint8_t> block(data + kSavePreviewSize, data + kSaveFileSize);
    UnscrambleSaveBlock(block.data(), block.size(), key);
    auto game = std::make_unique<SavedGame>();
    std::memcpy(&game->preview, data, kSavePreviewSize);
    std::memcpy(&game->state, block.data(), sizeof(ScenarioState));
    std::memcpy(game->variables, block.data() + sizeof(ScenarioState), sizeof game->variables);
    // The preview is checked before the state, and the prefix tells which part failed. The
    // variables have no check of their own.
    why = CheckSavePreview(game->preview);
    if (!why.empty()) {
        why = "preview: " + why;
        return false;
    }
    why = CheckScenarioState(game->state);
    if (!why.empty()) {
        why = "state: " + why;
        return false;
    }
    out = *game;
    return true;
}

bool WriteSaveFile(const std::string& path, const SavedGame& game, const SaveKey& key) {
    const std::vector<std::uint8_t> bytes = EncodeSaveFile(game, key);
    return platform::WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool ReadSaveFile(const std::string& path, const SaveKey& key, SavedGame& out, std::string& why) {
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
        why = "cannot read " + path;
        return false;
    }
    // An empty file needs no special case: the decoder refuses it with a size reason before
    // touching the pointer.
    return DecodeSaveFile(bytes.data(), bytes.size(), key, out, why);
}

bool ReadSavePreview(const std::string& path, SavePreview& out, std::string& why) {
    const std::int64_t size = platform::FileSize(path);
    if (size < 0) {
        why = "missing " + path;
        return false;
    }
    // Negative sizes were handled above, so the cast cannot turn one into a huge number.
    if (static_cast<std::uint64_t>(size) != kSaveFileSize) {
        why = "size " + std::to_string(size) + ", expected " + std::to_string(kSaveFileSize);
        return false;
    }
    // The buffer has the full file size because DecodeSavePreview insists on it, but only the
    // first 22,848 bytes are read from disk; the rest stay zero and are not looked at.
    std::vector<std::uint8_t> bytes(kSaveFileSize);
    if (!platform::ReadFileRange(path, 0, bytes.data(), kSavePreviewSize)) {
        why = "cannot read " + path;
        return false;
    }
    return DecodeSavePreview(bytes.data(), bytes.size(), out, why);
}
