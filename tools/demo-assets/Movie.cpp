// The opening movie: a few seconds of animated title graphics as MPEG-1
// video with MPEG-1 Layer II audio in an MPEG program stream. Encoders and
// muxer run bit-exact and single-threaded so the file is the same every run.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Families.h"
#include "Synth.h"
#include "Text.h"

namespace demo {

namespace {

// Encode reads the canvas with a fixed stride of kW * 4 bytes, so the size set here must match
// what Animator draws.
constexpr int kW = 640, kH = 480, kFps = 25, kSeconds = 5;

// Draws frame `f` of the animation.
class Animator {
  public:
    // Everything costly is drawn once here: background, both text strips and three faces. Frame
    // then only has to composite these pictures for each of the 125 frames.
    Animator() {
        Image sky = DrawScene(Scene::NightSky);
        bg_ = sky.Scaled(kW, kH);
        title_ = Image(kW, 90);
        TextStyle st;
        st.size = 64;
        st.color = Rgb(255, 250, 235);
        st.outline = 3;
        st.outlineColor = Rgb(60, 40, 110);
        DrawTextCentered(title_, 0, 0, kW, 90, "ヴェルナール", st);
        sub_ = Image(kW, 40);
        TextStyle sub;
        sub.size = 22;
        sub.color = Rgb(230, 220, 255);
        sub.outline = 1.5f;
        sub.outlineColor = Rgb(40, 30, 90);
        DrawTextCentered(sub_, 0, 0, kW, 40, "～ 月の見える坂道で ～", sub);
        for (int k = 0; k < 3; ++k) faces_[k] = DrawCharacter(k, 1, 150, 130, true);
    }

    // The result depends on f alone, and the first assignment replaces the whole canvas, so Encode
    // can pass the same Image for every frame and nothing carries over from the one before.
    void Frame(int f, Image& out) {
        const float t = f / float(kFps);
        out = bg_;
        // A rising moon and a sweep of light.
        float my = 200 - 60 * std::fmin(1.0f, t / 3.0f);
        // Since y grows downwards, the moon climbs from y = 200 to 140 during the first three
        // seconds (170 at t = 1.5) and then stays there.
        out.Glow(500, my, 120, Rgb(255, 250, 220, 0.35f));
        out.Circle(500, my, 36, Rgb(252, 248, 230));
        // The left edge of the band moves at 260 pixels a second from -200 to 840 and starts again
        // after 4 seconds (1040 / 260). Each pair of rows is shifted by y * 0.3, which slants the
        // band by up to 143 pixels; even so it begins and ends outside the 640-pixel width, so the
        // restart is not seen.
        float sweep = std::fmod(t * 260.0f, kW + 400.0f) - 200.0f;
        for (int y = 0; y < kH; y += 2)
            out.FillRect(int(sweep + y * 0.3f), y, 40, 2, Rgb(255, 255, 255, 0.06f));
        // Characters slide in one after another.
        for (int k = 0; k < 3; ++k) {
            // The three start times are 0.6, 1.1 and 1.6 seconds, and each slide lasts 0.6
            // seconds, so one begins shortly before the previous one has settled.
            float start = 0.6f + k * 0.5f;
            if (t < start) continue;
            float u = std::fmin(1.0f, (t - start) / 0.6f);
            // Decelerating curve: halfway through (u = 0.5) ease is already 0.75. The first face
            // is then at x = 70 + 0.25 * 80 = 90, having begun at 150. The same value serves as
            // its opacity.
            float ease = 1 - (1 - u) * (1 - u);
            int x = int(70 + k * 180 + (1 - ease) * 80);
            out.Draw(faces_[k], x, 300, ease);
        }
        // Title and subtitle fade in, then everything fades to white.
        if (t > 2.2f) out.Draw(title_, 0, 110, std::fmin(1.0f, (t - 2.2f) / 0.8f));
        if (t > 3.0f) out.Draw(sub_, 0, 200, std::fmin(1.0f, (t - 3.0f) / 0.6f));
        // Drawn last so that it also covers the titles and faces. Frame 124, the final one, has t
        // = 4.96, which makes the white about 94 percent opaque.
        if (t > 4.3f)
            out.FillRect(0, 0, kW, kH, Rgb(255, 255, 255, std::fmin(1.0f, (t - 4.3f) / 0.7f)));
    }

  private:
    Image bg_, title_, sub_, faces_[3];
};

// Builds a buffer exactly as long as the picture. Encode scales these samples by 32767 and casts
// them to 16 bits, so the levels have to stay within -1 to 1 when this returns.
Pcm Soundtrack() {
    Pcm p(static_cast<size_t>(kRate * kSeconds));
    const int chord[3] = {60, 64, 67};
    for (int k = 0; k < 3; ++k)
        Note(p, Timbre::Pad, float(chord[k]), 0, kRate * 4, 0.5f, -0.3f + 0.3f * k, k);
    // Notes begin at 0.4 seconds and follow every 0.55 seconds, so the sixth starts at 3.15
    // seconds, while the four-second chord is still held.
    const int melody[6] = {76, 74, 72, 79, 76, 84};
    for (int k = 0; k < 6; ++k)
        Note(p, Timbre::Bell, float(melody[k]), static_cast<size_t>((0.4f + k * 0.55f) * kRate),
             kRate / 3, 0.8f, 0.1f, 70 + k);
    FadeEnds(p, kRate / 5, kRate / 2);
    p.Normalize(0.8f);
    return p;
}

// Ties a codec context to the stream that receives its packets. Encode frees ctx itself, while st
// belongs to the format context and goes away with it.
struct Encoder {
    AVCodecContext* ctx = nullptr;
    AVStream* st = nullptr;
};

// Hands one frame to the encoder and muxes every packet that is ready. B-frames make the encoder
// hold pictures back, so a call may yield no packet or several. A null frame starts the final
// flush, after which that encoder accepts no more input.
bool Drain(AVFormatContext* oc, Encoder& e, AVFrame* frame, AVPacket* pkt) {
    if (avcodec_send_frame(e.ctx, frame) < 0) return false;
    for (;;) {
        int r = avcodec_receive_packet(e.ctx, pkt);
        // EAGAIN means more input is wanted and EOF that the flush is complete; both end the loop
        // as success.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // The muxer may have chosen its own time base when the header was written, so timestamps
        // are converted from the encoder's units (frames or samples) before writing.
        av_packet_rescale_ts(pkt, e.ctx->time_base, e.st->time_base);
        pkt->stream_index = e.st->index;
        // This call takes over the packet's data and leaves pkt blank, which is why the loop can
        // reuse it at once.
        if (av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
}

// Returns the finished file from memory, or an empty vector if a step failed. Failures only clear
// ok, so control still reaches the cleanup at the end, where the free functions accept pointers
// that were never set.
std::vector<std::uint8_t> Encode() {
    std::vector<std::uint8_t> result;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mpeg", nullptr) < 0 || !oc) return result;
    oc->flags |= AVFMT_FLAG_BITEXACT;

    Encoder v, a;
    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_MP2);
    bool ok = vc && ac;
    if (ok) {
        v.st = avformat_new_stream(oc, nullptr);
        v.ctx = avcodec_alloc_context3(vc);
        v.ctx->width = kW;
        v.ctx->height = kH;
        // One tick per picture, so the loop below can use the frame number as the timestamp.
        v.ctx->time_base = AVRational{1, kFps};
        v.ctx->framerate = AVRational{kFps, 1};
        v.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        v.ctx->bit_rate = 2500000;
        v.ctx->gop_size = 12;
        v.ctx->max_b_frames = 2;
        v.ctx->thread_count = 1;
        v.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) v.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The encoder must be opened before its parameters are copied to the stream, because
        // opening fills in values that the muxer needs.
        ok = avcodec_open2(v.ctx, vc, nullptr) >= 0 &&
             avcodec_parameters_from_context(v.st->codecpar, v.ctx) >= 0;
        v.st->time_base = v.ctx->time_base;
    }
    if (ok) {
        a.st = avformat_new_stream(oc, nullptr);
        a.ctx = avcodec_alloc_context3(ac);
        a.ctx->sample_rate = kRate;
        a.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&a.ctx->ch_layout, 2);
        a.ctx->bit_rate = 192000;
        // Audio timestamps count samples, which lets apos be used directly as pts.
        a.ctx->time_base = AVRational{1, kRate};
        a.ctx->thread_count = 1;
        a.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
        ok = avcodec_open2(a.ctx, ac, nullptr) >= 0 &&
             avcodec_parameters_from_context(a.st->codecpar, a.ctx) >= 0;
        a.st->time_base = a.ctx->time_base;
    }
    // The muxer writes into a growing memory buffer, which has to exist before the header is
    // written.
    if (ok) ok = avio_open_dyn_buf(&oc->pb) >= 0;
    if (ok) ok = avformat_write_header(oc, nullptr) >= 0;

    AVPacket* pkt = av_packet_alloc();
    AVFrame* vf = av_frame_alloc();
    AVFrame* af = av_frame_alloc();
    SwsContext* sws = nullptr;
    if (ok) {
        vf->format = AV_PIX_FMT_YUV420P;
        vf->width = kW;
        vf->height = kH;
        ok = av_frame_get_buffer(vf, 0) >= 0;
        af->format = AV_SAMPLE_FMT_S16;
        // The encoder sets frame_size when it is opened; for Layer II it is 1152 samples. Format,
        // sample count and layout must be filled in before the buffer is allocated.
        af->nb_samples = a.ctx->frame_size;
        av_channel_layout_copy(&af->ch_layout, &a.ctx->ch_layout);
        af->sample_rate = kRate;
        ok = ok && av_frame_get_buffer(af, 0) >= 0;
        // Source and target sizes are equal, so this only converts colours. The exact-rounding
        // flags keep the result the same on every run.
        sws = sws_getContext(kW, kH, AV_PIX_FMT_RGBA, kW, kH, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr,
                             nullptr);
        ok = ok && sws;
    }
    if (ok) {
        Animator anim;
        Pcm sound = Soundtrack();
        Image img;
        const int frames = kFps * kSeconds;
        const int64_t samples = static_cast<int64_t>(sound.Frames());
        int64_t apos = 0;
        for (int f = 0; f < frames && ok; ++f) {
            anim.Frame(f, img);
            const uint8_t* src[1] = {img.Data().data()};
            int stride[1] = {kW * 4};
            // The encoder may still hold a reference to the previous picture. This gives vf a
            // private buffer in that case, so new pixels do not overwrite a queued frame.
            ok = av_frame_make_writable(vf) >= 0;
            sws_scale(sws, src, stride, 0, kH, vf->data, vf->linesize);
            vf->pts = f;
            ok = ok && Drain(oc, v, vf, pkt);
            // Audio up to the end of this video frame.
            int64_t until =
                std::min<int64_t>(samples, (static_cast<int64_t>(f) + 1) * kRate / kFps);
            // Keeps sound and picture close together for the muxer: at f = 24 the limit is kRate,
            // one second of audio. Only full encoder frames are sent, and samples short of one
            // wait for a later pass.
            while (ok && apos + af->nb_samples <= until) {
                ok = av_frame_make_writable(af) >= 0;
                auto* s16 = reinterpret_cast<int16_t*>(af->data[0]);
                for (int i = 0; i < af->nb_samples; ++i) {
                    // The S16 format is interleaved: left samples go to even positions, right ones
                    // to odd positions.
                    s16[2 * i] = static_cast<int16_t>(std::lrint(sound.l[apos + i] * 32767.0f));
                    s16[2 * i + 1] = static_cast<int16_t>(std::lrint(sound.r[apos + i] * 32767.0f));
                }
                af->pts = apos;
                apos += af->nb_samples;
                ok = ok && Drain(oc, a, af, pkt);
            }
        }
        // Both encoders must be flushed before the trailer, or the pictures and sound they still
        // hold would be missing from the file.
        ok = ok && Drain(oc, v, nullptr, pkt) && Drain(oc, a, nullptr, pkt);
        ok = ok && av_write_trailer(oc) >= 0;
    }
    // The memory buffer is closed even after a failure, since that is the only way to get hold of
    // it for freeing. Its contents are kept only if every step succeeded.
    if (oc->pb) {
        uint8_t* buf = nullptr;
        int size = avio_close_dyn_buf(oc->pb, &buf);
        oc->pb = nullptr;
        if (ok && size > 0) result.assign(buf, buf + size);
        av_free(buf);
    }
    sws_freeContext(sws);
    av_frame_free(&vf);
    av_frame_free(&af);
    av_packet_free(&pkt);
    avcodec_free_context(&v.ctx);
    avcodec_free_context(&a.ctx);
    avformat_free_context(oc);
    return result;
}

}  // namespace

void WriteMovie(Output& out) {
    std::vector<std::uint8_t> bytes = Encode();
    if (bytes.empty()) {
        out.Fail("the opening movie could not be encoded");
        return;
    }
    out.Write("Movie/velunar_OP.mpg", bytes);
}

}  // namespace demo
