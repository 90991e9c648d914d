// A small MPEG program stream written with FFmpeg's encoders, for the tests
// that play movies.
#include "kit/TestMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testkit {

namespace {

constexpr int kOutRate = 44100;  // the tone is 44.1 kHz, as the decoder plays it

// The context is owned by EncodeTestMovie and freed there; the stream belongs to the format
// context and goes with it.
struct Enc {
    AVCodecContext* ctx = nullptr;
    AVStream* st = nullptr;
};

// Sends one frame, or null to flush, then writes all packets the encoder has ready. One frame may
// yield no packet or several, since the encoder can hold frames back.
bool Drain(AVFormatContext* oc, Enc& e, AVFrame* frame, AVPacket* pkt) {
    if (avcodec_send_frame(e.ctx, frame) < 0) return false;
    for (;;) {
        const int r = avcodec_receive_packet(e.ctx, pkt);
        // EAGAIN means the encoder wants more input, EOF that a flush is complete; both end the
        // call successfully.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // The encoder counts in its own time base, while the muxer may have chosen another for the
        // stream when the header was written. From 1/25 to 1/90000, for example, tick 1 becomes
        // 3600.
        av_packet_rescale_ts(pkt, e.ctx->time_base, e.st->time_base);
        pkt->stream_index = e.st->index;
        // This call takes over the packet's data and leaves pkt blank, so the loop can reuse it.
        if (av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
}

}  // namespace

// Each stage runs only while ok holds, and failures after the format context exists fall through
// to the one cleanup block at the end.
bool EncodeTestMovie(const std::string& path, int frames, int width, int height,
                     const std::vector<std::uint32_t>& colors, int fps, bool withAudio) {
    // YUV420P halves the colour planes in both directions, hence the even sizes.
    if (frames <= 0 || width <= 0 || height <= 0 || (width & 1) || (height & 1) || fps <= 0)
        return false;
    // The log level is process-wide and is not restored afterwards.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mpeg", nullptr) < 0 || !oc) return false;
    oc->flags |= AVFMT_FLAG_BITEXACT;
    Enc v, a;
    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    const AVCodec* ac = withAudio ? avcodec_find_encoder(AV_CODEC_ID_MP2) : nullptr;
    bool ok = vc && (!withAudio || ac);
    if (ok) {
        v.st = avformat_new_stream(oc, nullptr);
        v.ctx = avcodec_alloc_context3(vc);
        ok = v.st && v.ctx;
    }
    if (ok) {
        v.ctx->width = width;
        v.ctx->height = height;
        v.ctx->time_base = AVRational{1, fps};
        v.ctx->framerate = AVRational{fps, 1};
        v.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        v.ctx->bit_rate = 1000000;
        v.ctx->gop_size = 12;
        // B-frames make packets leave later than their frames went in and in another order, so the
        // flush at the end is needed to get the last ones.
        v.ctx->max_b_frames = 2;
        v.ctx->thread_count = 1;
        v.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
        // The encoder is opened first because opening completes the parameters that are then
        // copied to the stream.
        ok = avcodec_open2(v.ctx, vc, nullptr) >= 0 &&
             avcodec_parameters_from_context(v.st->codecpar, v.ctx) >= 0;
        v.st->time_base = v.ctx->time_base;
    }
    if (ok && withAudio) {
        a.st = avformat_new_stream(oc, nullptr);
        a.ctx = avcodec_alloc_context3(ac);
        ok = a.st && a.ctx;
        if (ok) {
            a.ctx->sample_rate = kOutRate;
            a.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&a.ctx->ch_layout, 2);
            a.ctx->bit_rate = 128000;
            a.ctx->time_base = AVRational{1, kOutRate};
            a.ctx->thread_count = 1;
            a.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
            ok = avcodec_open2(a.ctx, ac, nullptr) >= 0 &&
                 avcodec_parameters_from_context(a.st->codecpar, a.ctx) >= 0;
            a.st->time_base = a.ctx->time_base;
        }
    }
    bool opened = false;
    // Kept apart from ok, so that a later failure still closes the file.
    if (ok) ok = opened = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    if (ok) ok = avformat_write_header(oc, nullptr) >= 0;

    AVPacket* pkt = av_packet_alloc();
    AVFrame* vf = av_frame_alloc();
    AVFrame* af = av_frame_alloc();
    ok = ok && pkt && vf && af;
    SwsContext* sws = nullptr;
    if (ok) {
        vf->format = AV_PIX_FMT_YUV420P;
        vf->width = width;
        vf->height = height;
        ok = av_frame_get_buffer(vf, 0) >= 0;
        // 0RGB32 is a native-endian 32-bit pixel, which matches the 0x00RRGGBB values in colors on
        // either byte order.
        sws = sws_getContext(width, height, AV_PIX_FMT_0RGB32, width, height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr,
                             nullptr);
        ok = ok && sws;
        if (ok && withAudio) {
            af->format = AV_SAMPLE_FMT_S16;
            // The encoder sets frame_size when it opens; for MP2 it is 1152 samples per channel.
            af->nb_samples = a.ctx->frame_size;
            av_channel_layout_copy(&af->ch_layout, &a.ctx->ch_layout);
            af->sample_rate = kOutRate;
            ok = av_frame_get_buffer(af, 0) >= 0;
        }
    }
    if (ok) {
        std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width) * height);
        // Samples per channel for the whole movie: 50 frames at 25 fps give 88200.
        const std::int64_t samples = static_cast<std::int64_t>(frames) * kOutRate / fps;
        std::int64_t apos = 0;
        for (int f = 0; f < frames && ok; ++f) {
            const std::uint32_t c =
                colors.empty() ? 0u : colors[static_cast<std::size_t>(f) % colors.size()];
            std::fill(rgb.begin(), rgb.end(), c);
            const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(rgb.data())};
            int stride[1] = {width * 4};
            // The encoder may still hold a reference to the previous picture; this gives vf a
            // buffer of its own before it is overwritten.
            ok = av_frame_make_writable(vf) >= 0;
            sws_scale(sws, src, stride, 0, height, vf->data, vf->linesize);
            vf->pts = f;
            ok = ok && Drain(oc, v, vf, pkt);
            if (!withAudio) continue;
            // Audio up to the end of this video frame, whole encoder frames;
            // the last partial frame is padded with silence.
            const std::int64_t until = std::min<std::int64_t>(
                samples, (static_cast<std::int64_t>(f) + 1) * kOutRate / fps);
            // Two frames at 25 fps need 3528 samples. Frame 0 reaches 1764 and sends one block of
            // 1152; frame 1 sends two more, up to 3456, and a fourth because it is the last, with
            // 1080 samples of silence at its end.
            while (ok && (apos + af->nb_samples <= until || (f == frames - 1 && apos < samples))) {
                ok = av_frame_make_writable(af) >= 0;
                auto* s16 = reinterpret_cast<std::int16_t*>(af->data[0]);
                for (int i = 0; i < af->nb_samples; ++i) {
                    // Counted from the start of the movie, so the sine runs on without a jump
                    // between blocks.
                    const std::int64_t n = apos + i;
                    const std::int16_t s =
                        n < samples ? static_cast<std::int16_t>(
                                          8000.0 * std::sin(2 * M_PI * 440.0 * n / kOutRate))
                                    : 0;
                    s16[2 * i] = s;
                    s16[2 * i + 1] = s;
                }
                // The audio time base is 1/kOutRate, so the sample count serves as the timestamp.
                af->pts = apos;
                apos += af->nb_samples;
                ok = ok && Drain(oc, a, af, pkt);
            }
        }
        // Both encoders must give up their held frames before the trailer ends the file.
        ok = ok && Drain(oc, v, nullptr, pkt) && (!withAudio || Drain(oc, a, nullptr, pkt));
        ok = ok && av_write_trailer(oc) >= 0;
    }
    // avformat_free_context does not close the output, so this comes first.
    if (opened) avio_closep(&oc->pb);
    // These free functions accept null, which covers a failure at any earlier stage.
    sws_freeContext(sws);
    av_frame_free(&vf);
    av_frame_free(&af);
    av_packet_free(&pkt);
    avcodec_free_context(&v.ctx);
    avcodec_free_context(&a.ctx);
    avformat_free_context(oc);
    return ok;
}

}  // namespace testkit
