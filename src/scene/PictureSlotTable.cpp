/*
 * Hands out picture slots by count and keeps their surfaces in step with it. LoadPicture and
 * CreateColorFill find a free slot and pass it to FillPicture or FillColor, which clear it and
 * write its details; a rebuild calls those two directly with saved counts. Picture pixels are read
 * at once unless fast skip is on, while colour fills wait for the first Get. Owners pair AddRef
 * with Release, and the count alone decides whether a slot is free, even when its surface is
 * empty.
 */
#include "scene/PictureSlotTable.h"

#include <cstring>

#include "core/ErrorLog.h"
#include "platform/Encoding.h"

namespace {

// dst is zeroed whole, so the name ends in a null and saved records hold no stale bytes.
void CopyName(char (&dst)[PictureSlotTable::kNameBytes], const char* src) {
    std::memset(dst, 0, sizeof dst);
    if (!src) return;
    std::size_t n = std::strlen(src);
    if (n >= sizeof dst) {
        // Cut at a character boundary so a lead byte is never left alone.
        std::size_t i = 0;
        // At most 31 bytes fit before the terminator. After 30 single-byte characters a two-byte
        // one would end at 32, so the loop stops with 30.
        while (i < n) {
            const std::size_t len =
                platform::IsSjisLead(static_cast<unsigned char>(src[i])) ? 2 : 1;
            if (i + len > sizeof dst - 1) break;
            i += len;
        }
        n = i;
    }
    std::memcpy(dst, src, n);
}

}  // namespace

const std::string& PictureSlotTable::ColorFillName() {
    static const std::string name = Sjis("指定無し");
    return name;
}

bool PictureSlotTable::IsColorFillName(std::string_view name) { return name == ColorFillName(); }

int PictureSlotTable::FindFree() const {
    for (int i = 0; i < kSlotCount; ++i)
        if (m_Slots[static_cast<std::size_t>(i)].refCount <= 0) return i;
    return -1;
}

int PictureSlotTable::InUse() const {
    int n = 0;
    for (const Slot& s : m_Slots)
        if (s.refCount > 0) ++n;
    return n;
}

void PictureSlotTable::Clear(Slot& s) {
    s.surface.Release();
    s.refCount = 0;
    std::memset(s.name, 0, sizeof s.name);
    s.r = s.g = s.b = 0;
    s.width = s.height = 0;
    s.fillPending = false;
}

bool PictureSlotTable::ReadPicture(Slot& s, int n, IResourceSource* archive) {
    // Width and height are set only after a successful load; on failure they keep the zeros Clear
    // left.
    if (!archive || s.name[0] == '\0' || s.surface.Load(s.name, archive) != 0) {
        ErrorLog().Printf("PictureSlotTable::LoadPicture %s を読み込めません (slot %d)",
                          platform::ToUtf8(s.name).c_str(), n);
        s.surface.Release();
        return false;
    }
    s.width = s.surface.Width();
    s.height = s.surface.Height();
    return true;
}

bool PictureSlotTable::FillPicture(int n, int count, const char* name, IResourceSource* archive,
                                   bool fastSkip) {
    if (!Valid(n)) return false;
    Slot& s = m_Slots[static_cast<std::size_t>(n)];
    // Clear zeroes the name before CopyName reads its source, so name must not point into this
    // slot.
    Clear(s);
    s.refCount = count;
    CopyName(s.name, name);
    if (!fastSkip) ReadPicture(s, n, archive);
    return true;
}

bool PictureSlotTable::FillColor(int n, int count, int width, int height, int r, int g, int b) {
    if (!Valid(n)) return false;
    Slot& s = m_Slots[static_cast<std::size_t>(n)];
    Clear(s);
    s.refCount = count;
    CopyName(s.name, ColorFillName().c_str());
    s.r = static_cast<std::uint8_t>(r);
    s.g = static_cast<std::uint8_t>(g);
    s.b = static_cast<std::uint8_t>(b);
    // A refused size still returns true: the slot keeps its count and name, and with fillPending
    // false Get gives null.
    if (width <= 0 || height <= 0 || width > kMaxFillSide || height > kMaxFillSide) {
        ErrorLog().Printf("PictureSlotTable::CreateColorFill size %d x %d refused (slot %d)", width,
                          height, n);
        return true;
    }
    s.width = width;
    s.height = height;
    s.fillPending = true;
    return true;
}

bool PictureSlotTable::MakeFill(Slot& s, int n) {
    // Dropped before the attempt, so a failed creation is not retried and logged at every Get.
    s.fillPending = false;
    if (s.surface.CreateInMemory(s.width, s.height) != 0) {
        ErrorLog().Printf("PictureSlotTable::CreateColorFill size %d x %d refused (slot %d)",
                          s.width, s.height, n);
        s.surface.Release();
        s.width = s.height = 0;
        return false;
    }
    s.surface.Fill(0, 0, s.width, s.height, s.r, s.g, s.b);
    s.surface.ClearDirty();
    return true;
}

int PictureSlotTable::LoadPicture(const char* name, IResourceSource* archive, bool fastSkip) {
    const int n = FindFree();
    if (n < 0) {
        ErrorLog().Printf("PictureSlotTable::LoadPicture all %d slots in use", kSlotCount);
        return -1;
    }
    FillPicture(n, 1, name, archive, fastSkip);
    return n;
}

int PictureSlotTable::CreateColorFill(int width, int height, int r, int g, int b) {
    const int n = FindFree();
    if (n < 0) {
        ErrorLog().Printf("PictureSlotTable::CreateColorFill all %d slots in use", kSlotCount);
        return -1;
    }
    FillColor(n, 1, width, height, r, g, b);
    return n;
}

void PictureSlotTable::AddRef(int n) {
    if (!Valid(n)) return;
    ++m_Slots[static_cast<std::size_t>(n)].refCount;
}

void PictureSlotTable::Release(int n) {
    if (!Valid(n)) return;
    Slot& s = m_Slots[static_cast<std::size_t>(n)];
    // Clear sets the count back to 0, so releasing a free slot does not leave it at -1.
    if (--s.refCount <= 0) Clear(s);
}

CDirectDrawSurface* PictureSlotTable::Get(int n) {
    if (!Valid(n)) return nullptr;
    Slot& s = m_Slots[static_cast<std::size_t>(n)];
    if (s.fillPending) MakeFill(s, n);
    return s.surface.HasPixels() ? &s.surface : nullptr;
}

void PictureSlotTable::FreeAll() {
    // Counts are ignored here, so slot numbers still held by layers then refer to free slots.
    for (Slot& s : m_Slots) Clear(s);
}

void PictureSlotTable::StoreRecords(PictureSlotRecord (&records)[kPictureSlots]) const {
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot& s = m_Slots[static_cast<std::size_t>(i)];
        PictureSlotRecord& rec = records[i];
        // Free slots stay all zero, and a rebuild skips them by their empty name. A fill still
        // pending is saved with its size and colour, though it has no surface yet.
        std::memset(&rec, 0, sizeof rec);
        if (s.refCount <= 0) continue;
        rec.refCount = s.refCount;
        std::memcpy(rec.name, s.name, sizeof rec.name);
        rec.r = s.r;
        rec.g = s.g;
        rec.b = s.b;
        rec.width = s.width;
        rec.height = s.height;
    }
}
