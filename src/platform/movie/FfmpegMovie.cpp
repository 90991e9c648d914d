/*
 * Decodes a movie file with FFmpeg into a picture of fixed size and into 44100 Hz stereo 16-bit
 * sound. After a successful Open the caller pulls: AdvanceTo or NextFrame bring the picture
 * forward through DecodeVideoFrame and ConvertPending, and ReadAudio takes sound that DecodeAudio
 * has put into m_Pcm. Both decoders draw on one ReadPacket, which queues whatever the file
 * delivers next, so reading one stream can fill the other's queue. Nothing here takes a lock, so
 * calls on one movie must not overlap. The C functions at the end are the module's way in from
 * outside.
 */
#include "platform/movie/FfmpegMovie.h"

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {

namespace {

// The sample rate of all sound handed out; Open sets up the resampler to convert the movie's own
// rate to it.
constexpr int kOutRate = 44100;

// 59 << 16 | 37 << 8 | 100 gives "59.37.100".
std::string Dotted(unsigned v) {
    // FFmpeg's libraries pack their version as major << 16 | minor << 8 | micro.
    return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(v & 0xFF);
}

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

// Owns every FFmpeg object of an open movie. Any of the pointers may still be null when it is
// destroyed, since FFmpeg's free functions accept that, so Open can give up at any step and leave
// the cleaning to the destructor.
struct FfmpegMovie::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    bool audioDisabled = false;
    // No more packets will be read, though queued ones may still wait for decoding.
    bool demuxEnded = false;
    // The end of the stream is announced to a decoder once; these two remember that it was done.
    bool videoFlushed = false;
    bool audioFlushed = false;
    // Set when decoder and resampler have nothing left; m_Pcm may still hold sound to be read.
    bool audioEnded = false;
    std::deque<AVPacket*> videoPackets;
    std::deque<AVPacket*> audioPackets;
    AVFrame* frame = nullptr;    // scratch for receiving
    AVFrame* pending = nullptr;  // decoded, not yet converted
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    // The frame size and pixel format that sws was built for, compared by ConvertPending with each
    // new frame.
    int swsW = 0, swsH = 0, swsFmt = -1;

    ~Impl() {
        for (AVPacket* p : videoPackets) av_packet_free(&p);
        for (AVPacket* p : audioPackets) av_packet_free(&p);
        av_frame_free(&frame);
        av_frame_free(&pending);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        sws_freeContext(sws);
        swr_free(&swr);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&fmt);
    }

    // Streams need not begin at time 0; DecodeVideoFrame subtracts this so that the movie does. An
    // unknown start counts as 0.
    std::int64_t StreamStart(int index) const {
        const AVStream* s = fmt->streams[index];
        return s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    }
};

// Defined here because the owning pointer to Impl needs the complete type to destroy it.
FfmpegMovie::FfmpegMovie() = default;
FfmpegMovie::~FfmpegMovie() = default;

bool FfmpegMovie::IsOpen() const { return m_Impl != nullptr; }

// Also the first step of Open. The last picture and m_Error are kept, so an error text can still
// be read after closing.
void FfmpegMovie::Close() {
    m_Impl.reset();
    m_Pcm.clear();
    m_VideoEnded = false;
    m_HasPending = false;
    m_PictureMs = 0;
    m_PendingMs = 0;
    m_LastPts = -1;
    m_FramesShown = 0;
}

void FfmpegMovie::Fail(const std::string& what) {
    m_Error = what;
    Close();
}

// Builds everything in a local Impl and hands it to m_Impl only at the very end. Every failure
// therefore leaves the movie closed, with the reason in m_Error.
bool FfmpegMovie::Open(const std::string& path, int targetWidth, int targetHeight) {
    Close();
    m_Error.clear();
    if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > 8192 || targetHeight > 8192) {
        m_Error = "bad target size";
        return false;
    }
    m_TargetW = targetWidth;
    m_TargetH = targetHeight;
    // Starts out black; the bars around a movie of another shape are never drawn and keep this 0.
    m_Picture.assign(static_cast<std::size_t>(targetWidth) * targetHeight, 0);
    struct stat st {};
    // A directory or a device is refused here as well, before FFmpeg opens anything.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_Error = "file not found: " + path;
        return false;
    }
    // This setting holds for the whole process, not just for this movie.
    av_log_set_level(AV_LOG_QUIET);
    auto impl = std::make_unique<Impl>();
    int r = avformat_open_input(&impl->fmt, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        // On failure avformat_open_input has already freed the context, so the destructor must not
        // find it.
        impl->fmt = nullptr;
        m_Error = "cannot open " + path + ": " + AvError(r);
        return false;
    }
    r = avformat_find_stream_info(impl->fmt, nullptr);
    if (r < 0) {
        m_Error = "no stream information in " + path + ": " + AvError(r);
        return false;
    }
    impl->videoIndex = av_find_best_stream(impl->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (impl->videoIndex < 0) {
        m_Error = "no video stream in " + path;
        return false;
    }
    const AVStream* vs = impl->fmt->streams[impl->videoIndex];
    const AVCodec* vc = avcodec_find_decoder(vs->codecpar->codec_id);
    if (!vc) {
        m_Error = "no decoder for the video of " + path;
        return false;
    }
    impl->video = avcodec_alloc_context3(vc);
    if (!impl->video || avcodec_parameters_to_context(impl->video, vs->codecpar) < 0) {
        m_Error = "video decoder setup failed for " + path;
        return false;
    }
    // One thread keeps decoding in the caller's thread, without the delay of frame threading.
    impl->video->thread_count = 1;
    if ((r = avcodec_open2(impl->video, vc, nullptr)) < 0) {
        m_Error = "cannot open the video decoder for " + path + ": " + AvError(r);
        return false;
    }
    const int w = impl->video->width, h = impl->video->height;
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        m_Error = "bad video size in " + path;
        return false;
    }

    // Audio is optional: a movie whose audio cannot be decoded plays silent.
    const int ai = av_find_best_stream(impl->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (ai >= 0) {
        const AVStream* as = impl->fmt->streams[ai];
        const AVCodec* ac = avcodec_find_decoder(as->codecpar->codec_id);
        // The decoder stays in a local until the resampler works too. If either fails, both are
        // freed, audioIndex stays -1 and ReadPacket drops the audio packets.
        AVCodecContext* actx = ac ? avcodec_alloc_context3(ac) : nullptr;
        bool ok = actx && avcodec_parameters_to_context(actx, as->codecpar) >= 0;
        if (ok) {
            actx->thread_count = 1;
            ok = avcodec_open2(actx, ac, nullptr) >= 0 && actx->sample_rate > 0 &&
                 actx->ch_layout.nb_channels > 0;
        }
        if (ok) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, 2);
            ok = swr_alloc_set_opts2(&impl->swr, &outLayout, AV_SAMPLE_FMT_S16, kOutRate,
                                     &actx->ch_layout, actx->sample_fmt, actx->sample_rate, 0,
                                     nullptr) >= 0 &&
                 swr_init(impl->swr) >= 0;
            av_channel_layout_uninit(&outLayout);
        }
        if (ok) {
            impl->audio = actx;
            impl->audioIndex = ai;
        } else {
            avcodec_free_context(&actx);
            swr_free(&impl->swr);
        }
    }

    impl->frame = av_frame_alloc();
    impl->pending = av_frame_alloc();
    impl->audioFrame = av_frame_alloc();
    impl->packet = av_packet_alloc();
    if (!impl->frame || !impl->pending || !impl->audioFrame || !impl->packet) {
        m_Error = "out of memory";
        return false;
    }
    // Without audio the sound counts as ended from the start, which also keeps DecodeAudio away
    // from the null decoder.
    impl->audioEnded = impl->audioIndex < 0;

    // Fit the movie into the target: 1:1 when it is the target size, else
    // scaled with its aspect kept and centred.
    if (w == targetWidth && h == targetHeight) {
        m_DestW = w;
        m_DestH = h;
    } else if (static_cast<std::int64_t>(w) * targetHeight >=
               static_cast<std::int64_t>(h) * targetWidth) {
        // The movie is relatively wider than the target: full width, height by proportion,
        // rounded. 640x360 in 800x600 becomes 800x450 with 75 rows above and below. The lower
        // limit of 1 keeps a very flat movie from vanishing.
        m_DestW = targetWidth;
        m_DestH =
            std::max(1, static_cast<int>((static_cast<std::int64_t>(h) * targetWidth + w / 2) / w));
    } else {
        // The movie is relatively taller: full height, bars at the sides. 320x480 in 640x480 stays
        // 320 wide and starts at column 160.
        m_DestH = targetHeight;
        m_DestW = std::max(
            1, static_cast<int>((static_cast<std::int64_t>(w) * targetHeight + h / 2) / h));
    }
    m_DestX = (targetWidth - m_DestW) / 2;
    m_DestY = (targetHeight - m_DestH) / 2;
    m_Scaled.assign(static_cast<std::size_t>(m_DestW) * m_DestH, 0);
    m_Impl = std::move(impl);
    return true;
}

// The movie's own size, not that of the scaled picture; 0 when closed.
int FfmpegMovie::Width() const { return m_Impl ? m_Impl->video->width : 0; }
int FfmpegMovie::Height() const { return m_Impl ? m_Impl->video->height : 0; }

// Tries the average rate, then the stream's base rate, then the decoder's. Returns 0 if none is
// usable or the movie is closed.
double FfmpegMovie::FrameRate() const {
    if (!m_Impl) return 0;
    const AVStream* s = m_Impl->fmt->streams[m_Impl->videoIndex];
    AVRational r = s->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0) r = s->r_frame_rate;
    if (r.num <= 0 || r.den <= 0) r = m_Impl->video->framerate;
    if (r.num <= 0 || r.den <= 0) return 0;
    return av_q2d(r);
}

std::uint32_t FfmpegMovie::FramePeriodMs() const {
    const double fps = FrameRate();
    // 25 frames a second give 40 ms, 23.976 give 42. A rate that is unknown or at most 0.5 is
    // treated as 25.
    return fps > 0.5 ? static_cast<std::uint32_t>(std::lround(1000.0 / fps)) : 40;
}

std::uint32_t FfmpegMovie::DurationMs() const {
    if (!m_Impl) return 0;
    // The container's duration counts microseconds. The stream's own, used when that is missing,
    // counts in its time base: 180000 at 1/90000 is 2000 ms.
    if (m_Impl->fmt->duration > 0 && m_Impl->fmt->duration != AV_NOPTS_VALUE)
        return static_cast<std::uint32_t>(m_Impl->fmt->duration / 1000);
    const AVStream* s = m_Impl->fmt->streams[m_Impl->videoIndex];
    if (s->duration > 0 && s->duration != AV_NOPTS_VALUE)
        return static_cast<std::uint32_t>(
            av_rescale_q(s->duration, s->time_base, AVRational{1, 1000}));
    return 0;
}

bool FfmpegMovie::HasAudio() const {
    return m_Impl && m_Impl->audioIndex >= 0 && !m_Impl->audioDisabled;
}

// Holds until the movie is closed. From here on ReadPacket discards audio packets, which would
// otherwise pile up while only the video is read.
void FfmpegMovie::DisableAudio() {
    if (!m_Impl) return;
    m_Impl->audioDisabled = true;
    m_Impl->audioEnded = true;
    for (AVPacket* p : m_Impl->audioPackets) av_packet_free(&p);
    // The loop freed the packets through copies of the pointers, so the queue must not keep the
    // stale ones.
    m_Impl->audioPackets.clear();
    m_Pcm.clear();
}

bool FfmpegMovie::AudioEnded() const { return !m_Impl || (m_Impl->audioEnded && m_Pcm.empty()); }

// Reads on until one packet has been queued, for either stream. True therefore does not mean that
// the caller's own queue got something; both decoders check again and loop.
bool FfmpegMovie::ReadPacket() {
    Impl& d = *m_Impl;
    while (!d.demuxEnded) {
        const int r = av_read_frame(d.fmt, d.packet);
        if (r < 0) {
            // End of file or a read error: either way nothing more comes.
            d.demuxEnded = true;
            return false;
        }
        std::deque<AVPacket*>* queue = nullptr;
        if (d.packet->stream_index == d.videoIndex)
            queue = &d.videoPackets;
        else if (d.packet->stream_index == d.audioIndex && !d.audioDisabled)
            queue = &d.audioPackets;
        if (!queue) {
            // Packets of other streams, such as subtitles, and of disabled audio.
            av_packet_unref(d.packet);
            continue;
        }
        AVPacket* copy = av_packet_alloc();
        if (!copy) {
            av_packet_unref(d.packet);
            d.demuxEnded = true;
            return false;
        }
        // Hands over the data without copying it and leaves d.packet blank for the next read.
        av_packet_move_ref(copy, d.packet);
        queue->push_back(copy);
        return true;
    }
    return false;
}

// Puts the next frame into d.pending and its time into m_PendingMs. It asks the decoder first and
// feeds it a packet only when it wants one, since one packet need not yield exactly one frame.
// False means the video has ended, and m_VideoEnded is then set.
bool FfmpegMovie::DecodeVideoFrame() {
    Impl& d = *m_Impl;
    for (;;) {
        int r = avcodec_receive_frame(d.video, d.frame);
        if (r >= 0) {
            std::int64_t pts = d.frame->best_effort_timestamp;
            std::uint32_t ms;
            const std::uint32_t period = FramePeriodMs();
            if (pts == AV_NOPTS_VALUE) {
                // A frame without a timestamp follows the previous one by one frame period; the
                // first one is at 0.
                ms = m_LastPts < 0 ? 0 : m_PendingMs + period;
            } else {
                // With a time base of 1/90000, a start of 9000 and a timestamp of 12600, the frame
                // is at 3600 ticks, or 40 ms. Frames from before the start are moved to 0.
                pts -= d.StreamStart(d.videoIndex);
                const std::int64_t v =
                    av_rescale_q(pts, d.fmt->streams[d.videoIndex]->time_base, AVRational{1, 1000});
                ms = static_cast<std::uint32_t>(std::max<std::int64_t>(0, v));
            }
            // Keep times increasing, whatever the stream claims.
            if (m_LastPts >= 0 && ms <= m_PendingMs) ms = m_PendingMs + 1;
            // A stream that gives 40 ms twice yields 40 and then 41.
            m_PendingMs = ms;
            m_LastPts = ms;
            // av_frame_move_ref overwrites its target without freeing it, so the old frame has to
            // be released first.
            av_frame_unref(d.pending);
            av_frame_move_ref(d.pending, d.frame);
            m_HasPending = true;
            return true;
        }
        if (r == AVERROR_EOF) {
            m_VideoEnded = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            m_VideoEnded = true;  // a broken stream ends here
            return false;
        }
        // The decoder wants input.
        if (d.videoPackets.empty() && !ReadPacket()) {
            if (d.videoPackets.empty()) {
                if (d.videoFlushed) {
                    m_VideoEnded = true;
                    return false;
                }
                d.videoFlushed = true;
                // A null packet makes the decoder give out the frames it still holds back for
                // reordering, and after them AVERROR_EOF.
                avcodec_send_packet(d.video, nullptr);
                continue;
            }
        }
        if (d.videoPackets.empty()) continue;  // an audio packet arrived; read on
        AVPacket* p = d.videoPackets.front();
        d.videoPackets.pop_front();
        r = avcodec_send_packet(d.video, p);
        av_packet_free(&p);
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
            m_VideoEnded = true;
            return false;
        }
        // Invalid data in one packet: the decoder resynchronises on the next.
    }
}

// Scales the pending frame into m_Scaled, then copies it row by row to its centred place in
// m_Picture.
void FfmpegMovie::ConvertPending() {
    Impl& d = *m_Impl;
    AVFrame* f = d.pending;
    if (f->width <= 0 || f->height <= 0) return;
    // The scaler is kept from frame to frame and rebuilt if the stream changes size or pixel
    // format midway. The place in the picture stays as Open computed it.
    if (!d.sws || d.swsW != f->width || d.swsH != f->height || d.swsFmt != f->format) {
        sws_freeContext(d.sws);
        d.sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), m_DestW,
                               m_DestH, AV_PIX_FMT_0RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        d.swsW = f->width;
        d.swsH = f->height;
        d.swsFmt = f->format;
    }
    if (!d.sws) return;
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(m_Scaled.data()), nullptr, nullptr,
                            nullptr};
    int dstStride[4] = {m_DestW * 4, 0, 0, 0};
    sws_scale(d.sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    for (int y = 0; y < m_DestH; ++y) {
        const std::uint32_t* src = &m_Scaled[static_cast<std::size_t>(y) * m_DestW];
        std::uint32_t* out =
            &m_Picture[static_cast<std::size_t>(y + m_DestY) * m_TargetW + m_DestX];
        for (int x = 0; x < m_DestW; ++x) out[x] = src[x] & 0x00FFFFFFu;
    }
    m_PictureMs = m_PendingMs;
    ++m_FramesShown;
}

// Shows every frame due by ms, so after a late call the picture catches up. With frames at 0, 40
// and 80 and ms at 50, the first two are converted and the third stays pending for a later call.
// True means at least one frame was taken.
bool FfmpegMovie::AdvanceTo(std::uint32_t ms) {
    if (!m_Impl) return false;
    bool changed = false;
    for (;;) {
        if (!m_HasPending && (m_VideoEnded || !DecodeVideoFrame())) break;
        // The first frame shows at once; later ones when their time has come.
        if (m_PendingMs > ms && m_FramesShown > 0) break;
        ConvertPending();
        m_HasPending = false;
        changed = true;
    }
    return changed;
}

// Steps one frame regardless of its time, beginning with one that AdvanceTo left pending.
bool FfmpegMovie::NextFrame() {
    if (!m_Impl) return false;
    if (!m_HasPending && (m_VideoEnded || !DecodeVideoFrame())) return false;
    ConvertPending();
    m_HasPending = false;
    return true;
}

// Adds the sound of one decoded frame to m_Pcm and returns true. It follows the same pattern as
// DecodeVideoFrame, with the resampler behind the decoder.
bool FfmpegMovie::DecodeAudio() {
    Impl& d = *m_Impl;
    if (d.audioEnded) return false;
    for (;;) {
        int r = avcodec_receive_frame(d.audio, d.audioFrame);
        if (r >= 0) {
            const int inFrames = d.audioFrame->nb_samples;
            // An upper bound that includes what the resampler has buffered, with a small margin;
            // the buffer holds two values per sample frame, left and right.
            const int outMax = swr_get_out_samples(d.swr, inFrames) + 32;
            std::vector<std::int16_t> buf(static_cast<std::size_t>(outMax) * 2);
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(buf.data())};
            const int got = swr_convert(
                d.swr, out, outMax, const_cast<const std::uint8_t**>(d.audioFrame->extended_data),
                inFrames);
            av_frame_unref(d.audioFrame);
            // The resampler may keep all of its input at first and return nothing; then the next
            // frame is decoded.
            if (got > 0) {
                m_Pcm.insert(m_Pcm.end(), buf.begin(),
                             buf.begin() + static_cast<std::ptrdiff_t>(got) * 2);
                return true;
            }
            continue;
        }
        if (r == AVERROR_EOF || (r != AVERROR(EAGAIN))) {
            // Drain what the resampler still holds.
            std::vector<std::int16_t> buf(4096 * 2);
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(buf.data())};
            for (;;) {
                // Null input asks for the buffered rest. This return is false although m_Pcm may
                // have grown, so AudioEnded also looks at m_Pcm.
                const int got = swr_convert(d.swr, out, 4096, nullptr, 0);
                if (got <= 0) break;
                m_Pcm.insert(m_Pcm.end(), buf.begin(),
                             buf.begin() + static_cast<std::ptrdiff_t>(got) * 2);
            }
            d.audioEnded = true;
            return false;
        }
        if (d.audioPackets.empty() && !ReadPacket()) {
            if (d.audioPackets.empty()) {
                if (d.audioFlushed) {
                    d.audioEnded = true;
                    return false;
                }
                d.audioFlushed = true;
                avcodec_send_packet(d.audio, nullptr);
                continue;
            }
        }
        if (d.audioPackets.empty()) continue;  // a video packet arrived; read on
        AVPacket* p = d.audioPackets.front();
        d.audioPackets.pop_front();
        r = avcodec_send_packet(d.audio, p);
        av_packet_free(&p);
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
            d.audioEnded = true;
            return false;
        }
    }
}

// Appends up to maxFrames left and right pairs to out and returns how many. 1024 frames need 2048
// values in m_Pcm; what was decoded beyond that waits for the next call. Fewer come only when the
// sound runs out.
int FfmpegMovie::ReadAudio(std::vector<std::int16_t>& out, int maxFrames) {
    if (!m_Impl || maxFrames <= 0) return 0;
    while (m_Pcm.size() < static_cast<std::size_t>(maxFrames) * 2 && DecodeAudio()) {
    }
    const int n = static_cast<int>(
        std::min<std::size_t>(m_Pcm.size() / 2, static_cast<std::size_t>(maxFrames)));
    out.insert(out.end(), m_Pcm.begin(), m_Pcm.begin() + static_cast<std::ptrdiff_t>(n) * 2);
    m_Pcm.erase(m_Pcm.begin(), m_Pcm.begin() + static_cast<std::ptrdiff_t>(n) * 2);
    return n;
}

}  // namespace platform

// The module's entry points.
extern "C" {

// C linkage and default visibility let the name be looked up in the loaded module.
__attribute__((visibility("default"))) int velunar_movie_interface() {
    return platform::kMovieInterfaceVersion;
}

// Returns null when memory is short instead of throwing through a C interface. The caller owns the
// object.
__attribute__((visibility("default"))) platform::MovieBackend* velunar_movie_create() {
    return new (std::nothrow) platform::FfmpegMovie();
}

// One "name version" line per library, as --version prints them.
__attribute__((visibility("default"))) const char* velunar_movie_versions() {
    // Built on the first call and kept, so the returned pointer stays valid while the module is
    // loaded.
    static const std::string text = [] {
        std::string out;
        auto line = [&out](const char* name, const std::string& version) {
            out += name;
            out += ' ';
            out += version;
            out += '\n';
        };
        line("libavformat", platform::Dotted(avformat_version()));
        line("libavcodec", platform::Dotted(avcodec_version()));
        line("libavutil", platform::Dotted(avutil_version()));
        line("libswscale", platform::Dotted(swscale_version()));
        line("libswresample", platform::Dotted(swresample_version()));
        // FFmpeg's own version is already a string and needs no unpacking.
        line("FFmpeg", av_version_info());
        return out;
    }();
    return text.c_str();
}

}  // extern "C"
