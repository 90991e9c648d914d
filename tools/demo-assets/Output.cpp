/*
 * Turns pictures into BMP bytes and stores byte buffers below a root folder. EncodeBmp builds the
 * complete file in memory, and WriteBmp passes it to Output::Write, which creates folders and
 * writes it in one go. Failed writes are printed and counted in the shared Output, so callers can
 * ignore the result and check the totals at the end.
 */
#include "Output.h"

#include <cstdio>
#include <filesystem>

namespace demo {

bool Output::Write(const std::string& relPath, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path p = std::filesystem::u8path(root_) / std::filesystem::u8path(relPath);
    std::error_code ec;
    // The error code is not examined: if the folder is missing, opening the file fails and is
    // reported below.
    std::filesystem::create_directories(p.parent_path(), ec);
    std::FILE* f = std::fopen(p.string().c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk only on closing, so a failure here also counts as a failed
    // write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "demo-assets: cannot write %s\n", p.string().c_str());
        ++failures_;
        return false;
    }
    ++count_;
    bytes_ += bytes.size();
    return true;
}

void Output::Fail(const std::string& what) {
    std::fprintf(stderr, "demo-assets: %s\n", what.c_str());
    ++failures_;
}

namespace {

// Stores the low byte first, as BMP requires, whatever the byte order of the machine. The vector
// must already be large enough.
void Put16(std::vector<std::uint8_t>& v, size_t at, std::uint32_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
void Put32(std::vector<std::uint8_t>& v, size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Image& img, BmpForm form, bool keyTransparent) {
    const int w = img.W(), h = img.H();
    const int bpp = form == BmpForm::Rgba32 ? 4 : 3;
    // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, rounded up to
    // 16. The alpha plane after them has no padding.
    const size_t stride = (static_cast<size_t>(w) * bpp + 3) & ~size_t(3);
    const size_t rows = stride * h;
    const size_t alpha = form == BmpForm::Rgb24Alpha ? static_cast<size_t>(w) * h : 0;
    std::vector<std::uint8_t> v(54 + rows + alpha, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<std::uint32_t>(v.size()));
    Put16(v, 6, form == BmpForm::Rgb24Alpha ? 1 : 0);
    Put32(v, 10, 54);
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<std::uint32_t>(w));
    Put32(v, 22, static_cast<std::uint32_t>(h));
    Put16(v, 26, 1);
    Put16(v, 28, bpp * 8);
    Put32(v, 34, static_cast<std::uint32_t>(rows));
    Put32(v, 38, 2835);  // 72 dpi
    Put32(v, 42, 2835);
    for (int y = 0; y < h; ++y) {
        // A positive height in the header means the bottom row comes first, so picture row 0 is
        // stored last.
        std::uint8_t* row = &v[54 + stride * (h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = img.Px(x, y);
            std::uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
            if (keyTransparent && a == 0) r = 0, g = 255, b = 0;
            if (form == BmpForm::Rgb24) a = 255;
            row[x * bpp] = b;
            row[x * bpp + 1] = g;
            row[x * bpp + 2] = r;
            if (bpp == 4) row[x * bpp + 3] = a;
            if (alpha) v[54 + rows + static_cast<size_t>(h - 1 - y) * w + x] = a;
        }
    }
    return v;
}

void WriteBmp(Output& out, const std::string& relPath, const Image& img, BmpForm form,
              bool keyTransparent) {
    out.Write(relPath, EncodeBmp(img, form, keyTransparent));
}

}  // namespace demo
