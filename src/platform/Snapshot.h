// PNG writing of presented pictures (snapshots, screenshots).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// pixels: 0x00RRGGBB, pitch in pixels. Written atomically.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              int pitch);
// Reads a PNG into 0x00RRGGBB pixels (tests compare snapshots with it).
bool ReadPng(const std::string& path, std::uint32_t*& pixels, int& width, int& height);
void FreePng(std::uint32_t* pixels);

}  // namespace platform
