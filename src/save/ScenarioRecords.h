// Fixed-size records that live inside the scenario state and are saved with
// it byte for byte. They hold no pointers; names are NUL-terminated Shift-JIS
// fields of the stated width. Every size and field offset is checked at
// compile time, because a save file is nothing but these bytes.
//
// Owners: the text records, styles, settings and window layers are drawn by
// the message window; choice, mask and place entries belong to the choice
// display; layer sets and picture slot records to the scene; weather records to
// the weather tasks; sound channel records to the sound channels. The script
// system only keeps them together in the state and fills the fields its
// commands set.
#pragma once
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Message window text

// One laid-out character of a window page (32 bytes).
struct CharEntry {
    std::int32_t reserved;  // 0
    char glyph[3];          // one or two Shift-JIS bytes and a NUL
    std::uint8_t pad7;
    std::int32_t width;  // advance width
    std::int32_t height;
    std::int32_t x;  // relative to the window's text origin
    std::int32_t y;
    std::uint8_t r, g, b;  // 24, 25, 26
    std::uint8_t zero27, zero28;
    std::uint8_t iconFlag;    // 29: 1 for an inline icon ("■" placeholder)
    std::uint8_t iconNumber;  // 30: row of the icon table
    std::uint8_t unused31;
};
static_assert(sizeof(CharEntry) == 32);
static_assert(offsetof(CharEntry, glyph) == 4);
static_assert(offsetof(CharEntry, width) == 8);
static_assert(offsetof(CharEntry, height) == 12);
static_assert(offsetof(CharEntry, x) == 16);
static_assert(offsetof(CharEntry, y) == 20);
static_assert(offsetof(CharEntry, r) == 24);
static_assert(offsetof(CharEntry, iconFlag) == 29);
static_assert(offsetof(CharEntry, iconNumber) == 30);

// A ruby (reading aid) over a run of base characters (24 bytes).
struct RubySource {
    std::int32_t firstChar;  // index of the first base character
    char text[16];           // ruby text, NUL-terminated (at most 15 bytes)
    std::int32_t baseBytes;  // base text length in bytes, icon references not counted
};
static_assert(sizeof(RubySource) == 24);
static_assert(offsetof(RubySource, text) == 4);
static_assert(offsetof(RubySource, baseBytes) == 20);

// A laid-out ruby glyph: the same shape as a character entry (always 7 x 7).
using RubyGlyph = CharEntry;

constexpr int kWindowCount = 3;
constexpr int kWindowChars = 581;
constexpr int kWindowVoices = 8;
constexpr int kWindowRubySources = 16;
constexpr int kWindowRubyGlyphs = 64;

// The page of one message window (21340 bytes).
struct WindowTextRecord {
    CharEntry chars[kWindowChars];
    char voices[kWindowVoices][32];  // voice files of the current line (backlog)
    char speakerName[32];
    std::int32_t charCount;
    RubySource rubySources[kWindowRubySources];
    std::int32_t rubySourceCount;
    RubyGlyph rubyGlyphs[kWindowRubyGlyphs];
    std::int32_t rubyGlyphCount;
    std::int32_t right;         // largest x + width of the laid-out text
    std::int32_t bottom;        // largest y + height
    std::int32_t speakerIndex;  // into the speaker table, -1 none
    std::int32_t firstChar;     // first character of the current page
};
static_assert(sizeof(WindowTextRecord) == 21340);
static_assert(offsetof(WindowTextRecord, voices) == 18592);
static_assert(offsetof(WindowTextRecord, speakerName) == 18848);
static_assert(offsetof(WindowTextRecord, charCount) == 18880);
static_assert(offsetof(WindowTextRecord, rubySources) == 18884);
static_assert(offsetof(WindowTextRecord, rubySourceCount) == 19268);
static_assert(offsetof(WindowTextRecord, rubyGlyphs) == 19272);
static_assert(offsetof(WindowTextRecord, rubyGlyphCount) == 21320);
static_assert(offsetof(WindowTextRecord, right) == 21324);
static_assert(offsetof(WindowTextRecord, bottom) == 21328);
static_assert(offsetof(WindowTextRecord, speakerIndex) == 21332);
static_assert(offsetof(WindowTextRecord, firstChar) == 21336);

// Text style of one window (56 bytes).
struct WindowStyle {
    std::uint8_t r, g, b;  // text colour, default white
    std::uint8_t pad3;
    std::int32_t originX;  // text origin
    std::int32_t originY;
    std::int32_t cellWidth;  // font cell, default 22 x 22
    std::int32_t cellHeight;
    char faceName[32];
    std::uint8_t extra[3];  // 52..54, zero
    std::uint8_t pad55;
};
static_assert(sizeof(WindowStyle) == 56);
static_assert(offsetof(WindowStyle, originX) == 4);
static_assert(offsetof(WindowStyle, originY) == 8);
static_assert(offsetof(WindowStyle, cellWidth) == 12);
static_assert(offsetof(WindowStyle, cellHeight) == 16);
static_assert(offsetof(WindowStyle, faceName) == 20);
static_assert(offsetof(WindowStyle, extra) == 52);

// Per-window settings set by the window commands (76 bytes).
struct WindowSettings {
    std::int32_t frameOn;  // WinFrame
    std::uint8_t unused4[36];
    char picture[32];       // WinImage
    std::int32_t priority;  // WinSetPry level
};
static_assert(sizeof(WindowSettings) == 76);
static_assert(offsetof(WindowSettings, picture) == 40);
static_assert(offsetof(WindowSettings, priority) == 72);

// ---------------------------------------------------------------------------
// Choices

constexpr int kChoiceEntries = 5;
constexpr int kMaskEntries = 16;
constexpr int kPlaceEntries = 4;

// One row of the list choice (224 bytes).
struct ChoiceEntry {
    std::uint8_t kind;   // 0
    std::uint8_t index;  // its own index
    char file[32];       // script to load before the jump; empty = current
    char label[32];
    char text[150];
    std::int32_t returnFlag;   // SltAddR: push a return point
    std::int32_t headingFlag;  // only a text was given: shown, not choosable
};
static_assert(sizeof(ChoiceEntry) == 224);
static_assert(offsetof(ChoiceEntry, file) == 2);
static_assert(offsetof(ChoiceEntry, label) == 34);
static_assert(offsetof(ChoiceEntry, text) == 66);
static_assert(offsetof(ChoiceEntry, returnFlag) == 216);
static_assert(offsetof(ChoiceEntry, headingFlag) == 220);

// One clickable colour of the picture-mask choice (224 bytes).
struct MaskEntry {
    std::uint8_t kind;  // 1 = in use
    std::uint8_t index;
    char label[32];
    std::uint8_t r, g, b;  // key colour
    std::uint8_t unused[187];
};
static_assert(sizeof(MaskEntry) == 224);
static_assert(offsetof(MaskEntry, label) == 2);
static_assert(offsetof(MaskEntry, r) == 34);

// One place of the place choice (130 bytes, no padding).
struct PlaceEntry {
    std::uint8_t inUse;
    std::uint8_t returnFlag;
    char file[32];
    char label[32];
    char character[32];  // character picture
    char plate[32];      // plate picture
};
static_assert(sizeof(PlaceEntry) == 130);
static_assert(offsetof(PlaceEntry, file) == 2);
static_assert(offsetof(PlaceEntry, label) == 34);
static_assert(offsetof(PlaceEntry, character) == 66);
static_assert(offsetof(PlaceEntry, plate) == 98);

// ---------------------------------------------------------------------------
// Scene

// One layer of the scene or of the message windows (76 bytes).
struct LayerRecord {
    std::int32_t shown;     // message-window layers: drawn only when 1
    std::int32_t present;   // 1 once a picture has been placed
    std::int32_t drawMode;  // blit mode: 0 copy, 2 through the alpha map
    char picture[32];
    std::int32_t slot;  // picture slot, -1 none
    std::int32_t x;
    std::int32_t y;
    std::int32_t priority;  // larger is further back; -1 hides
    std::int32_t rate;      // zoom in percent
    std::int32_t tintOn;
    std::uint8_t tintA, tintR, tintG, tintB;
    std::uint8_t fillR, fillG, fillB;  // colour layer; 255s after a clear
    std::uint8_t unused75;
};
static_assert(sizeof(LayerRecord) == 76);
static_assert(offsetof(LayerRecord, drawMode) == 8);
static_assert(offsetof(LayerRecord, picture) == 12);
static_assert(offsetof(LayerRecord, slot) == 44);
static_assert(offsetof(LayerRecord, x) == 48);
static_assert(offsetof(LayerRecord, y) == 52);
static_assert(offsetof(LayerRecord, priority) == 56);
static_assert(offsetof(LayerRecord, rate) == 60);
static_assert(offsetof(LayerRecord, tintOn) == 64);
static_assert(offsetof(LayerRecord, tintA) == 68);
static_assert(offsetof(LayerRecord, fillR) == 72);

constexpr int kSceneLayers = 6;  // background + five character slots

// The background and five character layers with their draw order (804 bytes).
struct LayerSet {
    LayerRecord layers[kSceneLayers];
    std::int32_t order[kSceneLayers];  // layer indexes, first drawn first
    std::uint8_t unused480[240];
    std::int32_t argbSlot;  // 1 + slot of the latest BgSetARGB/ChrSetARGB
    std::uint8_t unused724[32];
    std::int32_t viewX;  // subtracted from every layer's x
    std::int32_t viewY;
    char overlay[32];  // VormiEffect picture
    std::int32_t overlayOn;
    std::int32_t inversionOn;  // Reversal
};
static_assert(sizeof(LayerSet) == 804);
static_assert(offsetof(LayerSet, order) == 456);
static_assert(offsetof(LayerSet, unused480) == 480);
static_assert(offsetof(LayerSet, argbSlot) == 720);
static_assert(offsetof(LayerSet, viewX) == 756);
static_assert(offsetof(LayerSet, viewY) == 760);
static_assert(offsetof(LayerSet, overlay) == 764);
static_assert(offsetof(LayerSet, overlayOn) == 796);
static_assert(offsetof(LayerSet, inversionOn) == 800);

constexpr int kPictureSlots = 100;

// What a save needs to rebuild one picture slot (48 bytes).
struct PictureSlotRecord {
    std::int32_t refCount;  // 0 = free
    char name[32];          // picture name, or the colour-fill name
    std::uint8_t r, g, b;   // fill colour
    std::uint8_t unused39;
    std::int32_t width;
    std::int32_t height;
};
static_assert(sizeof(PictureSlotRecord) == 48);
static_assert(offsetof(PictureSlotRecord, name) == 4);
static_assert(offsetof(PictureSlotRecord, r) == 36);
static_assert(offsetof(PictureSlotRecord, width) == 40);
static_assert(offsetof(PictureSlotRecord, height) == 44);

// One weather effect (rain, snow, leaves; 80 bytes). Camera and wind are
// 32-bit floats: wind steps are small fractions of a world unit.
struct WeatherRecord {
    std::int32_t on;
    char picture[32];  // particle picture (snow); the leaves keep their kind's first picture
    float cameraPos[3];
    float cameraDir[3];  // degrees
    float wind[3];
    std::int32_t count;     // particle count
    std::int32_t interval;  // move interval in ms (SnowSpeed)
};
static_assert(sizeof(WeatherRecord) == 80);
static_assert(offsetof(WeatherRecord, picture) == 4);
static_assert(offsetof(WeatherRecord, cameraPos) == 36);
static_assert(offsetof(WeatherRecord, cameraDir) == 48);
static_assert(offsetof(WeatherRecord, wind) == 60);
static_assert(offsetof(WeatherRecord, count) == 72);
static_assert(offsetof(WeatherRecord, interval) == 76);

// ---------------------------------------------------------------------------
// Sound

constexpr int kSoundChannels = 13;

// What a save keeps of one sound channel (40 bytes).
struct SoundChannelRecord {
    char file[32];
    std::int32_t resume;  // 1: start this file again, looping, after a load
    std::int32_t loop;
};
static_assert(sizeof(SoundChannelRecord) == 40);
static_assert(offsetof(SoundChannelRecord, resume) == 32);
static_assert(offsetof(SoundChannelRecord, loop) == 36);
