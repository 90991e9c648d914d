// A 24-bit top-down picture (blue, green, red bytes; rows padded to four
// bytes) with an 8-bit alpha map beside it: every picture read from a bitmap
// file lands here first, and in DIB presentation mode every surface is one.
// Two spare rows follow the last row so that group-wise readers may run past it.
// Results: 0 on success and a small code otherwise, as for every surface
// operation of gfx/; creation and reading may not be ignored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MessageListener.h"
#include "gfx/AlphaMap.h"
#include "gfx/PixelPool.h"

class IResourceSource;
class CDirectDrawSurface;

// A bitmap file image looked at in place: its size and where its rows and
// alpha lie, every one checked against the file's size.
struct BmpImage {
    int width = 0;
    int height = 0;
    int bitCount = 0;                    // 24 or 32
    std::size_t rowBytes = 0;            // stored row length, padding included
    const std::uint8_t* rows = nullptr;  // the first stored (bottom) row
    const std::uint8_t* alphaPlane =
        nullptr;  // 24-bit pictures with the plane flag: bottom-up, width bytes a row
    // Row y counted from the top.
    const std::uint8_t* Row(int y) const {
        return rows + rowBytes * static_cast<std::size_t>(height - 1 - y);
    }
    const std::uint8_t* AlphaRow(int y) const {
        return alphaPlane +
               static_cast<std::size_t>(width) * static_cast<std::size_t>(height - 1 - y);
    }
    bool HasAlpha() const { return bitCount == 32 || alphaPlane != nullptr; }
};

// The bytes of a picture file: from an archive into a pooled block, or from a
// loose file.
struct PictureFile {
    gfx::PixelBlock block;
    std::vector<std::uint8_t> loose;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::string name;  // as the picture is called afterwards
    bool fromArchive = false;
};

class CDIB : public CMessageListener {
  public:
    static constexpr int kMaxSide = 16384;

    CDIB();
    ~CDIB() override;
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // An empty picture, all pixels 0, zeroed alpha map. Returns 0; does
    // nothing when the picture exists already. bits is 24 (1 is taken as 24
    // too: there is no monochrome canvas on this platform).
    [[nodiscard]] int Create(int width, int height, int planes = 1, int bits = 24);
    // From a bitmap file image in memory. 0 success; 1 already created, or
    // the file is truncated or its header lies about sizes or offsets;
    // 3 unsupported layout (bit count other than 24 or 32, compression,
    // top-down or absurd dimensions). Every refusal is logged.
    [[nodiscard]] virtual int CreateFromImage(const std::uint8_t* image, std::size_t size);
    // From the resource source (archive) by name, or, with no source, from a
    // loose file of that path. 1 when not found; otherwise CreateFromImage's result.
    [[nodiscard]] int Read(const char* name, IResourceSource* source);
    virtual void Release();

    // Checks a bitmap file image and says where its parts lie; the results
    // and log lines of CreateFromImage.
    [[nodiscard]] static int ParseImage(const std::uint8_t* image, std::size_t size, BmpImage& out);
    // Reads the file Read would read; false when it is not there or cannot be read.
    [[nodiscard]] static bool ReadPictureFile(const char* name, IResourceSource* source,
                                              PictureFile& out);

    // Copy a surface of the same size (1 when the sizes differ or it has no pixels).
    [[nodiscard]] int CopyFrom(const CDirectDrawSurface& surface);
    // Nearest-pixel stretch of (sx, sy, sw, sh) of source onto (x, y, w, h).
    void StretchTo(int x, int y, int w, int h, const CDIB& source, int sx, int sy, int sw, int sh);

    std::uint8_t* Pixels() { return m_Pixels; }
    const std::uint8_t* Pixels() const { return m_Pixels; }
    std::uint8_t* Row(int y) { return m_Pixels + static_cast<std::size_t>(y) * m_Pitch; }
    const std::uint8_t* Row(int y) const {
        return m_Pixels + static_cast<std::size_t>(y) * m_Pitch;
    }
    int DibPitch() const { return m_Pitch; }
    int DibWidth() const { return m_Width; }
    int DibHeight() const { return m_Height; }
    bool IsCreated() const { return m_Created != 0; }
    const char* Name() const { return m_Name.c_str(); }
    ::AlphaMap& Alpha() { return m_AlphaMap; }
    const ::AlphaMap& Alpha() const { return m_AlphaMap; }
    int HasAlpha() const { return m_HasAlpha; }

  protected:
    std::uint8_t* m_Pixels = nullptr;
    std::string m_Source;
    int m_HasAlpha = 0;
    ::AlphaMap m_AlphaMap;
    int m_Pitch = 0;
    int m_Width = 0;
    int m_Height = 0;
    std::string m_Name = "none";
    std::uint32_t m_ImageSize = 0;
    int m_Created = 0;
    // Create without clearing the pixels (every row is written next; the row
    // padding and spare rows are cleared).
    [[nodiscard]] int CreateUncleared(int width, int height);
    [[nodiscard]] int CreateStorage(int width, int height, bool cleared);
    gfx::PixelBlock m_Storage;
};
