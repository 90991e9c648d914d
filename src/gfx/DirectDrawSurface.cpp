/*
 * Holds pixels in a 16-, 24- or 32-bit layout, or borrows those of the CDIB base in DIB mode, and
 * copies, fills and blends them. Creation and loading end in one shared set of fields (pointer,
 * pitch, size, layout, bytes per pixel), so the drawing code need not know which storage lies
 * behind them. Rectangle operations clip first and then work row by row, through row kernels or
 * per-channel arithmetic. Surfaces combined in a blit or blend must share a layout; CopyFromDIB
 * converts instead.
 */
#include "gfx/DirectDrawSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/ErrorLog.h"
#include "gfx/Clip.h"
#include "gfx/Draw.h"
#include "gfx/DirectDrawManager.h"
#include "gfx/EffectTables.h"
#include "gfx/PixelKernels.h"
#include "gfx/PixelTables.h"

namespace {

using gfx::ClipRect;

// Channel access for the per-pixel operations: red, green and blue as field
// values (5, 6 or 8 bits) of one pixel of a layout. Writing leaves the unused
// byte of an 8888 pixel as it was.
struct Fields : gfx::FieldCodec {
    int layout;

    explicit Fields(int l) : gfx::FieldCodec(l), layout(l) {}
    void Get(const std::uint8_t* p, int& r, int& g, int& b) const { Load(p, r, g, b); }
    void Put(std::uint8_t* p, int r, int g, int b) const { StoreColour(p, r, g, b); }
    // A 16-bit pixel is assembled low byte first and compared with the layout's key value. The
    // wider layouts test the blue, green and red bytes for pure green (0, 255, 0) and ignore the
    // fourth byte of an 8888 pixel.
    bool IsKey(const std::uint8_t* p) const {
        if (Is16()) return (p[0] | p[1] << 8) == gfx::ColourKey16(layout);
        return p[0] == 0 && p[1] == 255 && p[2] == 0;
    }
};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

CDirectDrawSurface::CDirectDrawSurface() { m_ListenerName = "CDirectDrawSurface"; }

CDirectDrawSurface::~CDirectDrawSurface() { CDirectDrawSurface::Release(); }

// Points the drawing fields at the base class's picture, and does nothing outside DIB mode. It has
// to follow each successful creation of that picture, since address, pitch and size are copied
// here and not looked up again.
void CDirectDrawSurface::SetupPointers() {
    if (m_IsDib) {
        m_Ptr = CDIB::m_Pixels;
        m_PitchBytes = m_Pitch;
        m_W = m_Width;
        m_H = m_Height;
        m_Layout = gfx::kFormat888;
        m_Bpp = 3;
    }
}

int CDirectDrawSurface::Create(int width, int height, unsigned caps, int format) {
    return CreateStore(width, height, caps, format, true);
}

// Returns 0 on success, 1 when pixels already exist and 2 for bad arguments or a failed
// allocation. With cleared false the contents of the visible pixels and the alpha map are
// undefined, so the caller has to write them completely, as StoreImage does. The DIB branch pays
// no attention to the flag.
int CDirectDrawSurface::CreateStore(int width, int height, unsigned caps, int format,
                                    bool cleared) {
    if (format == gfx::kFormatDib) {
        if (HasSurface()) return 1;
        m_IsDib = 1;
        m_Format = 0;
        m_Caps = caps;
        if (CDIB::Create(width, height) != 0) return 2;
        SetupPointers();
        ClearDirty();
        return 0;
    }
    if (HasSurface() || m_Ptr) return 1;
    if (!gfx::IsSurfaceFormat(format) || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide) {
        ErrorLog().Printf("CDirectDrawSurface::Create invalid surface %d x %d format %d", width,
                          height, format);
        return 2;
    }
    const int bpp = gfx::BytesPerPixel(format);
    // Rows are padded up to a multiple of 16 bytes: 101 pixels of 2 bytes take 202, and (202 + 15)
    // & ~15 gives 208.
    const int pitch = (width * bpp + 15) & ~15;
    if (!m_Store.Take(static_cast<std::size_t>(pitch) * (height + 2), cleared)) {
        ErrorLog().Printf("CDirectDrawSurface::Create out of memory %d x %d", width, height);
        return 2;
    }
    m_AlphaMap.Release();
    if (m_AlphaMap.Create(width, height, cleared) != 0) {
        m_Store.Reset();
        return 2;
    }
    // Row padding and the two spare rows hold no picture data, so the caller's pixel writes will
    // not fill them; zeroing them keeps reads beyond a row's end defined. With 202 of 208 bytes
    // used, six bytes a row are cleared.
    if (!cleared) {
        const std::size_t used = static_cast<std::size_t>(width) * bpp;
        if (used < static_cast<std::size_t>(pitch))
            for (int y = 0; y < height; ++y)
                std::memset(m_Store.Data() + static_cast<std::size_t>(y) * pitch + used, 0,
                            pitch - used);
        std::memset(m_Store.Data() + static_cast<std::size_t>(height) * pitch, 0,
                    static_cast<std::size_t>(pitch) * 2);
    }
    m_IsDib = 0;
    m_Caps = caps == kCapsVideoMemory ? kCapsVideoMemory : kCapsSystemMemory;
    m_Format = format;
    m_Layout = format;
    m_Bpp = bpp;
    m_Ptr = m_Store.Data();
    m_PitchBytes = pitch;
    m_W = width;
    m_H = height;
    ClearDirty();
    return 0;
}

// Registration waits for success, so a failed creation adds nothing to the registry. The manager's
// format is read at this moment; a later SetFormat does not convert the surface.
int CDirectDrawSurface::CreateInMemory(int width, int height, unsigned caps) {
    const int r = Create(width, height, caps, DirectDrawManager().Format());
    if (r == 0) {
        DirectDrawManager().Register(this);
        ClearDirty();
    }
    return r;
}

int CDirectDrawSurface::CreateFromImage(const std::uint8_t* image, std::size_t size) {
    // In DIB mode the base class keeps the picture and the drawing pointers are taken from it.
    // Otherwise the file image is only parsed and its rows are converted directly, with the caps
    // and format already stored in this object, not the manager's.
    if (m_IsDib || m_Format == gfx::kFormatDib) {
        m_IsDib = 1;
        const int r = CDIB::CreateFromImage(image, size);
        if (r == 0) SetupPointers();
        return r;
    }
    if (HasSurface()) return 1;
    BmpImage bmp;
    if (const int r = CDIB::ParseImage(image, size, bmp); r != 0) return r;
    return StoreImage(bmp, m_Caps, m_Format);
}

int CDirectDrawSurface::StoreImage(const BmpImage& bmp, unsigned caps, int format) {
    // Straight from the file's rows into the surface's format: no picture in
    // between, and every byte of pixels and alpha is written once.
    if (CreateStore(bmp.width, bmp.height, caps, format, false) != 0) return 1;
    for (int y = 0; y < m_H; ++y) {
        // The file stores its bottom row first and Row counts from the top, so the loop turns the
        // picture upright: with height 4, y 0 reads stored row 3.
        const std::uint8_t* s = bmp.Row(y);
        std::uint8_t* d = PixelRow(y);
        std::uint8_t* a = m_AlphaMap.Row(y);
        if (bmp.bitCount == 24) {
            if (m_Bpp == 3) {
                std::memcpy(d, s, static_cast<std::size_t>(m_W) * 3);
            } else {
                for (int x = 0; x < m_W; ++x) {
                    const std::uint32_t rgb = s[x * 3] | s[x * 3 + 1] << 8 | s[x * 3 + 2] << 16;
                    const std::uint32_t v = gfx::EncodePixel(m_Layout, rgb);
                    std::memcpy(d + x * m_Bpp, &v, m_Bpp);
                }
            }
            if (bmp.alphaPlane)
                std::memcpy(a, bmp.AlphaRow(y), static_cast<std::size_t>(m_W));
            else
                std::memset(a, 0, static_cast<std::size_t>(m_W));
        } else {
            for (int x = 0; x < m_W; ++x) {
                const std::uint32_t rgb = s[x * 4] | s[x * 4 + 1] << 8 | s[x * 4 + 2] << 16;
                const std::uint32_t v = gfx::EncodePixel(m_Layout, rgb);
                std::memcpy(d + x * m_Bpp, &v, m_Bpp);
                a[x] = s[x * 4 + 3];
            }
        }
    }
    // The alpha map exists even for a plain 24-bit picture, so this flag is what tells alpha read
    // from the file apart from filled-in zeros.
    m_HasAlpha = bmp.HasAlpha() ? 1 : 0;
    ClearDirty();
    return 0;
}

int CDirectDrawSurface::LoadPicture(const char* name, unsigned caps, int format,
                                    IResourceSource* archive) {
    if (format == gfx::kFormatDib) {
        m_IsDib = 1;
        m_Format = 0;
        m_Caps = caps;
        const int r = Read(name, archive);
        if (r == 0) m_SourceName = name;
        return r;
    }
    if (HasSurface()) return 1;
    // The parsed image only points into the bytes held here, so they have to live until StoreImage
    // has copied the rows.
    PictureFile file;
    if (!CDIB::ReadPictureFile(name, archive, file)) return 1;
    BmpImage bmp;
    if (const int r = CDIB::ParseImage(file.data, file.size, bmp); r != 0) {
        if (r == 3 && file.fromArchive)
            ErrorLog().Printf("CDIB::Readで無効なフォーマットのファイル %s", name);
        return r;
    }
    if (StoreImage(bmp, caps, format) != 0) return 1;
    m_Name = file.name;
    m_SourceName = name;
    return 0;
}

int CDirectDrawSurface::Load(const char* name, IResourceSource* archive) {
    if (LoadPicture(name, kCapsSystemMemory, DirectDrawManager().Format(), archive) != 0) return 1;
    DirectDrawManager().Register(this);
    ClearDirty();
    return 0;
}

int CDirectDrawSurface::Restore() { return HasSurface() ? 0 : 1; }

// Unregister accepts a surface that was never listed, so this also serves surfaces made by Create
// alone. m_Format and m_Caps are not reset, and a following CreateFromImage uses them.
void CDirectDrawSurface::Release() {
    DirectDrawManager().Unregister(this);
    m_Store.Reset();
    CDIB::Release();
    m_SourceName.clear();
    m_Ptr = nullptr;
    m_PitchBytes = m_W = m_H = 0;
    m_IsDib = 0;
    m_Layout = m_Bpp = 0;
    m_Dirty = RECT{};
}

int CDirectDrawSurface::EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && (m_Presented || m_IsDib)) {
        MarkAllDirty();
        if (CDraw* draw = CDraw::Instance()) draw->Flip();
    }
    return 0;
}

// Keeps one rectangle enclosing the reported areas, right and bottom exclusive: (10, 10, 20, 20)
// joined with (5, 15, 12, 40) becomes (5, 10, 20, 40). The first area replaces the empty
// rectangle, since taking the minimum with its zeros would stretch the result to the top left
// corner.
void CDirectDrawSurface::AddDirty(int left, int top, int right, int bottom) {
    if (!HasDirty()) {
        m_Dirty = RECT{left, top, right, bottom};
        return;
    }
    m_Dirty.left = std::min(m_Dirty.left, left);
    m_Dirty.top = std::min(m_Dirty.top, top);
    m_Dirty.right = std::max(m_Dirty.right, right);
    m_Dirty.bottom = std::max(m_Dirty.bottom, bottom);
}

bool CDirectDrawSurface::HasDirty() const {
    return m_Dirty.left != 0 || m_Dirty.top != 0 || m_Dirty.right != 0 || m_Dirty.bottom != 0;
}

// Outside the surface or without pixels the result is 0, which a caller cannot tell from black.
std::uint32_t CDirectDrawSurface::GetPixel(int x, int y) const {
    if (!m_Ptr || x < 0 || y < 0 || x >= m_W || y >= m_H) return 0;
    const std::uint8_t* p = PixelRow(y) + x * m_Bpp;
    std::uint32_t v = 0;
    std::memcpy(&v, p, m_Bpp);
    return gfx::DecodePixel(m_Layout, v);
}

void CDirectDrawSurface::SetPixel(int x, int y, std::uint32_t rgb) {
    if (!m_Ptr || x < 0 || y < 0 || x >= m_W || y >= m_H) return;
    const std::uint32_t v = gfx::EncodePixel(m_Layout, rgb);
    std::memcpy(PixelRow(y) + x * m_Bpp, &v, m_Bpp);
}

void CDirectDrawSurface::ReadRowBGR(int y, std::uint8_t* out) const {
    const std::uint8_t* p = PixelRow(y);
    if (m_Bpp == 3) {
        std::memcpy(out, p, static_cast<std::size_t>(m_W) * 3);
        return;
    }
    for (int x = 0; x < m_W; ++x) {
        std::uint32_t v = 0;
        std::memcpy(&v, p + x * m_Bpp, m_Bpp);
        const std::uint32_t rgb = gfx::DecodePixel(m_Layout, v);
        out[x * 3] = static_cast<std::uint8_t>(rgb);
        out[x * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        out[x * 3 + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
}

// The span has to lie within the row, because x and count are used as given, and out needs room
// for count values.
void CDirectDrawSurface::ReadRowRGB(int y, int x, int count, std::uint32_t* out) const {
    const std::uint8_t* p = PixelRow(y) + x * m_Bpp;
    switch (m_Bpp) {
        case 4: {
            // Blocks of 8 the compiler turns into vector masks (every frame shown
            // goes through here).
            int i = 0;
            // Whole groups of eight come first and the next loop takes the remainder: a count of
            // 19 gives two groups and three single pixels. The mask removes the unused fourth
            // byte.
            for (; i + 8 <= count; i += 8) {
                std::uint32_t v[8];
                std::memcpy(v, p + i * 4, sizeof v);
                for (std::uint32_t& x : v) x &= 0xFFFFFF;
                std::memcpy(out + i, v, sizeof v);
            }
            for (; i < count; ++i) {
                std::uint32_t v;
                std::memcpy(&v, p + i * 4, 4);
                out[i] = v & 0xFFFFFF;
            }
            break;
        }
        case 3:
            for (int i = 0; i < count; ++i)
                out[i] = p[i * 3] | p[i * 3 + 1] << 8 | p[i * 3 + 2] << 16;
            break;
        default:
            for (int i = 0; i < count; ++i) {
                std::uint16_t v;
                std::memcpy(&v, p + i * 2, 2);
                out[i] = gfx::DecodePixel(m_Layout, v);
            }
            break;
    }
}

// ---------------------------------------------------------------- Blit

int CDirectDrawSurface::Blit(int dx, int dy, int w, int h, const CDirectDrawSurface& source, int sx,
                             int sy, int mode) {
    // Mode 0 copies, mode 2 blends by the source's alpha map, and any other mode skips source
    // pixels in the key colour. Results are 0 for done, 1 for nothing left after clipping or a DIB
    // onto itself, 3 for missing pixels or differing layouts, and 4 for alpha blending onto
    // itself.
    if (m_IsDib && &source == this) return 1;
    if (!m_Ptr || !source.m_Ptr) return 3;
    if (!SameLayout(source)) {
        ErrorLog().Printf("CDirectDrawSurface::Blit format %d onto %d", source.m_Format, m_Format);
        return 3;
    }
    ClipRect c;
    if (!gfx::ClipCopy(dx, dy, w, h, m_W, m_H, sx, sy, source.m_W, source.m_H, c)) return 1;
    const gfx::RowKernels& k = gfx::Kernels();
    if (mode == 2) {
        if (&source == this) return 4;
        AddDirty(c.dx, c.dy, c.dx + c.w, c.dy + c.h);
        if (!source.m_AlphaMap.Exists()) return 0;
        const bool is565 = m_Layout == gfx::kFormat565;
        for (int j = 0; j < c.h; ++j) {
            std::uint8_t* d = PixelRow(c.dy + j) + c.dx * m_Bpp;
            const std::uint8_t* s = source.PixelRow(c.sy + j) + c.sx * m_Bpp;
            const std::uint8_t* a = source.m_AlphaMap.Row(c.sy + j) + c.sx;
            switch (m_Bpp) {
                case 4:
                    k.alpha32(d, s, a, c.w);
                    break;
                case 3:
                    k.alpha24(d, s, a, c.w);
                    break;
                default:
                    k.alpha16(d, s, a, c.w, is565);
                    break;
            }
        }
        return 0;
    }
    AddDirty(c.dx, c.dy, c.dx + c.w, c.dy + c.h);
    // Moving rows down within one surface would overwrite rows still to be read, so the bottom row
    // goes first: from sy 0 to dy 2 with four rows the order is 3, 2, 1, 0. Overlap within a row
    // is left to memmove in mode 0.
    const bool upward = &source == this && c.dy > c.sy;
    for (int jj = 0; jj < c.h; ++jj) {
        const int j = upward ? c.h - 1 - jj : jj;
        std::uint8_t* d = PixelRow(c.dy + j) + c.dx * m_Bpp;
        const std::uint8_t* s = source.PixelRow(c.sy + j) + c.sx * m_Bpp;
        if (mode == 0) {
            std::memmove(d, s, static_cast<std::size_t>(c.w) * m_Bpp);
        } else {
            switch (m_Bpp) {
                case 4:
                    k.key32(d, s, c.w);
                    break;
                case 3:
                    k.key24(d, s, c.w);
                    break;
                default:
                    k.key16(d, s, c.w, gfx::ColourKey16(m_Layout));
                    break;
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------- fills

int CDirectDrawSurface::Fill(int x, int y, int w, int h, int r, int g, int b) {
    if (!m_Ptr) return 3;
    ClipRect c;
    if (!gfx::ClipFill(x, y, w, h, m_W, m_H, c)) return 2;
    AddDirty(c.dx, c.dy, c.dx + c.w, c.dy + c.h);
    // Components keep their low eight bits and are not clamped, so 256 becomes 0.
    const std::uint32_t rgb = (r & 255) << 16 | (g & 255) << 8 | (b & 255);
    const std::uint32_t v = gfx::EncodePixel(m_Layout, rgb);
    for (int j = 0; j < c.h; ++j) {
        std::uint8_t* d = PixelRow(c.dy + j) + c.dx * m_Bpp;
        for (int i = 0; i < c.w; ++i) std::memcpy(d + i * m_Bpp, &v, m_Bpp);
    }
    return 0;
}

int CDirectDrawSurface::BlendFill(int x, int y, int w, int h, int r, int g, int b, int alpha) {
    if (!m_Ptr) return 3;
    ClipRect c;
    if (!gfx::ClipFill(x, y, w, h, m_W, m_H, c)) return 2;
    // The strength is clamped, so 300 counts as 255, unlike the colour components, which lose
    // their higher bits.
    const int a = Clamp255(alpha);
    const std::uint32_t rgb = (r & 255) << 16 | (g & 255) << 8 | (b & 255);
    const gfx::RowKernels& k = gfx::Kernels();
    for (int j = 0; j < c.h; ++j) {
        std::uint8_t* d = PixelRow(c.dy + j) + c.dx * m_Bpp;
        switch (m_Bpp) {
            case 4:
                k.tone32(d, c.w, a, rgb);
                break;
            case 3:
                k.tone24(d, c.w, a, rgb);
                break;
            default:
                k.tone16(d, c.w, a, rgb, m_Layout == gfx::kFormat565);
                break;
        }
    }
    return 0;
}

int CDirectDrawSurface::Tone(int weight, int r, int g, int b) {
    if (!m_Ptr) return 3;
    return BlendFill(0, 0, m_W, m_H, r, g, b, weight) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- blends

RECT CDirectDrawSurface::CrossFade(const CDirectDrawSurface& base, int x, int y, int w, int h,
                                   const CDirectDrawSurface& over, int sx, int sy, int g) {
    // The result is the area written, right and bottom exclusive. It stays all zero when g is 0 or
    // less, an input cannot be used or clipping leaves nothing.
    RECT written{};
    if (g <= 0 || !m_Ptr || !base.m_Ptr || !over.m_Ptr || !SameLayout(base) || !SameLayout(over))
        return written;
    ClipRect c;
    // At full weight the base no longer counts, so over is copied directly and the base's size
    // does not limit the area.
    if (g >= 255) {
        if (!gfx::ClipCopy(x, y, w, h, m_W, m_H, sx, sy, over.m_W, over.m_H, c)) return written;
        Blit(x, y, w, h, over, sx, sy, 0);
        return RECT{c.dx, c.dy, c.dx + c.w, c.dy + c.h};
    }
    // The base is read at the destination's own position and only over has a separate source
    // corner, so the area is limited to what destination and base both cover. A 640 wide
    // destination with a 600 wide base is drawn up to column 599 at most.
    if (!gfx::ClipCopy(x, y, w, h, std::min(m_W, base.m_W), std::min(m_H, base.m_H), sx, sy,
                       over.m_W, over.m_H, c))
        return written;
    AddDirty(c.dx, c.dy, c.dx + c.w, c.dy + c.h);
    const gfx::RowKernels& k = gfx::Kernels();
    for (int j = 0; j < c.h; ++j) {
        std::uint8_t* d = PixelRow(c.dy + j) + c.dx * m_Bpp;
        const std::uint8_t* bs = base.PixelRow(c.dy + j) + c.dx * m_Bpp;
        const std::uint8_t* os = over.PixelRow(c.sy + j) + c.sx * m_Bpp;
        // Byte-wide channels can be blended without regard to where a pixel begins, so cross8 gets
        // a byte count. 16-bit pixels pack their channels across byte boundaries and need a pixel
        // count and the field layout.
        if (m_Bpp == 2)
            k.cross16(d, bs, os, c.w, g, m_Layout == gfx::kFormat565);
        else
            k.cross8(d, bs, os, c.w * m_Bpp, g);
    }
    return RECT{c.dx, c.dy, c.dx + c.w, c.dy + c.h};
}

// Combines two pictures using a weight for each pixel, taken from the map at the same coordinates.
// The area is what all four sizes have in common, from the top left corner; pixels beyond it keep
// their contents, although the whole surface is marked dirty. Returns 3 for missing pixels or
// differing layouts and 1 for an absent weight map.
int CDirectDrawSurface::RuleBlend(const CDirectDrawSurface& first, const CDirectDrawSurface& second,
                                  const ::AlphaMap& weights) {
    if (!m_Ptr || !first.m_Ptr || !second.m_Ptr || !SameLayout(first) || !SameLayout(second))
        return 3;
    if (!weights.Exists()) return 1;
    const int w = std::min({m_W, first.m_W, second.m_W, weights.Width()});
    const int h = std::min({m_H, first.m_H, second.m_H, weights.Height()});
    MarkAllDirty();
    const gfx::RowKernels& k = gfx::Kernels();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = PixelRow(y);
        const std::uint8_t* f = first.PixelRow(y);
        const std::uint8_t* s = second.PixelRow(y);
        const std::uint8_t* wr = weights.Row(y);
        switch (m_Bpp) {
            case 4:
                k.rule32(d, f, s, wr, w);
                break;
            case 3:
                k.rule24(d, f, s, wr, w);
                break;
            default:
                k.rule16(d, f, s, wr, w, m_Layout == gfx::kFormat565);
                break;
        }
    }
    return 0;
}

int CDirectDrawSurface::AddBrightness(const CDirectDrawSurface& source, int level) {
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source)) return 3;
    // A level outside 0..255 is clamped, and the pictures are matched at their top left corners
    // over their common size.
    const int l = Clamp255(level);
    const int w = std::min(m_W, source.m_W), h = std::min(m_H, source.m_H);
    const gfx::RowKernels& k = gfx::Kernels();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = PixelRow(y);
        const std::uint8_t* s = source.PixelRow(y);
        switch (m_Bpp) {
            case 4:
                k.add32(d, s, w, l);
                break;
            case 3:
                k.add24(d, s, w, l);
                break;
            default:
                k.add16(d, s, w, l, m_Layout == gfx::kFormat565);
                break;
        }
    }
    return 0;
}

int CDirectDrawSurface::Negative() {
    if (!m_Ptr) return 3;
    for (int y = 0; y < m_H; ++y) {
        std::uint8_t* d = PixelRow(y);
        if (m_Bpp == 2) {
            // The 555 layout leaves bit 15 unused, so its mask inverts the 15 colour bits alone,
            // while 565 inverts all 16. A second call restores the picture.
            const std::uint16_t mask = m_Layout == gfx::kFormat555 ? 0x7FFF : 0xFFFF;
            for (int x = 0; x < m_W; ++x) {
                std::uint16_t v;
                std::memcpy(&v, d + x * 2, 2);
                v = static_cast<std::uint16_t>(v ^ mask);
                std::memcpy(d + x * 2, &v, 2);
            }
        } else {
            for (int x = 0; x < m_W; ++x)
                for (int k = 0; k < 3; ++k)
                    d[x * m_Bpp + k] = static_cast<std::uint8_t>(~d[x * m_Bpp + k]);
        }
    }
    return 0;
}

int CDirectDrawSurface::Noise() {
    if (!m_Ptr) return 3;
    const Fields f(m_Layout);
    std::uint32_t& state = gfx::NoiseState();
    for (int y = 0; y < m_H; ++y) {
        std::uint8_t* d = PixelRow(y);
        // One random grey covers two neighbouring pixels. In an odd width the last column gets a
        // grey of its own, and the check on x + 1 keeps the second write inside the row.
        for (int x = 0; x < m_W; x += 2) {
            state = state * 1103515245u + 12345u;
            // Bits 16 to 23 are taken because the low bits of such a multiply-and-add generator
            // repeat after short periods.
            const int grey = (state >> 16) & 0xFF;
            int r, g, b;
            f.Reduce(grey, grey, grey, r, g, b);
            f.Put(d + x * m_Bpp, r, g, b);
            if (x + 1 < m_W) f.Put(d + (x + 1) * m_Bpp, r, g, b);
        }
    }
    return 0;
}

int CDirectDrawSurface::TintBlit(int dx, int dy, int w, int h, const CDirectDrawSurface& source,
                                 int sx, int sy, int r, int g, int b, int weight) {
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source)) return 3;
    ClipRect c;
    if (!gfx::ClipCopy(dx, dy, w, h, m_W, m_H, sx, sy, source.m_W, source.m_H, c)) return 1;
    AddDirty(c.dx, c.dy, c.dx + c.w, c.dy + c.h);
    const Fields f(m_Layout);
    // The weight runs to 256 so that the shift by 8 is exact at both ends: 0 keeps the source
    // colour and 256 gives the pure tint. With m 64, a source value of 200 and a tint of 100 give
    // (200 * 192 + 100 * 64) >> 8 = 175.
    const int m = std::clamp(weight, 0, 256);
    int cr, cg, cb;
    f.Reduce(r & 255, g & 255, b & 255, cr, cg, cb);
    for (int j = 0; j < c.h; ++j) {
        std::uint8_t* d = PixelRow(c.dy + j) + c.dx * m_Bpp;
        const std::uint8_t* s = source.PixelRow(c.sy + j) + c.sx * m_Bpp;
        for (int i = 0; i < c.w; ++i) {
            if (f.IsKey(s + i * m_Bpp)) continue;
            int pr, pg, pb;
            f.Get(s + i * m_Bpp, pr, pg, pb);
            f.Put(d + i * m_Bpp, (pr * (256 - m) + cr * m) >> 8, (pg * (256 - m) + cg * m) >> 8,
                  (pb * (256 - m) + cb * m) >> 8);
        }
    }
    return 0;
}

int CDirectDrawSurface::ScreenBlit(int dx, int dy, int w, int h, const CDirectDrawSurface& source,
                                   int sx, int sy) {
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source)) return 3;
    ClipRect c;
    if (!gfx::ClipCopy(dx, dy, w, h, m_W, m_H, sx, sy, source.m_W, source.m_H, c)) return 1;
    const Fields f(m_Layout);
    for (int j = 0; j < c.h; ++j) {
        std::uint8_t* d = PixelRow(c.dy + j) + c.dx * m_Bpp;
        const std::uint8_t* s = source.PixelRow(c.sy + j) + c.sx * m_Bpp;
        for (int i = 0; i < c.w; ++i) {
            if (f.IsKey(s + i * m_Bpp)) continue;
            int sr, sg, sb, dr, dg, db;
            f.Get(s + i * m_Bpp, sr, sg, sb);
            f.Get(d + i * m_Bpp, dr, dg, db);
            const int rMax = f.RMax(), gMax = f.GMax(), bMax = f.BMax();
            // Moves each channel towards its maximum in proportion to the source: with 8-bit
            // fields, 100 under a source of 128 becomes 100 + 128 * 155 / 256 = 177. The added
            // part cannot exceed the distance to the maximum, so no clamp is needed, and a source
            // of 0 changes nothing.
            f.Put(d + i * m_Bpp, dr + sr * (rMax - dr) / (rMax + 1),
                  dg + sg * (gMax - dg) / (gMax + 1), db + sb * (bMax - db) / (bMax + 1));
        }
    }
    return 0;
}

// Takes a picture of exactly this size, without scaling or clipping; other sizes are refused with
// 1. Colour alone is transferred, and the surface's alpha map stays as it is.
int CDirectDrawSurface::CopyFromDIB(const CDIB& dib) {
    if (!m_Ptr || !dib.IsCreated()) return 3;
    if (dib.DibWidth() != m_W || dib.DibHeight() != m_H) return 1;
    MarkAllDirty();
    for (int y = 0; y < m_H; ++y) {
        const std::uint8_t* s = dib.Row(y);
        std::uint8_t* d = PixelRow(y);
        if (m_Bpp == 3) {
            std::memcpy(d, s, static_cast<std::size_t>(m_W) * 3);
            continue;
        }
        for (int x = 0; x < m_W; ++x) {
            const std::uint32_t rgb = s[x * 3] | s[x * 3 + 1] << 8 | s[x * 3 + 2] << 16;
            const std::uint32_t v = gfx::EncodePixel(m_Layout, rgb);
            std::memcpy(d + x * m_Bpp, &v, m_Bpp);
        }
    }
    return 0;
}
