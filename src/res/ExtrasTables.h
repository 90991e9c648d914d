// The three lists behind the extras screen, read from the script archive at
// start-up: "extra_cg.csv" (gallery), "extra_mem.csv" (scene replay) and
// "extra_bgm.csv" (music room).
//
// Each is a key=value file read with the settings-file rules (CIniFile: blanks
// and tabs dropped everywhere, "//" lines ignored, the first "=" splits, an
// empty value is no line, the first key wins). "count" gives the number of
// records; record i has the key prefix + i ("cg0", "mem0", "bgm0").
//
// - "cg<i>" = first field (read, not used), then picture names p1 ... pn. A
//   picture record is looked up under the key p1 (and so on) in the same
//   file: kind, x, y, x2, y2, duration; a missing key gives all 0 and a
//   duration of 1000. Kind 0 shows the whole picture, kind 1 the 800 x 600
//   window at (x, y) of a larger picture, scrolled to (x2, y2) over the
//   duration in milliseconds.
// - "mem<i>" = script field (optionally opening with the mark "□", "○" or
//   "×" for marker kind 1, 2, 3), flag variable name.
// - "bgm<i>" = track file name without ".ogg".
//
// Records are fixed-size: at most kMaxPictures pictures per gallery record
// (more are dropped), names cut at a whole character to their fields, counts
// limited to what the screen can show. Record look-ups outside a table give
// null. Results: 1 on success and 0 on failure, as everywhere in res/.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IResourceSource;

struct ExtrasPicture {
    char name[32] = {};
    int kind = 0;
    int x = 0, y = 0, x2 = 0, y2 = 0;
    int duration = 1000;
};

struct ExtrasGalleryRecord {
    static constexpr int kMaxPictures = 30;
    int count = 0;
    ExtrasPicture pictures[kMaxPictures];
};

struct ExtrasReplayRecord {
    char unused[33] = {};
    char script[33] = {};  // as listed, mark included
    char flag[17] = {};
    // Marker kind 0-3 from the mark at the start of the script field.
    int Marker() const;
    // The script name without its mark (no ".txt").
    std::string_view ScriptName() const;
};

struct ExtrasTrack {
    char name[33] = {};
};

class ExtrasTables {
  public:
    static constexpr const char* kGalleryFile = "extra_cg.csv";
    static constexpr const char* kMusicFile = "extra_bgm.csv";
    static constexpr const char* kReplayFile = "extra_mem.csv";
    // The screen's reach: 14 gallery pages and 6 replay pages of 16 slots,
    // 30 tracks.
    static constexpr int kMaxGallery = 14 * 16;
    static constexpr int kMaxReplay = 6 * 16;
    static constexpr int kMaxTracks = 30;

    // Reads the three tables from the script archive. A table that cannot be
    // read has shown its message box ("…のサイズ取得が出来ませんでした。",
    // "…の領域確保が出来ませんでした。" or "…が読み込めませんでした。") and has
    // no records. 1 when all three were read.
    [[nodiscard]] int Load(IResourceSource& script);
    // Parsing alone (the texts of the three files).
    void ParseGallery(std::string_view text);
    void ParseReplay(std::string_view text);
    void ParseMusic(std::string_view text);
    void Release();

    int GalleryCount() const { return static_cast<int>(m_Gallery.size()); }
    int ReplayCount() const { return static_cast<int>(m_Replay.size()); }
    int TrackCount() const { return static_cast<int>(m_Tracks.size()); }
    // Null outside the table.
    const ExtrasGalleryRecord* Gallery(int index) const;
    const ExtrasReplayRecord* Replay(int index) const;
    const ExtrasTrack* Track(int index) const;

  private:
    std::vector<ExtrasGalleryRecord> m_Gallery;
    std::vector<ExtrasReplayRecord> m_Replay;
    std::vector<ExtrasTrack> m_Tracks;
};

// The marks of the replay script field, in Shift-JIS.
inline constexpr std::string_view kExtrasMarks[3] = {"\x81\xa0", "\x81\x9b", "\x81\x7e"};
