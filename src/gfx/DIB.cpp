/*
 * Holds a picture as 3-byte pixels in padded rows, with its alpha in a separate AlphaMap. Read
 * fetches the bytes through ReadPictureFile and passes them to CreateFromImage, which has
 * ParseImage check them before any pixel memory is taken. Every way of creating a picture ends in
 * CreateStorage, the one place that sets m_Created. That flag guards the other methods, and
 * Release clears it so that the object can be filled again.
 */
#include "gfx/DIB.h"

#include <cstring>
#include <new>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "gfx/DirectDrawSurface.h"
#include "platform/Files.h"

namespace {

// The top byte is widened to unsigned first; as a plain int, a value of 128 or more shifted by 24
// would run into the sign bit.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

}  // namespace

CDIB::CDIB() { m_ListenerName = "CDIB"; }

CDIB::~CDIB() { CDIB::Release(); }

// Returns 0 for a picture that already exists and keeps it as it is, whatever size is asked for.
int CDIB::Create(int width, int height, int planes, int bits) {
    if (m_Created) return 0;
    return CreateStorage(width, height, true);
}

// The caller must then write every pixel and every alpha byte, since both hold leftover memory.
// CreateStorage still clears the row padding and the slack rows.
int CDIB::CreateUncleared(int width, int height) {
    if (m_Created) return 0;
    return CreateStorage(width, height, false);
}

int CDIB::CreateStorage(int width, int height, bool cleared) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        ErrorLog().Printf("CDIB::Create invalid size %d x %d", width, height);
        return 1;
    }
    // Rounds the row up to a multiple of 4 bytes: width 5 needs 15 and gets 16, width 4 needs 12
    // and stays at 12.
    const int pitch = (width * 3 + 3) & ~3;
    if (!m_Storage.Take(static_cast<std::size_t>(pitch) * (height + 2), cleared)) {
        ErrorLog().Printf("CDIB::Create out of memory %d x %d", width, height);
        return 1;
    }
    if (m_AlphaMap.Create(width, height, cleared) == 2) {
        // Gives the colour storage back, so a failure here leaves no half-made picture; the size
        // fields and m_Created are set only further down.
        m_Storage.Reset();
        return 1;
    }
    m_Pixels = m_Storage.Data();
    m_Pitch = pitch;
    m_Width = width;
    m_Height = height;
    // Counts pixel bytes without row padding: a 5 x 2 picture gives 30, although its rows occupy
    // 32.
    m_ImageSize = static_cast<std::uint32_t>(3u * width * height);
    m_HasAlpha = 0;
    m_Created = 1;
    if (!cleared) {
        const std::size_t used = static_cast<std::size_t>(width) * 3;
        if (used < static_cast<std::size_t>(pitch))
            for (int y = 0; y < height; ++y) std::memset(Row(y) + used, 0, pitch - used);
        std::memset(Row(height), 0, static_cast<std::size_t>(pitch) * 2);
    }
    return 0;
}

// Validates the headers and describes the layout without copying anything. The pointers in out
// lead into image, so image must outlive them, and out is written only on success. Returns 1 for
// data that is too short or lies outside the file, 3 for a format that is not supported.
int CDIB::ParseImage(const std::uint8_t* image, std::size_t size, BmpImage& out) {
    if (!image || size < kFileHeader + kInfoHeader) {
        ErrorLog().Printf("CDIB::CreateFromImage truncated header (%zu bytes)", size);
        return 1;
    }
    // In a 24-bit file, a nonzero value in this reserved header field announces an alpha plane
    // after the pixel rows.
    const std::uint16_t reserved1 = Le16(image + 6);
    const std::uint32_t offBits = Le32(image + 10);
    const std::uint8_t* info = image + kFileHeader;
    const std::uint32_t infoSize = Le32(info);
    const std::int32_t width = static_cast<std::int32_t>(Le32(info + 4));
    const std::int32_t height = static_cast<std::int32_t>(Le32(info + 8));
    const std::uint16_t bitCount = Le16(info + 14);
    const std::uint32_t compression = Le32(info + 16);
    if (bitCount != 24 && bitCount != 32) {
        ErrorLog().Printf("CDIB::CreateFromImage unsupported bit count %u", bitCount);
        return 3;
    }
    if (infoSize < kInfoHeader || (compression != 0 && !(bitCount == 32 && compression == 3))) {
        ErrorLog().Printf("CDIB::CreateFromImage unsupported header (size %u, compression %u)",
                          infoSize, compression);
        return 3;
    }
    // A bitmap stored top-down carries a negative height and is refused here too.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        ErrorLog().Printf("CDIB::CreateFromImage unsupported dimensions %d x %d", width, height);
        return 3;
    }
    // Computed in 64 bits so that the size check below cannot overflow. Rows of 24-bit pixels are
    // padded to 4 bytes, while 32-bit rows are multiples of 4 already: width 5 gives 16 and 20.
    const std::uint64_t rowBytes = bitCount == 24
                                       ? (static_cast<std::uint64_t>(width) * 3 + 3) & ~3ull
                                       : static_cast<std::uint64_t>(width) * 4;
    const std::uint64_t pixelBytes = rowBytes * height;
    const bool alphaPlane = bitCount == 24 && reserved1 != 0;
    const std::uint64_t alphaBytes = alphaPlane ? static_cast<std::uint64_t>(width) * height : 0;
    // offBits > size is tested before size - offBits is formed, because that unsigned subtraction
    // would otherwise wrap to a huge number. A 5 x 2 24-bit picture with an alpha plane needs 32 +
    // 10 = 42 bytes from offBits on.
    if (offBits < kFileHeader + kInfoHeader || offBits > size ||
        pixelBytes + alphaBytes > size - offBits) {
        ErrorLog().Printf(
            "CDIB::CreateFromImage data outside the file (offset %u, %llu bytes needed, %zu in "
            "file)",
            offBits, static_cast<unsigned long long>(pixelBytes + alphaBytes), size);
        return 1;
    }
    out.width = width;
    out.height = height;
    out.bitCount = bitCount;
    out.rowBytes = static_cast<std::size_t>(rowBytes);
    out.rows = image + offBits;
    out.alphaPlane = alphaPlane ? out.rows + pixelBytes : nullptr;
    return 0;
}

// Unlike Create, answers 1 when a picture exists already, because the new image is not loaded.
// Otherwise it passes on ParseImage's code, so a caller can tell a bad format (3) from other
// failures.
int CDIB::CreateFromImage(const std::uint8_t* image, std::size_t size) {
    if (m_Created) return 1;
    BmpImage bmp;
    if (const int r = ParseImage(image, size, bmp); r != 0) return r;
    const int width = bmp.width, height = bmp.height;
    // Clearing can be skipped because the loop below writes every colour pixel and one of the
    // three alpha cases writes the whole map.
    if (CreateUncleared(width, height) != 0) return 1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = bmp.Row(y);
        std::uint8_t* d = Row(y);
        if (bmp.bitCount == 24) {
            std::memcpy(d, s, static_cast<std::size_t>(width) * 3);
        } else {
            // Splits each 4-byte pixel: the first three bytes go to the colour row in the same
            // order, the fourth to the alpha map.
            std::uint8_t* a = m_AlphaMap.Row(y);
            for (int x = 0; x < width; ++x) {
                d[x * 3] = s[x * 4];
                d[x * 3 + 1] = s[x * 4 + 1];
                d[x * 3 + 2] = s[x * 4 + 2];
                a[x] = s[x * 4 + 3];
            }
        }
    }
    if (bmp.bitCount == 32) {
        m_HasAlpha = 1;
    } else if (bmp.alphaPlane) {
        for (int y = 0; y < height; ++y) std::memcpy(m_AlphaMap.Row(y), bmp.AlphaRow(y), width);
        m_HasAlpha = 1;
    } else {
        // The map was created uncleared, so without this a picture with no alpha would carry
        // leftover bytes.
        m_AlphaMap.Fill(0);
        m_HasAlpha = 0;
    }
    return 0;
}

// The bytes stay owned by out, in block for a resource source and in loose for a plain file.
// out.data points into one of them and is valid only while out lives.
bool CDIB::ReadPictureFile(const char* name, IResourceSource* source, PictureFile& out) {
    if (!name) return false;
    if (source) {
        // The file image goes to a pooled block: nothing is cleared that the
        // read overwrites.
        std::uint32_t size = 0;
        if (!source->GetSize(name, size)) return false;
        // An empty entry skips both the allocation and the read and still counts as read;
        // ParseImage then refuses it as a truncated header.
        if (size > 0 && (!out.block.Take(size, false) || !source->Read(name, out.block.Data())))
            return false;
        out.data = out.block.Data();
        out.size = size;
        out.name = std::string(name).substr(0, 255);
        out.fromArchive = true;
        return true;
    }
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!platform::ReadWholeFile(path, out.loose)) return false;
    const std::size_t slash = path.find_last_of('/');
    out.data = out.loose.data();
    out.size = out.loose.size();
    // A loose file keeps only the last part of its path, so "data\title.bmp" becomes "title.bmp".
    // A name from a source keeps its folders. Both are cut to 255 bytes.
    out.name = (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 255);
    out.fromArchive = false;
    return true;
}

int CDIB::Read(const char* name, IResourceSource* source) {
    PictureFile file;
    if (!ReadPictureFile(name, source, file)) return 1;
    m_Name = file.name;
    const int result = CreateFromImage(file.data, file.size);
    // ParseImage has already logged what is wrong with the format, but it does not know the file;
    // this adds the name.
    if (result == 3 && file.fromArchive)
        ErrorLog().Printf("CDIB::Readで無効なフォーマットのファイル %s", name);
    return result;
}

void CDIB::Release() {
    m_AlphaMap.Release();
    m_Storage.Reset();
    m_Pixels = nullptr;
    m_Pitch = m_Width = m_Height = 0;
    m_Name = "none";
    m_HasAlpha = 0;
    m_Created = 0;
}

int CDIB::CopyFrom(const CDirectDrawSurface& surface) {
    // Sizes must match exactly, as nothing is scaled or clipped here. Only the colour rows are
    // replaced; the alpha map keeps its content.
    if (!m_Created || surface.Width() != m_Width || surface.Height() != m_Height ||
        !surface.PixelPtr())
        return 1;
    for (int y = 0; y < m_Height; ++y) surface.ReadRowBGR(y, Row(y));
    return 0;
}

// Picks the nearest source pixel at or before each position, without blending. Only colour is
// copied; the alpha of this picture does not change.
void CDIB::StretchTo(int x, int y, int w, int h, const CDIB& source, int sx, int sy, int sw,
                     int sh) {
    if (!m_Created || !source.m_Created || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    for (int j = 0; j < h; ++j) {
        const int dy = y + j;
        // Scaling 2 source rows to 4 gives j * 2 / 4 = 0, 0, 1, 1. The product is formed as long
        // long so that large sizes cannot overflow it.
        const int syy = sy + static_cast<int>(static_cast<long long>(j) * sh / h);
        // Skips rows outside either picture one by one instead of shrinking the rectangle, so the
        // scale of the visible part stays the same. The inner loop treats columns alike.
        if (dy < 0 || dy >= m_Height || syy < 0 || syy >= source.m_Height) continue;
        for (int i = 0; i < w; ++i) {
            const int dx = x + i;
            const int sxx = sx + static_cast<int>(static_cast<long long>(i) * sw / w);
            if (dx < 0 || dx >= m_Width || sxx < 0 || sxx >= source.m_Width) continue;
            std::memcpy(Row(dy) + dx * 3, source.Row(syy) + sxx * 3, 3);
        }
    }
}
