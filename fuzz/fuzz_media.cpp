// The sound readers on arbitrary bytes, through the project's own entry
// points: WAVE chunk walking and format checks, the MPEG frame test,
// whole-file decoding of WAVE/MP3, and the streaming decoders (CMp3,
// COggVorbis) read past their end and looped. The first byte picks the
// reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Window.h"
#include "sound/Mp3.h"
#include "sound/OggVorbis.h"
#include "sound/WaveFile.h"

namespace {

void Sound(const std::uint8_t* data, std::size_t size) {
    WaveInfo w;
    if (ParseWave(data, size, w) == kWaveOk) {
        WaveFormatFault(w);
        IsPlayablePcm(w);
    }
    MpegFrameInfo info;
    MpegTest(data, size, info);
    std::vector<std::uint8_t> pcm;
    platform::AudioFormat format;
    DecodeWholeWave(data, size, pcm, format);
    if (MpegTest(data, size, info) == kMpegOk)
        DecodeWholeMpeg(data + info.start, info.end - info.start, pcm, format);
}

void Stream(const std::uint8_t* data, std::size_t size) {
    std::uint8_t buf[8192];
    CMp3 mp3;
    if (mp3.Open(data, size) == 0) {
        for (int i = 0; i < 4; ++i) mp3.CopyPcm(buf, sizeof buf, i & 1);
        mp3.Rewind();
        mp3.CopyPcm(buf, sizeof buf, 1);
    }
    if (COggVorbis::Test(data, size)) {
        COggVorbis ogg;
        if (ogg.Open(data, size, false)) {
            for (int i = 0; i < 4; ++i) ogg.Read(buf, sizeof buf, i & 1);
            std::vector<std::uint8_t> pcm;
            ogg.Rewind();
            ogg.DecodeAll(pcm, 1 << 20);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool headless = [] {
        platform::SetHeadless(true);
        return true;
    }();
    (void)headless;
    if (size < 1) return 0;
    // An exact-size copy so that a read one past the end is caught.
    std::vector<std::uint8_t> file(data + 1, data + size);
    if (data[0] % 2 == 0)
        Sound(file.data(), file.size());
    else
        Stream(file.data(), file.size());
    return 0;
}
