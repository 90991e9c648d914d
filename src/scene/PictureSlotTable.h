// The 100 reference-counted picture slots of the scene. Every layer (scene
// layers and message-window layers) names its picture by slot number; -1
// means no picture.
//
// A slot is either a picture loaded by name from an archive, or a surface of
// a given size filled with one colour. A colour-filled slot bears the name
// "指定無し" (Shift-JIS), which is how a saved slot record tells the two
// kinds apart. A count of 0 marks a free slot.
//
// Loading never looks for a slot that already holds the same name: every load
// takes the lowest-numbered free slot. When all 100 slots are in use a load
// or colour fill gives -1. A picture that cannot be read keeps its slot
// (count, name) with an empty surface and is logged; it is drawn as nothing.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/DirectDrawSurface.h"
#include "save/ScenarioRecords.h"

class IResourceSource;

class PictureSlotTable {
  public:
    static constexpr int kSlotCount = kPictureSlots;
    static constexpr int kNameBytes = 32;
    // Largest side of a colour fill. The game's fills are at most screen
    // sized; a larger size can only come from a damaged save and is refused
    // (the slot is kept, empty) rather than allocated.
    static constexpr int kMaxFillSide = 2048;

    struct Slot {
        std::int32_t refCount = 0;
        char name[kNameBytes] = {};
        std::uint8_t r = 0, g = 0, b = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        CDirectDrawSurface surface;
        // A colour fill not made yet: its surface is made and filled when
        // first asked for (most reserved fills are never drawn).
        bool fillPending = false;
    };

    PictureSlotTable() = default;
    PictureSlotTable(const PictureSlotTable&) = delete;
    PictureSlotTable& operator=(const PictureSlotTable&) = delete;

    // The Shift-JIS name of a colour-filled slot.
    static const std::string& ColorFillName();
    static bool IsColorFillName(std::string_view name);

    // Lowest free slot, count 1, the picture read from archive. With fastSkip
    // nothing is read (width and height 0, the name kept). Slot number or -1.
    int LoadPicture(const char* name, IResourceSource* archive, bool fastSkip);
    // Lowest free slot, count 1, a width x height surface of one colour (its
    // alpha plane 0). Slot number or -1.
    int CreateColorFill(int width, int height, int r, int g, int b);
    // The two forms into slot n with the given count (rebuilding from records).
    // False for a slot number outside 0-99.
    bool FillPicture(int n, int count, const char* name, IResourceSource* archive, bool fastSkip);
    bool FillColor(int n, int count, int width, int height, int r, int g, int b);

    void AddRef(int n);
    // Count - 1; at 0 or less the surface is destroyed and the slot cleared.
    void Release(int n);
    // The slot's picture for 0 <= n <= 99 when it has pixels (a colour fill is
    // made here on first use); null otherwise.
    CDirectDrawSurface* Get(int n);
    void FreeAll();

    // Slot n's record (refCount 0 for numbers outside 0-99).
    const Slot* At(int n) const {
        return Valid(n) ? &m_Slots[static_cast<std::size_t>(n)] : nullptr;
    }
    int RefCount(int n) const {
        return Valid(n) ? m_Slots[static_cast<std::size_t>(n)].refCount : 0;
    }
    int InUse() const;

    // Saved form of the table and back (the records only; pictures are
    // loaded by the scene's rebuild).
    void StoreRecords(PictureSlotRecord (&records)[kPictureSlots]) const;

    static bool Valid(int n) { return n >= 0 && n < kSlotCount; }

  private:
    int FindFree() const;
    void Clear(Slot& s);
    bool ReadPicture(Slot& s, int n, IResourceSource* archive);
    bool MakeFill(Slot& s, int n);

    std::array<Slot, kSlotCount> m_Slots;
};
