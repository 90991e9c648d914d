/*
 * Turns the three extras lists into fixed-size records held in vectors. Load fetches each file and
 * hands its text to the matching Parse method, which builds a temporary CIniFile, sizes its vector
 * from "count" and fills record i from the numbered key. The look-ups return pointers into those
 * vectors, so a later Load, Release or Parse of the same list makes them invalid.
 */
#include "res/ExtrasTables.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorLog.h"
#include "res/Csv.h"
#include "res/IniFile.h"

namespace {

// The record count of a table, limited to what the screen can reach.
int RecordCount(const CIniFile& ini, const char* file, int limit) {
    // A missing "count" key comes back as an empty string, which reads as 0 and leaves the table
    // without records.
    const int count = csv::ToInt(ini.Get("count"));
    if (count < 0) {
        ErrorLog().Printf("ExtrasTables %s: count %d read as 0", file, count);
        return 0;
    }
    if (count > limit) {
        ErrorLog().Printf("ExtrasTables %s: count %d, only %d records are used", file, count,
                          limit);
        return limit;
    }
    return count;
}

// The fields of a list value, split at "," (Shift-JIS aware).
std::vector<std::string_view> Fields(std::string_view value) {
    // The views point into value, so the caller keeps that string alive while using them. "a,,b"
    // gives three fields with an empty one in the middle; a comma at the very end adds no field.
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < value.size()) out.push_back(csv::NextField(value, pos, false));
    return out;
}

}  // namespace

int ExtrasReplayRecord::Marker() const {
    // A mark is two bytes, so a field shorter than that matches none and gives 0. The bytes 0x81
    // 0x9b followed by "scene1" give marker 2.
    const std::string_view field(script, strnlen(script, sizeof script));
    for (int k = 0; k < 3; ++k)
        if (field.substr(0, 2) == kExtrasMarks[k]) return k + 1;
    return 0;
}

std::string_view ExtrasReplayRecord::ScriptName() const {
    const std::string_view field(script, strnlen(script, sizeof script));
    // The result points into this record's script array and is valid only as long as the record
    // is.
    return Marker() ? field.substr(2) : field;
}

int ExtrasTables::Load(IResourceSource& script) {
    Release();
    // One failed table clears this result but does not stop the others, so tables that were read
    // stay usable even when Load returns 0.
    int all = 1;
    CTableFile file;
    if (file.Load(script, kGalleryFile))
        ParseGallery(file.Text());
    else
        all = 0;
    if (file.Load(script, kMusicFile))
        ParseMusic(file.Text());
    else
        all = 0;
    if (file.Load(script, kReplayFile))
        ParseReplay(file.Text());
    else
        all = 0;
    return all;
}

void ExtrasTables::Release() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<ExtrasGalleryRecord>().swap(m_Gallery);
    std::vector<ExtrasReplayRecord>().swap(m_Replay);
    std::vector<ExtrasTrack>().swap(m_Tracks);
}

void ExtrasTables::ParseGallery(std::string_view text) {
    CIniFile ini;
    ini.Parse(text);
    const int count = RecordCount(ini, kGalleryFile, kMaxGallery);
    m_Gallery.assign(static_cast<std::size_t>(count), ExtrasGalleryRecord{});
    for (int i = 0; i < count; ++i) {
        ExtrasGalleryRecord& rec = m_Gallery[static_cast<std::size_t>(i)];
        // fields holds views into value, so value has to stay a named local for the whole pass.
        const std::string value = ini.Get("cg" + std::to_string(i));
        const std::vector<std::string_view> fields = Fields(value);
        // The first field is read and not used.
        for (std::size_t f = 1; f < fields.size(); ++f) {
            if (fields[f].empty()) continue;  // a stray comma names no picture
            // Checked before the slot is taken, so count never goes past the end of the pictures
            // array.
            if (rec.count == ExtrasGalleryRecord::kMaxPictures) {
                ErrorLog().Printf("ExtrasTables cg%d: more than %d pictures, the rest dropped", i,
                                  ExtrasGalleryRecord::kMaxPictures);
                break;
            }
            ExtrasPicture& pic = rec.pictures[rec.count++];
            csv::CopyName(pic.name, sizeof pic.name, fields[f]);
            // The key is the full field, not the copy in pic.name, so a name cut to 31 bytes still
            // finds its own line.
            const std::string own = ini.Get(std::string(fields[f]));
            if (own.empty()) continue;  // defaults: all 0, 1000 ms
            std::size_t pos = 0;
            // The order is that of the columns. Once the line exists, columns it lacks read as 0:
            // "1,100,50" gives kind 1, x 100, y 50 and a duration of 0, not 1000.
            int* const targets[] = {&pic.kind, &pic.x, &pic.y, &pic.x2, &pic.y2, &pic.duration};
            for (int* t : targets) *t = csv::ToInt(csv::NextField(own, pos, false));
        }
    }
}

void ExtrasTables::ParseReplay(std::string_view text) {
    CIniFile ini;
    ini.Parse(text);
    const int count = RecordCount(ini, kReplayFile, kMaxReplay);
    m_Replay.assign(static_cast<std::size_t>(count), ExtrasReplayRecord{});
    for (int i = 0; i < count; ++i) {
        ExtrasReplayRecord& rec = m_Replay[static_cast<std::size_t>(i)];
        const std::string value = ini.Get("mem" + std::to_string(i));
        std::size_t pos = 0;
        // Both calls share pos, so the script has to be read before the flag. A missing key leaves
        // the record in place with empty fields, which keeps the later indexes in step with their
        // key numbers.
        csv::CopyName(rec.script, sizeof rec.script, csv::NextField(value, pos, false));
        csv::CopyName(rec.flag, sizeof rec.flag, csv::NextField(value, pos, false));
    }
}

void ExtrasTables::ParseMusic(std::string_view text) {
    CIniFile ini;
    ini.Parse(text);
    const int count = RecordCount(ini, kMusicFile, kMaxTracks);
    m_Tracks.assign(static_cast<std::size_t>(count), ExtrasTrack{});
    for (int i = 0; i < count; ++i) {
        const std::string value = ini.Get("bgm" + std::to_string(i));
        std::size_t pos = 0;
        ExtrasTrack& t = m_Tracks[static_cast<std::size_t>(i)];
        csv::CopyName(t.name, sizeof t.name, csv::NextField(value, pos, false));
    }
}

const ExtrasGalleryRecord* ExtrasTables::Gallery(int index) const {
    if (index < 0 || index >= GalleryCount()) return nullptr;
    return &m_Gallery[static_cast<std::size_t>(index)];
}

const ExtrasReplayRecord* ExtrasTables::Replay(int index) const {
    if (index < 0 || index >= ReplayCount()) return nullptr;
    return &m_Replay[static_cast<std::size_t>(index)];
}

const ExtrasTrack* ExtrasTables::Track(int index) const {
    if (index < 0 || index >= TrackCount()) return nullptr;
    return &m_Tracks[static_cast<std::size_t>(index)];
}
