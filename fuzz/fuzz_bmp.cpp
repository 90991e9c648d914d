// The picture reader on arbitrary bytes, through the project's own entry
// points: a picture member read as a DIB and loaded into a surface of every
// pixel format (with its alpha plane, when the picture carries one), then
// drawn once with the blending blit so that what the reader accepted is used.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ResourceSource.h"
#include "gfx/DIB.h"
#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelFormat.h"

namespace {

// One member, "p.bmp", holding the input.
class OneMember : public IResourceSource {
  public:
    OneMember(const std::uint8_t* data, std::size_t size) : m_Bytes(data, data + size) {}
    int GetSize(const char* name, std::uint32_t& out) override {
        out = static_cast<std::uint32_t>(m_Bytes.size());
        return std::strcmp(name, "p.bmp") == 0;
    }
    int Read(const char* name, void* buffer) override {
        if (std::strcmp(name, "p.bmp") != 0) return 0;
        if (!m_Bytes.empty()) std::memcpy(buffer, m_Bytes.data(), m_Bytes.size());
        return 1;
    }

  private:
    std::vector<std::uint8_t> m_Bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (8u << 20)) return 0;
    OneMember source(data, size);
    {
        CDIB dib;
        (void)dib.Read("p.bmp", &source);
    }
    // The first byte picks the format, so every conversion gets its share.
    static const int kFormats[] = {gfx::kFormat8888, gfx::kFormat888, gfx::kFormat565,
                                   gfx::kFormat555, gfx::kFormatDib};
    const int format = kFormats[(size ? data[0] : 0) % 5];
    CDirectDrawSurface surface;
    if (surface.LoadPicture("p.bmp", CDirectDrawSurface::kCapsSystemMemory, format, &source) != 0)
        return 0;
    if (format == gfx::kFormatDib || !surface.HasPixels()) return 0;
    CDirectDrawSurface target;
    if (target.Create(64, 48, CDirectDrawSurface::kCapsSystemMemory, format) != 0) return 0;
    (void)target.Blit(0, 0, 64, 48, surface, 0, 0, 2);
    return 0;
}
