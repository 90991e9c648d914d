/*
 * Adapts vorbisfile, mpg123 and libsndfile to one shape: Open, Read 16-bit PCM, seek or rewind,
 * Close. Each library pulls its compressed bytes through callbacks, which get back either the
 * caller's IVorbisSource or the decoder object itself, whose data pointer, size and position act
 * as an in-memory file. Open closes any earlier stream, lets the library parse the headers,
 * accepts only mono or stereo, and stores the library handle last, so a failed Open leaves the
 * decoder closed. That handle is the open flag the other methods test. The read position is shared
 * between a decoder and its callbacks without locking.
 */
#include "platform/AudioDecoders.h"

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

// ---------------------------------------------------------------------------
// Ogg Vorbis

namespace {

size_t VorbisRead(void* ptr, size_t size, size_t nmemb, void* ds) {
    return static_cast<IVorbisSource*>(ds)->SourceRead(ptr, size, nmemb);
}
int VorbisSeek(void* ds, ogg_int64_t offset, int whence) {
    return static_cast<IVorbisSource*>(ds)->SourceSeek(offset, whence);
}
// ov_clear calls this, but the source belongs to the caller, so it stays usable after the decoder
// closes.
int VorbisClose(void*) { return 0; }
long VorbisTell(void* ds) { return static_cast<IVorbisSource*>(ds)->SourceTell(); }

}  // namespace

VorbisDecoder::~VorbisDecoder() { Close(); }

bool VorbisDecoder::Open(IVorbisSource* source) {
    Close();
    if (!source) return false;
    auto* vf = new OggVorbis_File;
    ov_callbacks cb{VorbisRead, VorbisSeek, VorbisClose, VorbisTell};
    // When opening fails, vorbisfile has already released its own state, so only the struct is
    // deleted. From here on ov_clear has to come before the delete.
    if (ov_open_callbacks(source, vf, nullptr, 0, cb) != 0) {
        delete vf;
        return false;
    }
    vorbis_info* info = ov_info(vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1000 ||
        info->rate > 192000) {
        ov_clear(vf);
        delete vf;
        return false;
    }
    m_File = vf;
    m_Channels = info->channels;
    m_Rate = static_cast<int>(info->rate);
    // vorbisfile returns a negative error code when the source can't seek; all such codes become
    // -1.
    ogg_int64_t total = ov_pcm_total(vf, -1);
    m_Total = total < 0 ? -1 : total;
    return true;
}

void VorbisDecoder::Close() {
    if (!m_File) return;
    auto* vf = static_cast<OggVorbis_File*>(m_File);
    ov_clear(vf);
    delete vf;
    m_File = nullptr;
    m_Channels = m_Rate = 0;
    m_Total = -1;
}

long VorbisDecoder::Read(void* dst, int bytes) {
    if (!m_File || bytes <= 0) return 0;
    int section = 0;
    // The arguments 0, 2, 1 select little-endian, two-byte, signed samples. One call may return
    // far fewer bytes than requested, so a caller filling a buffer has to loop.
    return ov_read(static_cast<OggVorbis_File*>(m_File), static_cast<char*>(dst), bytes, 0, 2, 1,
                   &section);
}

bool VorbisDecoder::PcmSeek(std::int64_t frame) {
    return m_File && ov_pcm_seek(static_cast<OggVorbis_File*>(m_File), frame) == 0;
}

bool VorbisDecoder::TimeSeek(double seconds) {
    return m_File && ov_time_seek(static_cast<OggVorbis_File*>(m_File), seconds) == 0;
}

// ---------------------------------------------------------------------------
// MPEG audio

namespace {

std::once_flag g_MpgInit;

// Returns what is left when the request runs past the end: with size 100, position 90 and count 64
// it copies 10 bytes, and the next call returns 0, which mpg123 takes as end of file. The unsigned
// subtraction relies on m_Pos never exceeding m_Size, which MpegSeekCb upholds.
mpg123_ssize_t MpegReadCb(void* handle, void* buf, size_t count) {
    auto* d = static_cast<MpegDecoder*>(handle);
    size_t left = d->m_Size - d->m_Pos;
    size_t n = std::min(left, count);
    std::memcpy(buf, d->m_Data + d->m_Pos, n);
    d->m_Pos += n;
    return static_cast<mpg123_ssize_t>(n);
}

// Targets outside the data are refused and the position stays put: with size 100, SEEK_END and
// offset -128 give -28, so -1 is returned. Landing exactly on the end is allowed. An unknown
// whence fails through the base of -1.
off_t MpegSeekCb(void* handle, off_t offset, int whence) {
    auto* d = static_cast<MpegDecoder*>(handle);
    long long base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<long long>(d->m_Pos)
                     : whence == SEEK_END ? static_cast<long long>(d->m_Size)
                                          : -1;
    if (base < 0) return -1;
    long long target = base + offset;
    if (target < 0 || target > static_cast<long long>(d->m_Size)) return -1;
    d->m_Pos = static_cast<size_t>(target);
    return static_cast<off_t>(target);
}

}  // namespace

MpegDecoder::~MpegDecoder() { Close(); }

bool MpegDecoder::Open(const std::uint8_t* data, std::size_t size) {
    Close();
    if (!data || size == 0) return false;
    // Library initialisation is process-wide, so decoders opened on several threads must share a
    // single call.
    std::call_once(g_MpgInit, [] { mpg123_init(); });
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return false;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Only 16-bit output, at whatever rate and channel count the stream has.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t nrates = 0;
    mpg123_rates(&rates, &nrates);
    for (size_t i = 0; i < nrates; ++i) {
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    m_Data = data;
    m_Size = size;
    m_Pos = 0;
    // The reader fields are set before this because opening may already read. mpg123 keeps the
    // pointer to this object, so the decoder must stay at the same address while open.
    if (mpg123_replace_reader_handle(mh, MpegReadCb, MpegSeekCb, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, this) != MPG123_OK) {
        mpg123_delete(mh);
        return false;
    }
    long rate = 0;
    int channels = 0, enc = 0;
    // Asking for the format makes mpg123 parse up to the first frame, so data without MPEG audio
    // is rejected here.
    if (mpg123_getformat(mh, &rate, &channels, &enc) != MPG123_OK || channels < 1 || channels > 2 ||
        enc != MPG123_ENC_SIGNED_16) {
        mpg123_close(mh);
        mpg123_delete(mh);
        return false;
    }
    // Fix the format so that it cannot change in the middle of the stream.
    mpg123_format_none(mh);
    // Read derives its frame size from m_Channels, which therefore has to hold for the whole
    // stream.
    mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16);
    m_Handle = mh;
    m_Rate = static_cast<int>(rate);
    m_Channels = channels;
    return true;
}

void MpegDecoder::Close() {
    if (!m_Handle) return;
    auto* mh = static_cast<mpg123_handle*>(m_Handle);
    mpg123_close(mh);
    mpg123_delete(mh);
    m_Handle = nullptr;
    m_Rate = m_Channels = 0;
}

long MpegDecoder::Read(void* dst, std::size_t bytes) {
    if (!m_Handle) return -1;
    auto* mh = static_cast<mpg123_handle*>(m_Handle);
    // Two bytes per sample: stereo gives 4, so a request for 4099 bytes is cut to 4096. An open
    // decoder has at least one channel, so the modulo never divides by zero.
    std::size_t align = static_cast<std::size_t>(m_Channels) * 2;
    bytes -= bytes % align;
    std::size_t total = 0;
    // A few attempts: mpg123 may report a format notice or a resync without output.
    for (int guard = 0; total < bytes && guard < 64; ++guard) {
        size_t done = 0;
        int r = mpg123_read(mh, static_cast<unsigned char*>(dst) + total, bytes - total, &done);
        total += done;
        if (r == MPG123_DONE) break;
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
            // A format notice without output is worth another attempt, but success without output
            // would only repeat.
            if (done == 0 && r == MPG123_OK) break;
            continue;
        }
        if (r == MPG123_NEED_MORE) break;
        // Audio decoded before an error is handed over first; -1 is returned only when this call
        // produced nothing.
        if (total == 0) return -1;
        break;
    }
    return static_cast<long>(total);
}

bool MpegDecoder::Rewind() {
    if (!m_Handle) return false;
    return mpg123_seek(static_cast<mpg123_handle*>(m_Handle), 0, SEEK_SET) >= 0;
}

// ---------------------------------------------------------------------------
// libsndfile

namespace {

sf_count_t SfLen(void* user) { return static_cast<SndfileDecoder*>(user)->m_Size; }
// Unlike MpegSeekCb, a target past the end is clamped: with size 100, seeking to 150 lands on 100.
// Any whence other than SEEK_SET or SEEK_CUR counts from the end.
sf_count_t SfSeek(sf_count_t offset, int whence, void* user) {
    auto* d = static_cast<SndfileDecoder*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? d->m_Pos : d->m_Size;
    sf_count_t target = base + offset;
    if (target < 0) return -1;
    if (target > d->m_Size) target = d->m_Size;
    d->m_Pos = target;
    return target;
}
sf_count_t SfRead(void* ptr, sf_count_t count, void* user) {
    auto* d = static_cast<SndfileDecoder*>(user);
    sf_count_t n = std::min<sf_count_t>(count, d->m_Size - d->m_Pos);
    if (n <= 0) return 0;
    std::memcpy(ptr, d->m_Data + d->m_Pos, static_cast<size_t>(n));
    d->m_Pos += n;
    return n;
}
// The file is opened with SFM_READ, so this only fills the slot in the callback table.
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* user) { return static_cast<SndfileDecoder*>(user)->m_Pos; }

}  // namespace

SndfileDecoder::~SndfileDecoder() { Close(); }

bool SndfileDecoder::Open(const std::uint8_t* data, std::size_t size) {
    Close();
    if (!data || size == 0) return false;
    m_Data = data;
    m_Size = static_cast<std::int64_t>(size);
    m_Pos = 0;
    SF_VIRTUAL_IO vio{SfLen, SfSeek, SfRead, SfWrite, SfTell};
    // libsndfile requires the format field to be zero when opening for reading, hence the zeroed
    // struct.
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&vio, SFM_READ, &info, this);
    if (!f) return false;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1000 ||
        info.samplerate > 192000 || info.frames < 0) {
        sf_close(f);
        return false;
    }
    m_File = f;
    m_Channels = info.channels;
    m_Rate = info.samplerate;
    m_Frames = info.frames;
    return true;
}

void SndfileDecoder::Close() {
    if (!m_File) return;
    sf_close(static_cast<SNDFILE*>(m_File));
    m_File = nullptr;
    m_Channels = m_Rate = 0;
    m_Frames = 0;
}

long SndfileDecoder::Read(std::int16_t* dst, long frames) {
    if (!m_File || frames <= 0) return 0;
    // Counts frames, not bytes as the other decoders do: 100 stereo frames need room for 200
    // samples in dst.
    sf_count_t n = sf_readf_short(static_cast<SNDFILE*>(m_File), dst, frames);
    return n < 0 ? 0 : static_cast<long>(n);
}

bool SndfileDecoder::Rewind() {
    return m_File && sf_seek(static_cast<SNDFILE*>(m_File), 0, SEEK_SET) == 0;
}

}  // namespace platform
