/*
 * Walks the chunks of a RIFF image once, keeping pointers into the caller's bytes, then decodes
 * the first 16 bytes of the format chunk. Nothing is copied, so a filled WaveInfo is good only
 * while those bytes live. The two checks below work on the decoded fields alone, so ParseWave has
 * to run first.
 */
#include "sound/WaveFile.h"

#include <cstring>

int ParseWave(const std::uint8_t* bytes, std::size_t size, WaveInfo& out) {
    out = WaveInfo{};
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
        std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return kWaveNotRiff;
    std::size_t end = size;
    std::uint32_t riffSize = ReadLe32(bytes + 4);
    // The RIFF size leaves out its own 8-byte header. Bytes after the stated end are ignored, and
    // the 64-bit sum keeps a size of 0xFFFFFFFF from wrapping round to 7.
    if (static_cast<std::uint64_t>(riffSize) + 8 < end)
        end = static_cast<std::size_t>(riffSize) + 8;
    if (static_cast<std::uint64_t>(riffSize) + 8 > size) out.truncated = true;

    std::size_t pos = 12;
    while (pos + 8 <= end) {
        const std::uint8_t* id = bytes + pos;
        std::uint64_t chunk = ReadLe32(bytes + pos + 4);
        std::size_t body = pos + 8;
        std::size_t avail = end - body;
        if (chunk > avail) {
            out.truncated = true;
            chunk = avail;
        }
        if (std::memcmp(id, "fmt ", 4) == 0 && !out.fmt) {
            out.fmt = bytes + body;
            out.fmtSize = static_cast<std::uint32_t>(chunk);
        } else if (std::memcmp(id, "fact", 4) == 0 && chunk >= 4 && !out.hasFact) {
            out.hasFact = true;
            out.factSamples = ReadLe32(bytes + body);
        } else if (std::memcmp(id, "data", 4) == 0 && !out.data) {
            out.data = bytes + body;
            out.dataSize = static_cast<std::uint32_t>(chunk);
        }
        // Chunks start on even offsets: a 5-byte body at 20 puts the next header at 26, past one
        // pad byte.
        pos = body + static_cast<std::size_t>(chunk) + (chunk & 1);
    }
    if (!out.fmt || out.fmtSize < 16) {
        out.fmt = nullptr;
        return kWaveNoFmt;
    }
    out.formatTag = ReadLe16(out.fmt);
    out.channels = ReadLe16(out.fmt + 2);
    out.rate = ReadLe32(out.fmt + 4);
    out.bytesPerSecond = ReadLe32(out.fmt + 8);
    out.blockAlign = ReadLe16(out.fmt + 12);
    out.bits = ReadLe16(out.fmt + 14);
    // Tested last, so the format fields are filled in even when the sound data is missing.
    if (!out.data) return kWaveNoData;
    return kWaveOk;
}

bool IsPlayablePcm(const WaveInfo& w) {
    return w.formatTag == kWaveFormatPcm && (w.channels == 1 || w.channels == 2) &&
           (w.bits == 8 || w.bits == 16) && w.blockAlign == w.channels * w.bits / 8 &&
           w.rate >= 1000 && w.rate <= 192000;
}

const char* WaveFormatFault(const WaveInfo& w) {
    if (w.channels == 0) return "no channels";
    if (w.rate == 0) return "sample rate 0";
    if (w.formatTag != kWaveFormatPcm) return nullptr;
    if (w.bits != 8 && w.bits != 16 && w.bits != 24 && w.bits != 32)
        return "PCM sample size is not 8, 16, 24 or 32 bits";
    const std::uint32_t align = static_cast<std::uint32_t>(w.channels) * (w.bits / 8);
    if (w.blockAlign != align) return "block align does not match channels and sample size";
    // For 44100 Hz, 16-bit stereo, align is 4 and the byte rate has to be 176400.
    if (static_cast<std::uint64_t>(w.bytesPerSecond) != static_cast<std::uint64_t>(w.rate) * align)
        return "byte rate does not match sample rate and block align";
    return nullptr;
}
