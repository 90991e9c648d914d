/*
 * Turns MPEG audio and WAVE files into PCM, either all at once (DecodeWholeMpeg, DecodeWholeWave)
 * or as a stream (CMp3). CMp3::Open copies the file, picks one of three sources and fills a
 * reserve buffer. CopyPcm then takes bytes from the front of the reserve, and DecodeAhead refills
 * the back in chunks of m_ChunkDest bytes. The first m_Valid bytes of the reserve are the PCM not
 * yet handed out. CopyPcm, Rewind and Close take the same lock, so none of them sees another's
 * half-made change.
 */
#include "sound/Mp3.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorLog.h"
#include "sound/WaveFile.h"

namespace {

// Kilobits per second, by layer minus 1 and the top four bits of the third header byte. A 0 marks
// an index that gives no usable rate.
const int kBitrates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // layer III
};
const int kRates[4] = {44100, 48000, 32000, 0};

// Chunks of PCM a streaming MPEG decoder keeps in reserve; a shorter raw
// MPEG file cannot stream.
constexpr std::uint32_t kReserveChunks = 32;
constexpr std::uint32_t kFramesPerChunk = 10;

}  // namespace

int MpegTest(const std::uint8_t* data, std::size_t size, MpegFrameInfo& out) {
    // Reset before any check, so a failed test leaves no values from an earlier file.
    out = MpegFrameInfo{};
    if (!data || size <= 128) return kMpegTooShort;
    std::size_t start = 0;
    if (std::memcmp(data, "ID3", 3) == 0) {
        // Synchsafe size: four 7-bit groups.
        std::size_t tag = 10 + ((static_cast<std::size_t>(data[6] & 0x7F) << 21) |
                                (static_cast<std::size_t>(data[7] & 0x7F) << 14) |
                                (static_cast<std::size_t>(data[8] & 0x7F) << 7) |
                                static_cast<std::size_t>(data[9] & 0x7F));
        // The tag length includes the 10 header bytes: size bytes 0, 0, 2, 1 give 2 * 128 + 1 =
        // 257, so audio starts at 267. More than 128 bytes must remain, which keeps the header
        // reads below in range and the end after the start even when a trailing tag is removed.
        if (tag >= size || size - tag <= 128) return kMpegId3TooLong;
        start = tag;
    }
    const std::uint8_t* h = data + start;
    if (h[0] != 0xFF) return kMpegNoSync;
    // The top five bits must be set: the last three sync bits and the two version bits that mean
    // MPEG-1.
    if (h[1] < 0xF8) return kMpegNotMpeg1;
    int layerBits = (h[1] >> 1) & 3;
    if (layerBits == 0) {
        ErrorLog().Printf("CAcm::Open MP3が無効なレイヤ");
        return kMpegBadHeader;
    }
    int layer = 4 - layerBits;
    int bitrate = kBitrates[layer - 1][h[2] >> 4];
    int rate = kRates[(h[2] >> 2) & 3];
    // Free-format and reserved values give no frame size to work with.
    if (bitrate == 0 || rate == 0) return kMpegBadHeader;
    out.start = start;
    out.end = size;
    // An ID3v1 tag is the last 128 bytes and starts with "TAG"; it is not audio, so it is left
    // out.
    if (std::memcmp(data + size - 128, "TAG", 3) == 0) out.end = size - 128;
    out.layer = layer;
    out.bitrate = bitrate;
    out.rate = rate;
    // Channel mode 3 is mono; the other three modes carry two channels.
    out.channels = ((h[3] >> 6) & 3) == 3 ? 1 : 2;
    out.blockSize = layer == 1 ? (12000 * bitrate / rate) * 4 : 144000 * bitrate / rate;
    out.samplesPerFrame = layer == 1 ? 384 : 1152;
    return kMpegOk;
}

int DecodeWholeMpeg(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& pcm,
                    platform::AudioFormat& format) {
    pcm.clear();
    platform::MpegDecoder dec;
    if (!dec.Open(data, size)) return 2;
    format.channels = dec.Channels();
    format.rate = dec.Rate();
    format.bits = 16;
    std::uint8_t buf[16384];
    for (;;) {
        long n = dec.Read(buf, sizeof buf);
        // End of data and a decoding error both stop here, so whatever was decoded before an error
        // is kept.
        if (n <= 0) break;
        // A block that would pass the limit is dropped whole, and the shortened sound still counts
        // as a success.
        if (pcm.size() + static_cast<std::size_t>(n) > kMaxStaticPcmBytes) {
            ErrorLog().Printf("CSoundBuffer::Acmでの変換 : 長すぎるので切り詰めます");
            break;
        }
        pcm.insert(pcm.end(), buf, buf + n);
    }
    // Returns 2 when the decoder cannot open the data, 9 when it opens but yields no PCM, and 0
    // otherwise.
    return pcm.empty() ? 9 : 0;
}

int DecodeWholeWave(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& pcm,
                    platform::AudioFormat& format) {
    pcm.clear();
    WaveInfo w;
    if (ParseWave(data, size, w) != kWaveOk) return 6;
    if (w.formatTag == kWaveFormatMpegLayer3 || w.formatTag == kWaveFormatMpeg) {
        int r = DecodeWholeMpeg(w.data, w.dataSize, pcm, format);
        // A decoder that cannot open the embedded MPEG data is reported as 6, like any other
        // unusable WAVE; only "no PCM" keeps its own code.
        return r == 0 ? 0 : r == 9 ? 9 : 6;
    }
    platform::SndfileDecoder dec;
    // Gets the whole file and not just w.data, because libsndfile reads the WAVE headers itself.
    if (!dec.Open(data, size)) return 6;
    format.channels = dec.Channels();
    format.rate = dec.Rate();
    format.bits = 16;
    std::int16_t buf[8192];
    // The buffer counts samples but Read counts frames: 8192 samples are 4096 stereo frames.
    const long frames = static_cast<long>(sizeof buf / sizeof buf[0]) / dec.Channels();
    for (;;) {
        long n = dec.Read(buf, frames);
        if (n <= 0) break;
        std::size_t bytes = static_cast<std::size_t>(n) * dec.Channels() * 2;
        if (pcm.size() + bytes > kMaxStaticPcmBytes) break;
        const auto* p = reinterpret_cast<const std::uint8_t*>(buf);
        pcm.insert(pcm.end(), p, p + bytes);
    }
    // Block-coded data is padded to whole blocks; "fact" tells the real
    // length. Writers disagree on it, so it is believed only within the last
    // block (samples per block: the word after cbSize in ADPCM formats).
    if (w.hasFact && w.fmtSize >= 20) {
        std::size_t perBlock = ReadLe16(w.fmt + 18);
        std::size_t frames = pcm.size() / (dec.Channels() * 2);
        // With 505 samples per block and 1010 decoded frames, a "fact" of 800 is accepted (800 +
        // 505 >= 1010) and trims the end. A "fact" of 400 is ignored, since 905 is less than 1010.
        if (w.factSamples < frames && w.factSamples + perBlock >= frames)
            pcm.resize(static_cast<std::size_t>(w.factSamples) * dec.Channels() * 2);
    }
    return pcm.empty() ? 9 : 0;
}

// ---------------------------------------------------------------------------
// CMp3

int CMp3::Open(const std::uint8_t* data, std::size_t size) {
    Close();
    if (!data || size == 0) return 2;
    try {
        // The sources are opened on this copy, and m_Pcm0 points into it, so m_File must not
        // change until Close.
        m_File.assign(data, data + size);
    } catch (...) {
        ErrorLog().Printf("CSoundBuffer:CreateStreamSoundBuffer メモリたりまへん\n");
        return 1;
    }
    const std::uint8_t* file = m_File.data();
    std::size_t sourceBytes = 0;
    WaveInfo w;
    int wr = ParseWave(file, size, w);
    // These two results mean a WAVE with a missing chunk, and their codes go to the caller
    // unchanged. Other parse failures go on to the raw MPEG test below.
    if (wr == kWaveNoFmt || wr == kWaveNoData) {
        Close();
        return wr;
    }
    if (wr == kWaveOk) {
        if (const char* fault = WaveFormatFault(w)) {
            ErrorLog().Printf("CSoundBuffer::非対応のWAVE FORMAT (%s)", fault);
            Close();
            return 6;
        }
        if (IsPlayablePcm(w)) {
            m_Kind = Kind::WavePcm;
            m_Pcm0 = w.data;
            // Drops an incomplete last block, so reads end on a whole sample frame: 10 bytes with
            // 4-byte blocks become 8.
            m_PcmSize = w.dataSize - w.dataSize % w.blockAlign;
            m_Format = platform::AudioFormat{w.channels, static_cast<int>(w.rate), w.bits};
        } else if (w.formatTag == kWaveFormatMpegLayer3 || w.formatTag == kWaveFormatMpeg) {
            if (!m_Mpeg.Open(w.data, w.dataSize)) {
                Close();
                return 1;
            }
            m_Kind = Kind::Mpeg;
        } else {
            if (!m_Sndfile.Open(file, size)) {
                Close();
                return 1;
            }
            m_Kind = Kind::WaveSndfile;
            m_Format = platform::AudioFormat{m_Sndfile.Channels(), m_Sndfile.Rate(), 16};
        }
        if (m_Kind != Kind::Mpeg) {
            // Half a second of PCM per step; WAVE data streams whatever its length.
            m_ChunkDest = static_cast<std::uint32_t>(m_Format.BytesPerSecond() / 2);
            // Keeps chunks on whole frames. 16-bit mono at 11025 Hz gives 11025 bytes for half a
            // second, which becomes 11024.
            m_ChunkDest -= m_ChunkDest % m_Format.BlockAlign();
            // A chunk of 0 bytes would keep DecodeAhead looping forever, as its space test would
            // always pass and no read would count as short.
            if (m_ChunkDest == 0) m_ChunkDest = m_Format.BlockAlign();
            // Four half-second chunks keep about two seconds in reserve.
            m_Reserve.assign(static_cast<std::size_t>(m_ChunkDest) * 4, 0);
        }
    } else {
        MpegFrameInfo info;
        if (MpegTest(file, size, info) != kMpegOk) {
            Close();
            return 1;
        }
        sourceBytes = info.end - info.start;
        if (!m_Mpeg.Open(file + info.start, sourceBytes)) {
            Close();
            return 1;
        }
        m_Kind = Kind::Mpeg;
    }
    if (m_Kind == Kind::Mpeg) {
        m_Format = platform::AudioFormat{m_Mpeg.Channels(), m_Mpeg.Rate(), 16};
        // For 16-bit stereo this is 10 * 1152 * 4 = 46080 bytes. With 32 chunks the reserve holds
        // 1474560 bytes, about 8.4 seconds at 44100 Hz.
        m_ChunkDest = kFramesPerChunk * 1152u * static_cast<std::uint32_t>(m_Format.BlockAlign());
        // Any length streams: a source shorter than the reserve simply
        // reaches its end (or loops) while the reserve is being filled. A
        // floor on the compressed size compared with decoded bytes would
        // keep every raw file under about 1.4 MB off the script channels.
        std::size_t capacity = static_cast<std::size_t>(m_ChunkDest) * kReserveChunks;
        m_Reserve.assign(capacity, 0);
    }
    // Fills the reserve before playback starts and also proves that the source yields PCM. The
    // loop flag is not known yet, so a short source sets m_End here; CopyPcm clears it when asked
    // to loop.
    if (!DecodeAhead(0)) {
        Close();
        return 1;
    }
    return 0;
}

void CMp3::Close() {
    CriticalSectionLock lock(m_Cs);
    // The decoders are closed before m_File is released, because they were opened on its bytes.
    m_Mpeg.Close();
    m_Sndfile.Close();
    m_Kind = Kind::None;
    m_File.clear();
    // clear alone would keep the capacity of the whole file allocated.
    m_File.shrink_to_fit();
    m_Pcm0 = nullptr;
    m_PcmSize = m_ReadPos = 0;
    m_Reserve.clear();
    m_Valid = 0;
    m_End = false;
    m_TotalConverted = 0;
    m_ChunkDest = 0;
}

std::size_t CMp3::DecodeChunk(std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    switch (m_Kind) {
        case Kind::Mpeg:
            // One read may return less than asked, so it repeats until the chunk is full.
            // DecodeAhead depends on this: it takes a short chunk as the end of the source.
            while (got < n) {
                long r = m_Mpeg.Read(out + got, n - got);
                if (r <= 0) break;
                got += static_cast<std::size_t>(r);
            }
            break;
        case Kind::WavePcm:
            got = std::min(n, m_PcmSize - m_ReadPos);
            std::memcpy(out, m_Pcm0 + m_ReadPos, got);
            m_ReadPos += got;
            break;
        case Kind::WaveSndfile: {
            // The sndfile source counts in frames, so n should be a multiple of the block size, as
            // m_ChunkDest is.
            const long frames = static_cast<long>(n / m_Format.BlockAlign());
            auto* dst = reinterpret_cast<std::int16_t*>(out);
            long done = 0;
            while (done < frames) {
                long r = m_Sndfile.Read(dst + done * m_Format.channels, frames - done);
                if (r <= 0) break;
                done += r;
            }
            got = static_cast<std::size_t>(done) * m_Format.BlockAlign();
            break;
        }
        case Kind::None:
            break;
    }
    m_TotalConverted += got;
    return got;
}

void CMp3::RewindSource() {
    // Only the read position moves. m_Valid and m_End are left to the caller, so a loop can
    // restart the source while decoded PCM still waits in the reserve.
    m_ReadPos = 0;
    if (m_Kind == Kind::Mpeg) m_Mpeg.Rewind();
    if (m_Kind == Kind::WaveSndfile) m_Sndfile.Rewind();
}

bool CMp3::DecodeAhead(int loop) {
    bool any = false;
    bool rewoundEmpty = false;
    // Decodes only while a whole chunk fits behind the valid bytes. With a reserve of 400, chunks
    // of 100 and a looping source of 250 bytes, the reads give 100, 100, 50 and, after the rewind,
    // 100. It then stops at 350, as only 50 bytes are free.
    while (!m_End && m_Reserve.size() - m_Valid >= m_ChunkDest) {
        std::size_t got = DecodeChunk(m_Reserve.data() + m_Valid, m_ChunkDest);
        m_Valid += got;
        if (got > 0) {
            any = true;
            // PCM arrived, so the next end of the source may rewind again.
            rewoundEmpty = false;
        }
        if (got < m_ChunkDest) {
            ErrorLog().Printf("Mp3Fileの終端に来てるもよう");
            if (loop) {
                // A source that yields nothing even from its start would spin.
                if (got == 0 && rewoundEmpty) break;
                RewindSource();
                rewoundEmpty = true;
            } else {
                m_End = true;
            }
        }
    }
    // True when this call added PCM, even if it also reached the end.
    return any;
}

int CMp3::CopyPcm(std::uint8_t* dst, std::uint32_t n, int loop) {
    CriticalSectionLock lock(m_Cs);
    // The silent value depends on the sample size: 8-bit PCM is unsigned and rests at 128, not 0.
    const std::uint8_t silence = SilenceByte(m_Format.bits);
    if (m_Kind == Kind::None) {
        std::memset(dst, silence, n);
        return 99;
    }
    // A loop requested after the end was reached starts the source again.
    if (m_End && loop) {
        m_End = false;
        // m_Valid is kept, so the tail already in the reserve plays first and the restarted source
        // follows it without a gap.
        RewindSource();
    }
    std::uint32_t done = 0;
    // Runs when the request is larger than the valid bytes. With 300 valid and 700 wanted, it
    // copies 300, refills the empty reserve and repeats until the reserve covers what is left.
    while (m_Valid < n - done) {
        ErrorLog().Printf(
            "CMp3::CopyPcmで有効なバッファサイズより大きいサイズを要求された ValidSize %d "
            "demandSize %d",
            static_cast<int>(m_Valid), static_cast<int>(n - done));
        if (m_Valid > 0) {
            std::memcpy(dst + done, m_Reserve.data(), m_Valid);
            done += static_cast<std::uint32_t>(m_Valid);
            m_Valid = 0;
        }
        if (!DecodeAhead(loop)) {
            // The source has ended. The rest becomes silence, so dst always receives exactly n
            // bytes; 99 tells the caller that the PCM ran out.
            std::memset(dst + done, silence, n - done);
            return 99;
        }
    }
    std::uint32_t rest = n - done;
    std::memcpy(dst + done, m_Reserve.data(), rest);
    // Moves the unread PCM to the front, where both DecodeAhead and the next copy expect it. The
    // ranges can overlap, so memcpy would not do.
    std::memmove(m_Reserve.data(), m_Reserve.data() + rest, m_Valid - rest);
    m_Valid -= rest;
    // Tops up for the next call. The result is ignored because this request is already complete;
    // an ended source shows up once the reserve runs dry.
    DecodeAhead(loop);
    return 0;
}

void CMp3::Rewind() {
    CriticalSectionLock lock(m_Cs);
    if (m_Kind == Kind::None) return;
    RewindSource();
    // Unlike a loop restart, this discards the waiting PCM, so the next CopyPcm begins at the
    // start of the sound.
    m_Valid = 0;
    m_End = false;
    DecodeAhead(0);
}
