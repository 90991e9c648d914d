// The one image type of the engine: the back buffer, every loaded picture and
// every work buffer. Pixels in one of the four packed formats (8888, 888, 565,
// 555), or in DIB mode (format 0) the 24-bit picture of the CDIB base; an
// 8-bit alpha map of the same size; a dirty rectangle that tells the
// presentation what changed.
//
// On this platform surfaces live in system memory and are never lost: the
// pixel pointer is taken once at creation, Lock returns it and Restore always
// succeeds. Two guard rows follow the last row.
//
// Results: in gfx/ an int result is 0 on success and a small code otherwise
// (creation and loading are [[nodiscard]]; a drawing operation's code only
// says what was clipped away or refused, and is logged where it matters).
// Drawing operations return 0 on success and small codes otherwise (see each
// operation). Blit, Fill, CrossFade and TintBlit grow the dirty rectangle by
// the clipped rectangle they write; RuleBlend, RotateZoom and CopyFromDIB mark
// the whole surface dirty; all others leave it alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/DIB.h"
#include "gfx/PixelFormat.h"
#include "gfx/PixelPool.h"
#include "platform/WinTypes.h"

class IResourceSource;

class CDirectDrawSurface : public CDIB {
  public:
    static constexpr unsigned kCapsSystemMemory = 2048;
    static constexpr unsigned kCapsVideoMemory = 0x4000;

    CDirectDrawSurface();
    ~CDirectDrawSurface() override;

    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // A bitmap file image converted into this surface's format (set by Create
    // or the device manager's format). Same codes as CDIB::CreateFromImage.
    [[nodiscard]] int CreateFromImage(const std::uint8_t* image, std::size_t size) override;
    // Frees everything and unregisters from the surface registry.
    void Release() override;

    // 0 success; 1 already created; 2 bad size or format or memory short.
    [[nodiscard]] int Create(int width, int height, unsigned caps, int format);
    // Create in the device manager's format, register, clear the dirty rectangle.
    [[nodiscard]] int CreateInMemory(int width, int height, unsigned caps = kCapsSystemMemory);
    // Reads a picture (archive member, or loose file when archive is null)
    // into a new surface of the given format. 0 success, 1 already created or
    // not found, 3 unsupported bitmap. Records the source name.
    [[nodiscard]] int LoadPicture(const char* name, unsigned caps, int format,
                                  IResourceSource* archive);
    // What screens and effects call: caps 2048, the manager's format; registers
    // and clears the dirty rectangle on success. 0 success, 1 failure.
    [[nodiscard]] int Load(const char* name, IResourceSource* archive);
    // Surfaces are never lost here: 0, or 1 when there is nothing to restore.
    [[nodiscard]] int Restore();

    std::uint8_t* Lock() { return m_Ptr; }
    void Unlock() {}

    int Width() const { return m_W; }
    int Height() const { return m_H; }
    int Pitch() const { return m_PitchBytes; }
    int Format() const { return m_Format; }
    bool IsDib() const { return m_IsDib != 0; }
    // The packed-format store exists (what the operations call the DirectDraw surface).
    bool HasSurface() const { return !m_Store.Empty(); }
    bool HasPixels() const { return m_Ptr != nullptr; }
    std::uint8_t* PixelPtr() const { return m_Ptr; }
    std::uint8_t* PixelRow(int y) const {
        return m_Ptr + static_cast<std::size_t>(y) * m_PitchBytes;
    }
    const std::string& SourceName() const { return m_SourceName; }
    unsigned Caps() const { return m_Caps; }

    // Dirty rectangle: the first AddDirty sets it, later ones grow it to the union.
    void AddDirty(int left, int top, int right, int bottom);
    bool HasDirty() const;
    RECT GetDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = RECT{}; }
    void MarkAllDirty() { AddDirty(0, 0, m_W, m_H); }

    // Pixel access in 0x00RRGGBB (tests, presentation, conversions).
    std::uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t rgb);
    // One row as 24-bit blue, green, red bytes / as 0x00RRGGBB values.
    void ReadRowBGR(int y, std::uint8_t* out) const;
    void ReadRowRGB(int y, int x, int count, std::uint32_t* out) const;

    // --- drawing operations (destination = this surface) ---
    // mode 0 copy, 1 colour key (0, 255, 0), 2 the source's alpha map.
    // 0 drawn; 1 nothing left after clipping; 3 a surface without pixels or
    // with another format; 4 an alpha blend of a surface onto itself.
    int Blit(int dx, int dy, int w, int h, const CDirectDrawSurface& source, int sx, int sy,
             int mode);
    // 0 drawn; 1 no pixels; 2 clipped away; 3 no surface.
    int Fill(int x, int y, int w, int h, int r, int g, int b);
    int BlendFill(int x, int y, int w, int h, int r, int g, int b, int alpha);
    // this := base (read at x, y) mixed with over (at sx, sy) by g. Returns the
    // written rectangle (all 0 when nothing was written).
    RECT CrossFade(const CDirectDrawSurface& base, int x, int y, int w, int h,
                   const CDirectDrawSurface& over, int sx, int sy, int g);
    // Whole surface := per-pixel mix of first and second by the weight map.
    int RuleBlend(const CDirectDrawSurface& first, const CDirectDrawSurface& second,
                  const ::AlphaMap& weights);
    int AddBrightness(const CDirectDrawSurface& source, int level);
    int Negative();
    int Noise();
    int TintBlit(int dx, int dy, int w, int h, const CDirectDrawSurface& source, int sx, int sy,
                 int r, int g, int b, int weight);
    int Tone(int weight, int r, int g, int b);
    int ScreenBlit(int dx, int dy, int w, int h, const CDirectDrawSurface& source, int sx, int sy);
    int RotateZoom(int a, int b, int c, int d, const CDirectDrawSurface& source, int angleIndex,
                   float scale);
    // 0 drawn; 1 no pixels; 2 scaled to nothing; 3 clipped away.
    int StretchBlit(int x, int y, const CDirectDrawSurface& source, int scale);
    int RotateBlit(int a, int b, const CDirectDrawSurface& source, int c, int d, int w, int h,
                   int angleIndex, float scale);
    int RotateMaskBlit(int a, int b, const CDirectDrawSurface& source, int c, int d, int w, int h,
                       int angleIndex, float scale, const ::AlphaMap& mask);
    int CopyFromDIB(const CDIB& dib);
    int DrawLine(int x0, int y0, int x1, int y1, int intensity);
    int AddLine(int x0, int y0, int x1, int y1, int level, const ::AlphaMap* map);
    // The whole source stretched to w x h at (x, y) and added saturating; with
    // a map (destination coordinates), pixels whose map byte is 255 are left.
    int AddStretchBlit(int x, int y, int w, int h, const CDirectDrawSurface& source,
                       const ::AlphaMap* map = nullptr);

    // The plain versions of RotateZoom and StretchBlit (the others keep their
    // reference kernels in PixelKernels); the fast versions must equal them.
    int RotateZoomReference(int a, int b, int c, int d, const CDirectDrawSurface& source,
                            int angleIndex, float scale);
    int StretchBlitReference(int x, int y, const CDirectDrawSurface& source, int scale);

    int m_Presented = 0;
    int m_Primary = 0;

  private:
    int RotateCommon(int a, int b, const CDirectDrawSurface& source, int c, int d, int w, int h,
                     int angleIndex, float scale, const ::AlphaMap* mask);
    void Line(int x0, int y0, int x1, int y1, int w, const ::AlphaMap* skip);
    bool SameLayout(const CDirectDrawSurface& other) const { return other.m_Layout == m_Layout; }
    void SetupPointers();
    // Create; with cleared false the pixels and alpha map are left for the
    // caller to write in full (padding and guard rows are cleared).
    int CreateStore(int width, int height, unsigned caps, int format, bool cleared);
    // A checked bitmap file image into a new store of that format.
    int StoreImage(const BmpImage& bmp, unsigned caps, int format);

    std::string m_SourceName;
    unsigned m_Caps = kCapsSystemMemory;
    int m_Format = 0;
    int m_IsDib = 0;
    int m_Layout = 0;  // the format the pixels are laid out in (888 for DIB mode)
    int m_Bpp = 0;
    std::uint8_t* m_Ptr = nullptr;
    int m_PitchBytes = 0;
    int m_W = 0, m_H = 0;
    gfx::PixelBlock m_Store;
    RECT m_Dirty{};
};
