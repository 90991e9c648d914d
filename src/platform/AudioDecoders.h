// Thin wrappers over the audio decoding libraries; the sound classes build
// their decoders on these. Every decoder reads only the bytes it was given.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// ---------------------------------------------------------------------------
// Ogg Vorbis (vorbisfile). The byte source is supplied by the caller through
// this interface; the decoder calls it exactly as vorbisfile calls its
// read/seek/tell callbacks (close does nothing).
class IVorbisSource {
  public:
    virtual ~IVorbisSource() = default;
    // Copies up to size * count bytes; returns the number of whole elements.
    virtual std::size_t SourceRead(void* dst, std::size_t size, std::size_t count) = 0;
    // origin 0 start, 1 current, 2 end. 0 on success, -1 on failure.
    virtual int SourceSeek(std::int64_t offset, int origin) = 0;
    virtual long SourceTell() = 0;
};

class VorbisDecoder {
  public:
    VorbisDecoder() = default;
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // ov_open_callbacks over the source (which must outlive the decoder).
    bool Open(IVorbisSource* source);
    void Close();
    bool IsOpen() const { return m_File != nullptr; }
    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    // Total PCM frames of all logical streams; -1 when unknown.
    std::int64_t PcmTotal() const { return m_Total; }
    // ov_read into dst: 16-bit little-endian signed, up to `bytes`. Bytes
    // produced, 0 at the end, negative on a hole or damaged data.
    long Read(void* dst, int bytes);
    bool PcmSeek(std::int64_t frame);
    bool TimeSeek(double seconds);

  private:
    void* m_File = nullptr;  // OggVorbis_File
    int m_Channels = 0;
    int m_Rate = 0;
    std::int64_t m_Total = -1;
};

// ---------------------------------------------------------------------------
// MPEG audio (libmpg123), decoding from memory with gapless handling of the
// encoder delay and padding, always to 16-bit signed native-endian PCM.
class MpegDecoder {
  public:
    MpegDecoder() = default;
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // The bytes must outlive the decoder. False when no MPEG audio is found.
    bool Open(const std::uint8_t* data, std::size_t size);
    void Close();
    bool IsOpen() const { return m_Handle != nullptr; }
    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    // Bytes produced into dst (at most `bytes`, whole frames); 0 at the end;
    // -1 on an error the stream cannot continue from.
    long Read(void* dst, std::size_t bytes);
    bool Rewind();

    // Memory reader state (used by the reader callbacks).
    const std::uint8_t* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Pos = 0;

  private:
    void* m_Handle = nullptr;  // mpg123_handle
    int m_Channels = 0;
    int m_Rate = 0;
};

// ---------------------------------------------------------------------------
// Sound files libsndfile understands (non-PCM WAVE: IMA and Microsoft ADPCM,
// mu-law, a-law, float ...), read from memory through its virtual I/O.
class SndfileDecoder {
  public:
    SndfileDecoder() = default;
    ~SndfileDecoder();
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    // The bytes must outlive the decoder.
    bool Open(const std::uint8_t* data, std::size_t size);
    void Close();
    bool IsOpen() const { return m_File != nullptr; }
    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    std::int64_t Frames() const { return m_Frames; }
    // Frames of 16-bit interleaved PCM read into dst; 0 at the end.
    long Read(std::int16_t* dst, long frames);
    bool Rewind();

    const std::uint8_t* m_Data = nullptr;
    std::int64_t m_Size = 0;
    std::int64_t m_Pos = 0;

  private:
    void* m_File = nullptr;  // SNDFILE
    int m_Channels = 0;
    int m_Rate = 0;
    std::int64_t m_Frames = 0;
};

}  // namespace platform
