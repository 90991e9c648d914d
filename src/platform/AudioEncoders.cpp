/*
 * Compresses interleaved 16-bit PCM into complete audio files held in memory. Ogg Vorbis is built
 * page by page with libvorbis and libogg, while MP3 and ADPCM WAV share a helper that drives
 * libsndfile through callbacks onto a byte vector. Each encoder clears the output first and
 * returns false on failure, when whatever the vector holds is not a finished file.
 */
#include "platform/AudioEncoders.h"

#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

bool EncodeOggVorbis(const std::int16_t* pcm, std::size_t frames, int channels, int rate,
                     float quality, std::vector<std::uint8_t>& out) {
    out.clear();
    if (channels < 1 || channels > 2) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x56454c55);
    ogg_page og;
    ogg_packet op;
    // The page points into memory that libogg reuses, so its bytes are copied out at once.
    auto put = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet h1, h2, h3;
    // The header packets are flushed before any audio, because Vorbis wants audio to begin on a
    // fresh page.
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    while (ogg_stream_flush(&os, &og) != 0) put(og);

    std::size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452; the next pass has n = 0, which tells libvorbis
        // that the stream ends.
        std::size_t n = std::min<std::size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // libvorbis takes one float array per channel, so the samples are separated and scaled
            // to -1..1.
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = pcm[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // One write may complete no block or several, so all that are ready are drained before
        // more input goes in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0) {
            while (ogg_stream_flush(&os, &og) != 0) put(og);
            eos = true;
        }
    }
    // The encoder state refers to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return !out.empty();
}

namespace {

// The vector is borrowed, not owned. The callbacks share pos, which a seek may put beyond the end.
struct MemWriter {
    std::vector<std::uint8_t>* out;
    sf_count_t pos = 0;
};
sf_count_t WLen(void* u) { return static_cast<sf_count_t>(static_cast<MemWriter*>(u)->out->size()); }
sf_count_t WSeek(sf_count_t off, int whence, void* u) {
    auto* w = static_cast<MemWriter*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? w->pos
                                                                  : static_cast<sf_count_t>(w->out->size());
    // A target before the start is refused and the position stays as it was.
    if (base + off < 0) return -1;
    w->pos = base + off;
    return w->pos;
}
sf_count_t WRead(void* ptr, sf_count_t count, void* u) {
    auto* w = static_cast<MemWriter*>(u);
    sf_count_t size = static_cast<sf_count_t>(w->out->size());
    // With size 100 and pos 90, a request for 20 bytes yields 10; beyond the end it yields 0.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - w->pos));
    if (n > 0) std::memcpy(ptr, w->out->data() + w->pos, static_cast<size_t>(n));
    w->pos += n;
    return n;
}
sf_count_t WWrite(const void* ptr, sf_count_t count, void* u) {
    auto* w = static_cast<MemWriter*>(u);
    // Grows only when the write passes the end: size 100, pos 40 and count 80 give 120. A header
    // rewritten after seeking back replaces its bytes in place.
    if (static_cast<sf_count_t>(w->out->size()) < w->pos + count)
        w->out->resize(static_cast<size_t>(w->pos + count));
    std::memcpy(w->out->data() + w->pos, ptr, static_cast<size_t>(count));
    w->pos += count;
    return count;
}
sf_count_t WTell(void* u) { return static_cast<MemWriter*>(u)->pos; }

// The callbacks reach out through w, so w has to live until sf_close returns.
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
    // A negative level keeps the library's default, as EncodeAdpcmWave does by leaving the
    // argument out.
    if (compression >= 0) sf_command(f, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
    sf_count_t written = sf_writef_short(f, pcm, static_cast<sf_count_t>(frames));
    // Closing still writes buffered data and the final header through w, so the output is judged
    // only afterwards.
    sf_close(f);
    return written == static_cast<sf_count_t>(frames) && !out.empty();
}

}  // namespace

bool EncodeMp3(const std::int16_t* pcm, std::size_t frames, int channels, int rate,
               std::vector<std::uint8_t>& out, double compression) {
    return EncodeWithSndfile(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, pcm, frames, channels,
                             rate, out, compression);
}

bool EncodeAdpcmWave(const std::int16_t* pcm, std::size_t frames, int channels, int rate, bool ms,
                     std::vector<std::uint8_t>& out) {
    return EncodeWithSndfile(SF_FORMAT_WAV | (ms ? SF_FORMAT_MS_ADPCM : SF_FORMAT_IMA_ADPCM), pcm,
                             frames, channels, rate, out);
}

}  // namespace platform
