/*
 * Shapes float sample buffers and turns them into complete sound files held in byte vectors.
 * Samples are normalised or reduced in a Pcm first, then handed to one encoder, which allocates
 * its own codec state, appends output as it is produced and frees that state before returning. The
 * RIFF writers build headers byte by byte through shared little-endian helpers, and the 16-bit
 * formats share one float conversion. Where codec setup fails, the result is an empty vector, so
 * callers have to check for that.
 */
#include "Audio.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/AudioEncoders.h"

namespace demo {

// Finds the loudest absolute sample over both sides and scales both by the same factor, which
// keeps the stereo balance. A peak of 0.5 with a target of 0.89 gives a factor of 1.78, so quiet
// sounds are raised as well. The tiny starting value of m avoids dividing by zero on silence.
void Pcm::Normalize(float peak) {
    float m = 1e-6f;
    for (size_t i = 0; i < l.size(); ++i) m = std::max({m, std::fabs(l[i]), std::fabs(r[i])});
    float k = peak / m;
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= k;
        r[i] *= k;
    }
}

// Averages two neighbouring frames of both sides into one sample, so 44100 becomes 22050. An odd
// last frame is dropped, which keeps 2 * i + 1 in range. The result goes to both l and r, so they
// stay the same length.
Pcm Pcm::MonoHalfRate() const {
    Pcm out(Frames() / 2);
    out.rate = rate / 2;
    out.channels = 1;
    for (std::size_t i = 0; i < out.Frames(); ++i) {
        float v = (l[2 * i] + l[2 * i + 1] + r[2 * i] + r[2 * i + 1]) * 0.25f;
        out.l[i] = out.r[i] = v;
    }
    return out;
}

namespace {

void Append(std::vector<std::uint8_t>& v, const void* p, size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    v.insert(v.end(), b, b + n);
}
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
// Low byte first, as RIFF requires, whatever the byte order of the host.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF);
}
std::int16_t S16(float f) {
    float v = std::max(-1.0f, std::min(1.0f, f)) * 32767.0f;
    return static_cast<std::int16_t>(std::lrint(v));
}

}  // namespace

std::vector<std::uint8_t> EncodeOgg(const Pcm& pcm, float quality, int serial) {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "velunar demo-assets");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    // Flushing forces the three header packets out now, so that audio starts on a fresh page as
    // Ogg Vorbis demands. Header and body are copied at once because the page only points into
    // memory owned by the stream.
    while (ogg_stream_flush(&os, &og)) {
        Append(out, og.header, og.header_len);
        Append(out, og.body, og.body_len);
    }
    const size_t chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min(chunk, pcm.Frames() - pos);
        // Writing zero samples tells the encoder the input has ended. 10000 frames go in as 4096,
        // 4096 and 1808, then this branch runs; an empty buffer reaches it on the first pass.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buf[0], &pcm.l[pos], n * sizeof(float));
            if (pcm.channels == 2) std::memcpy(buf[1], &pcm.r[pos], n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        // One chunk may yield no block or several, so blocks, packets and pages are each drained
        // before more samples go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    Append(out, og.header, og.header_len);
                    Append(out, og.body, og.body_len);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            // Flush whatever is left once the encoder has seen the end.
            while (ogg_stream_flush(&os, &og)) {
                Append(out, og.header, og.header_len);
                Append(out, og.body, og.body_len);
            }
            eos = true;
        }
    }
    // Dependent state is released before what it refers to, so vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<std::uint8_t> EncodeWav16(const Pcm& pcm) {
    std::vector<std::uint8_t> v;
    const std::uint32_t ch = static_cast<std::uint32_t>(pcm.channels);
    const std::uint32_t data = static_cast<std::uint32_t>(pcm.Frames() * 2 * ch);
    Append(v, "RIFF", 4);
    // The RIFF size excludes its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36.
    Put32(v, 36 + data);
    Append(v, "WAVEfmt ", 8);
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, ch);
    Put32(v, static_cast<std::uint32_t>(pcm.rate));
    Put32(v, static_cast<std::uint32_t>(pcm.rate) * 2 * ch);
    Put16(v, 2 * ch);
    Put16(v, 16);
    Append(v, "data", 4);
    Put32(v, data);
    for (size_t i = 0; i < pcm.Frames(); ++i) {
        Put16(v, static_cast<std::uint16_t>(S16(pcm.l[i])));
        if (ch == 2) Put16(v, static_cast<std::uint16_t>(S16(pcm.r[i])));
    }
    return v;
}

std::vector<std::uint8_t> EncodeImaAdpcmWav(const Pcm& pcm) {
    const std::size_t ch = static_cast<std::size_t>(pcm.channels);
    // The ADPCM encoder takes interleaved samples, so left and right alternate for stereo, while
    // mono is simply the left side.
    std::vector<std::int16_t> inter(pcm.Frames() * ch);
    for (size_t i = 0; i < pcm.Frames(); ++i) {
        inter[ch * i] = S16(pcm.l[i]);
        if (ch == 2) inter[ch * i + 1] = S16(pcm.r[i]);
    }
    std::vector<std::uint8_t> out;
    if (!testkit::EncodeAdpcmWave(inter.data(), pcm.Frames(), pcm.channels, pcm.rate, false, out))
        return {};
    return out;
}

std::vector<std::uint8_t> EncodeMp3(const Pcm& pcm, int kbps) {
    std::vector<std::uint8_t> out;
    lame_global_flags* gf = lame_init();
    if (!gf) return out;
    // The rate and channel count are fixed here rather than read from pcm, so the buffer has to be
    // at kRate with both l and r filled.
    lame_set_in_samplerate(gf, kRate);
    lame_set_out_samplerate(gf, kRate);
    lame_set_num_channels(gf, 2);
    lame_set_brate(gf, kbps);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_quality(gf, 7);
    // With the info frame and ID3 tags off, the output holds nothing but audio frames, which
    // WrapMp3InWav can embed as they are.
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return out;
    }
    const size_t chunk = 8192;
    // LAME's worst case for n samples is 1.25 * n + 7200 bytes, here 17440.
    std::vector<unsigned char> buf(chunk * 5 / 4 + 7200);
    for (size_t pos = 0; pos < pcm.Frames(); pos += chunk) {
        int n = static_cast<int>(std::min(chunk, pcm.Frames() - pos));
        int w = lame_encode_buffer_ieee_float(gf, &pcm.l[pos], &pcm.r[pos], n, buf.data(),
                                              static_cast<int>(buf.size()));
        if (w > 0) out.insert(out.end(), buf.begin(), buf.begin() + w);
    }
    // The encoder holds samples back between calls, so the tail of the sound only appears after
    // this flush.
    int w = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (w > 0) out.insert(out.end(), buf.begin(), buf.begin() + w);
    lame_close(gf);
    return out;
}

std::vector<std::uint8_t> WrapMp3InWav(const std::vector<std::uint8_t>& mp3, int kbps, int frames) {
    std::vector<std::uint8_t> v;
    Append(v, "RIFF", 4);
    Put32(v, 0);  // patched below
    Append(v, "WAVEfmt ", 8);
    // The 18-byte extended format header plus the 12 extra bytes announced below.
    Put32(v, 30);
    Put16(v, 0x55);  // MPEG Layer-3
    Put16(v, 2);
    Put32(v, kRate);
    Put32(v, static_cast<std::uint32_t>(kbps * 1000 / 8));
    Put16(v, 1);
    Put16(v, 0);
    Put16(v, 12);                                                 // extra bytes
    Put16(v, 1);                                                  // id: MPEG
    Put32(v, 2);                                                  // flags: padding off
    // Bytes in one MPEG frame, rounded down: 128 kbps at 44100 gives 417.
    Put16(v, static_cast<std::uint16_t>(kbps * 144000 / kRate));  // block size
    Put16(v, 1);                                                  // frames per block
    Put16(v, 1393);                                               // codec delay
    Append(v, "fact", 4);
    Put32(v, 4);
    Put32(v, static_cast<std::uint32_t>(frames));
    Append(v, "data", 4);
    Put32(v, static_cast<std::uint32_t>(mp3.size()));
    Append(v, mp3.data(), mp3.size());
    // RIFF chunks are padded to even length. The pad byte is left out of the data size but counted
    // in the RIFF size, which is why that is patched last.
    if (mp3.size() & 1) v.push_back(0);
    const std::uint32_t riff = static_cast<std::uint32_t>(v.size() - 8);
    for (int i = 0; i < 4; ++i) v[4 + i] = (riff >> (8 * i)) & 0xFF;
    return v;
}

}  // namespace demo
