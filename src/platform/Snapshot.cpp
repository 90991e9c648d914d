/*
 * Converts between 0x00RRGGBB pixels and PNG files with the stb image libraries. Writing packs the
 * rows into RGB bytes, encodes them in memory and passes the result to WriteFileAtomic. Reading
 * unpacks into a new[] array that the caller owns and gives back through FreePng.
 */
#include "platform/Snapshot.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <vector>

#include "platform/Files.h"

namespace platform {

// Appending lets the encoder deliver its output in any number of pieces.
static void AppendToString(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              int pitch) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // A pitch above the width skips the padding at each row's end; the output rows are tight.
        const std::uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        unsigned char* out = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // The casts keep the low 8 bits: 0x00112233 becomes the bytes 11, 22, 33 (hex).
            out[x * 3 + 0] = static_cast<unsigned char>(row[x] >> 16);
            out[x * 3 + 1] = static_cast<unsigned char>(row[x] >> 8);
            out[x * 3 + 2] = static_cast<unsigned char>(row[x]);
        }
    }
    std::string png;
    if (!stbi_write_png_to_func(AppendToString, &png, width, height, 3, rgb.data(), width * 3))
        return false;
    return WriteFileAtomic(path, png);
}

bool ReadPng(const std::string& path, std::uint32_t*& pixels, int& width, int& height) {
    int comp = 0;
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &comp, 3);
    // On failure pixels keeps its former value, so there is no array to free.
    if (!data) return false;
    pixels = new std::uint32_t[static_cast<size_t>(width) * height];
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        pixels[i] = (std::uint32_t(data[i * 3]) << 16) | (std::uint32_t(data[i * 3 + 1]) << 8) |
                    data[i * 3 + 2];
    stbi_image_free(data);
    return true;
}

void FreePng(std::uint32_t* pixels) { delete[] pixels; }

}  // namespace platform
