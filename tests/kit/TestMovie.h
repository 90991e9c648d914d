#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Writes a small test movie: `frames` solid-colour frames of width x height
// (even sizes) at `fps` (an MPEG-1 rate such as 25 or 30), MPEG-1 video with,
// when withAudio is set, an MP2 tone at 44.1 kHz stereo as long as the video,
// in an MPEG program stream. Frame f has colour colors[f % colors.size()]
// (0x00RRGGBB; black when the list is empty). False when encoding fails.
bool EncodeTestMovie(const std::string& path, int frames, int width, int height,
                     const std::vector<std::uint32_t>& colors, int fps = 25, bool withAudio = true);

}  // namespace testkit
