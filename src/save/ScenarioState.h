// The record of the game in progress (104,848 bytes). A save file stores it
// byte for byte, so its layout is part of the save format: every field sits at
// a fixed offset, checked below. It holds no pointers; the script text field at
// offset 32 is a 4-byte placeholder that is always 0 (the loaded text itself is
// kept by the ScenarioSystem) and means nothing in a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "save/ScenarioRecords.h"

// Sizes jumpStackNames and jumpStackIndexes, so it is part of the save layout: 100 names of 260
// bytes plus 100 four-byte indexes take 26,400 bytes. kJumpStackMaxDepth below sizes nothing.
constexpr int kJumpStackSlots = 100;
constexpr int kJumpStackMaxDepth = 99;  // at most 99 slots are ever used
constexpr int kMessageLayers = 8;
constexpr int kWeatherRecords = 3;  // rain, snow, leaves

// The underlying type is fixed at 32 bits to match the choiceMode field. The numbers go into save
// files, so existing ones must keep their meaning. 0 is "none", which makes a zeroed record one
// without an open choice.
enum ChoiceMode : std::int32_t {
    kChoiceNone = 0,
    kChoiceList = 1,
    kChoiceMask = 2,
    kChoicePlace = 3,
};

// The members need at most 4-byte alignment, and gaps inside the records are spelled out as pad,
// unused or reserved fields, so the compiler adds no unnamed bytes of its own. A field inserted or
// resized in the middle shifts everything behind it and stops the build at the checks below. All
// zeros is not a new game: several fields use -1 for "none" or start at a nonzero value.
struct ScenarioState {
    char scriptName[32];                          // 0
    std::uint32_t scriptTextPlaceholder;          // 32: always 0
    std::int32_t nextStatement;                   // 36
    char sceneName[32];                           // 40: SceneSet
    // windows, styles and windowSettings all have kWindowCount entries and share one window index:
    // entry 1 of each belongs to the same window.
    WindowTextRecord windows[kWindowCount];       // 72
    WindowStyle styles[kWindowCount];             // 64092
    WindowSettings windowSettings[kWindowCount];  // 64260
    std::int32_t currentWindow;                   // 64488: WinCurrent
    std::int32_t reserved64492[3];                // 64492: cleared at a new game
    ChoiceEntry choices[kChoiceEntries];          // 64504
    MaskEntry masks[kMaskEntries];                // 65624
    char maskPicture[32];                         // 69208: SltMaskSet
    std::int32_t choiceRows;                      // 69240
    std::int32_t maskCount;                       // 69244
    std::uint8_t choiceStarted;                   // 69248 (first byte of 4)
    // These bytes must be spelled out. The next field is a char array that needs no alignment, so
    // without them the compiler would put it directly after choiceStarted, at 69249 instead of
    // 69252.
    std::uint8_t pad69249[3];
    char jumpStackNames[kJumpStackSlots][260];       // 69252
    // Parallel to jumpStackNames: entry i of both arrays belongs to the same jump level.
    std::int32_t jumpStackIndexes[kJumpStackSlots];  // 95252
    std::int32_t jumpDepth;                          // 95652
    // Kept as a plain integer because its bytes come straight from a file and may hold a number
    // that is none of the ChoiceMode values.
    std::int32_t choiceMode;                         // 95656: ChoiceMode
    // Two complete layer sets of the same shape, 804 bytes each, so one can be assigned to the
    // other as a whole.
    LayerSet committed;                              // 95660
    LayerSet pending;                                // 96464
    LayerRecord messageLayers[kMessageLayers];       // 97268
    std::int32_t messageLayerOrder[kMessageLayers];  // 97876
    SoundChannelRecord sounds[kSoundChannels];       // 97908
    std::int32_t systemIconsShown;                   // 98428: SystemIcon
    // Indexed with kWeatherRain, kWeatherSnow and kWeatherLeaf. At 80 bytes each, the records
    // start at 98432, 98512 and 98592.
    WeatherRecord weather[kWeatherRecords];          // 98432: rain, snow, leaves
    std::uint8_t sceneEffectState[724];              // 98672: cleared at a new game
    char weatherMask[32];                            // 99396
    // Layer records refer to pictures by slot number, not by name, so entries here must keep their
    // positions: moving one would leave the slot fields in committed, pending and messageLayers
    // pointing at another picture.
    PictureSlotRecord pictureSlots[kPictureSlots];   // 99428
    std::int32_t waitIcon;                           // 104228: WaitIcon
    std::int32_t sysLock;                            // 104232: SysLock
    // Being unsigned, the millisecond count wraps after about 49.7 days; an elapsed time taken by
    // unsigned 32-bit subtraction stays right across the wrap.
    std::uint32_t syncStart;                         // 104236: SyncStart, ms
    std::int32_t winDisplay;                         // 104240: WinDisplay
    std::int32_t winPosGiven;                        // 104244: 1 at a new game
    std::int32_t novelWindow;                        // 104248: WinType novel
    std::uint8_t reserved104252[32];                 // 104252: cleared at a new game
    // 0 is a valid index into places, so clearing this field to zero would select the first place;
    // "none" has to be written as -1.
    std::int32_t hoveredPlace;                       // 104284: -1 none
    std::int32_t placeCount;                         // 104288
    // An entry is 130 bytes, not a multiple of 4, but four of them make 520, so the integer that
    // follows lands on 104812 without padding. Three entries would end at 104682 and make the
    // compiler add two unnamed bytes.
    PlaceEntry places[kPlaceEntries];                // 104292
    std::int32_t carried104812;                      // 104812: carried unchanged
    // The length is a literal equal to kPlaceEntries; changing that constant does not resize this
    // array.
    std::int32_t savedPlacePriorities[4];            // 104816
    std::int32_t carried104832;                      // 104832: carried unchanged
    std::uint8_t savedFrameShown;                    // 104836 (first byte of 4)
    std::uint8_t pad104837[3];
    std::int32_t messageSpeedOverride;  // 104840: MessageSpeed ON
    // 0 means no wait here, so a zeroed record does not have normal speed; 3 must be set
    // explicitly.
    std::int32_t messageSpeed;          // 104844: 3 normal, 1 fast, 0 no wait
};

// offsetof is only guaranteed to work for standard-layout types, so the offset checks below rest
// on this one.
static_assert(std::is_standard_layout_v<ScenarioState>);
// Allows the record to be copied to and from raw bytes. A member such as std::string would fail
// here.
static_assert(std::is_trivially_copyable_v<ScenarioState>);
// The last field starts at 104844 and takes 4 bytes. This check also catches anything appended
// after it, which the offset checks would miss.
static_assert(sizeof(ScenarioState) == 104848);
static_assert(offsetof(ScenarioState, scriptName) == 0);
static_assert(offsetof(ScenarioState, scriptTextPlaceholder) == 32);
static_assert(sizeof(ScenarioState::scriptTextPlaceholder) == 4);
static_assert(offsetof(ScenarioState, nextStatement) == 36);
static_assert(offsetof(ScenarioState, sceneName) == 40);
static_assert(offsetof(ScenarioState, windows) == 72);
// The array checks use literal counts rather than the constants, so that changing a constant fails
// here. With kWindowCount at 4, this size would be 21,340 bytes too large and every later offset
// would move by as much.
static_assert(sizeof(ScenarioState::windows) == 3 * 21340);
static_assert(offsetof(ScenarioState, styles) == 64092);
static_assert(sizeof(ScenarioState::styles) == 3 * 56);
static_assert(offsetof(ScenarioState, windowSettings) == 64260);
static_assert(sizeof(ScenarioState::windowSettings) == 3 * 76);
static_assert(offsetof(ScenarioState, currentWindow) == 64488);
static_assert(offsetof(ScenarioState, reserved64492) == 64492);
static_assert(offsetof(ScenarioState, choices) == 64504);
static_assert(sizeof(ScenarioState::choices) == 5 * 224);
static_assert(offsetof(ScenarioState, masks) == 65624);
static_assert(sizeof(ScenarioState::masks) == 16 * 224);
static_assert(offsetof(ScenarioState, maskPicture) == 69208);
static_assert(offsetof(ScenarioState, choiceRows) == 69240);
static_assert(offsetof(ScenarioState, maskCount) == 69244);
static_assert(offsetof(ScenarioState, choiceStarted) == 69248);
static_assert(offsetof(ScenarioState, jumpStackNames) == 69252);
static_assert(sizeof(ScenarioState::jumpStackNames) == 100 * 260);
static_assert(offsetof(ScenarioState, jumpStackIndexes) == 95252);
static_assert(sizeof(ScenarioState::jumpStackIndexes) == 100 * 4);
static_assert(offsetof(ScenarioState, jumpDepth) == 95652);
static_assert(offsetof(ScenarioState, choiceMode) == 95656);
static_assert(offsetof(ScenarioState, committed) == 95660);
static_assert(offsetof(ScenarioState, pending) == 96464);
static_assert(offsetof(ScenarioState, messageLayers) == 97268);
static_assert(sizeof(ScenarioState::messageLayers) == 8 * 76);
static_assert(offsetof(ScenarioState, messageLayerOrder) == 97876);
static_assert(sizeof(ScenarioState::messageLayerOrder) == 8 * 4);
static_assert(offsetof(ScenarioState, sounds) == 97908);
static_assert(sizeof(ScenarioState::sounds) == 13 * 40);
static_assert(offsetof(ScenarioState, systemIconsShown) == 98428);
static_assert(offsetof(ScenarioState, weather) == 98432);
static_assert(sizeof(ScenarioState::weather) == 3 * 80);
static_assert(offsetof(ScenarioState, sceneEffectState) == 98672);
static_assert(sizeof(ScenarioState::sceneEffectState) == 724);
static_assert(offsetof(ScenarioState, weatherMask) == 99396);
static_assert(offsetof(ScenarioState, pictureSlots) == 99428);
static_assert(sizeof(ScenarioState::pictureSlots) == 100 * 48);
static_assert(offsetof(ScenarioState, waitIcon) == 104228);
static_assert(offsetof(ScenarioState, sysLock) == 104232);
static_assert(offsetof(ScenarioState, syncStart) == 104236);
static_assert(offsetof(ScenarioState, winDisplay) == 104240);
static_assert(offsetof(ScenarioState, winPosGiven) == 104244);
static_assert(offsetof(ScenarioState, novelWindow) == 104248);
static_assert(offsetof(ScenarioState, reserved104252) == 104252);
static_assert(offsetof(ScenarioState, hoveredPlace) == 104284);
static_assert(offsetof(ScenarioState, placeCount) == 104288);
static_assert(offsetof(ScenarioState, places) == 104292);
static_assert(sizeof(ScenarioState::places) == 4 * 130);
static_assert(offsetof(ScenarioState, carried104812) == 104812);
static_assert(offsetof(ScenarioState, savedPlacePriorities) == 104816);
static_assert(offsetof(ScenarioState, carried104832) == 104832);
static_assert(offsetof(ScenarioState, savedFrameShown) == 104836);
static_assert(offsetof(ScenarioState, messageSpeedOverride) == 104840);
static_assert(offsetof(ScenarioState, messageSpeed) == 104844);

// Weather record indexes.
constexpr int kWeatherRain = 0;
// The order is fixed by the save format: swapping two of these numbers would make older files load
// one effect's settings into the other.
constexpr int kWeatherSnow = 1;
constexpr int kWeatherLeaf = 2;
