/*
 * Encodes 16-bit PCM to Ogg Vorbis, MP3 or ADPCM WAVE in memory through libsndfile. The public
 * functions pick a format code and a compression value, then hand over to EncodeWithSndfile. That
 * opens a virtual file whose five callbacks share one MemWriter, so the encoded bytes land in the
 * caller's vector.
 */
#include "kit/AudioEncoders.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testkit {

namespace {

// The vector is borrowed and its size is the file length; pos may lie past the end after a seek.
struct MemWriter {
    std::vector<std::uint8_t>* out;
    sf_count_t pos = 0;
};
sf_count_t WLen(void* u) {
    return static_cast<sf_count_t>(static_cast<MemWriter*>(u)->out->size());
}
sf_count_t WSeek(sf_count_t off, int whence, void* u) {
    auto* w = static_cast<MemWriter*>(u);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? w->pos
                                           : static_cast<sf_count_t>(w->out->size());
    // A seek before the start fails and leaves pos alone. One past the end is allowed; the next
    // WWrite fills the gap with zeros through resize.
    if (base + off < 0) return -1;
    w->pos = base + off;
    return w->pos;
}
sf_count_t WRead(void* ptr, sf_count_t count, void* u) {
    auto* w = static_cast<MemWriter*>(u);
    sf_count_t size = static_cast<sf_count_t>(w->out->size());
    // With pos past the end the difference is negative (size 10, pos 12 gives -2), so it is raised
    // to 0.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - w->pos));
    if (n > 0) std::memcpy(ptr, w->out->data() + w->pos, static_cast<size_t>(n));
    w->pos += n;
    return n;
}
sf_count_t WWrite(const void* ptr, sf_count_t count, void* u) {
    auto* w = static_cast<MemWriter*>(u);
    // Grows only when the write passes the end, so bytes rewritten after a seek back replace the
    // old ones and keep what follows.
    if (static_cast<sf_count_t>(w->out->size()) < w->pos + count)
        w->out->resize(static_cast<size_t>(w->pos + count));
    std::memcpy(w->out->data() + w->pos, ptr, static_cast<size_t>(count));
    w->pos += count;
    return count;
}
sf_count_t WTell(void* u) { return static_cast<MemWriter*>(u)->pos; }

bool EncodeWithSndfile(int format, const std::int16_t* pcm, std::size_t frames, int channels,
                       int rate, std::vector<std::uint8_t>& out, double compression = -1) {
    out.clear();
    MemWriter w{&out};
    SF_VIRTUAL_IO vio{WLen, WSeek, WRead, WWrite, WTell};
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* f = sf_open_virtual(&vio, SFM_WRITE, &info, &w);
    if (!f) return false;
    // A negative value keeps the library's default. The level has to be set before the first
    // samples are written.
    if (compression >= 0)
        sf_command(f, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
    sf_count_t written = sf_writef_short(f, pcm, static_cast<sf_count_t>(frames));
    // Closing flushes the encoder through the callbacks, so w and out must still be alive here and
    // the size is tested afterwards.
    sf_close(f);
    return written == static_cast<sf_count_t>(frames) && !out.empty();
}

}  // namespace

// Negative qualities count as 0 and give compression 1.0; a quality of 0.25 gives 0.75.
bool EncodeOggVorbis(const std::int16_t* pcm, std::size_t frames, int channels, int rate,
                     float quality, std::vector<std::uint8_t>& out) {
    // libsndfile drives libvorbisenc; its compression level runs the other way.
    double compression = 1.0 - std::clamp(static_cast<double>(quality), 0.0, 1.0);
    return EncodeWithSndfile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, pcm, frames, channels, rate, out,
                             compression);
}

bool EncodeMp3(const std::int16_t* pcm, std::size_t frames, int channels, int rate,
               std::vector<std::uint8_t>& out, double compression) {
    return EncodeWithSndfile(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, pcm, frames, channels, rate,
                             out, compression);
}

bool EncodeAdpcmWave(const std::int16_t* pcm, std::size_t frames, int channels, int rate, bool ms,
                     std::vector<std::uint8_t>& out) {
    return EncodeWithSndfile(SF_FORMAT_WAV | (ms ? SF_FORMAT_MS_ADPCM : SF_FORMAT_IMA_ADPCM), pcm,
                             frames, channels, rate, out);
}

}  // namespace testkit
