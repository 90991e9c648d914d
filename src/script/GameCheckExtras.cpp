/*
 * Cross-checks the gallery, replay and music lists against the archives and passes each problem to
 * the add callback. The three lists are handled one after another with one shared text buffer and
 * one ExtrasTables object, so each list is read, parsed and walked before the next. A list that
 * cannot be read is passed over without a finding. Message indexes start at 0, so the first
 * gallery entry is "cg0".
 */
#include "script/GameCheckExtras.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "res/ExtrasTables.h"

namespace {

// Looks up the size only, without loading the member. A null source counts as not having it, so
// names looked up there are reported as missing.
bool Has(IResourceSource* source, const std::string& name) {
    std::uint32_t size = 0;
    return source && source->GetSize(name.c_str(), size);
}

// Leaves out unchanged on failure, so callers use the text only after a true result.
bool Read(IResourceSource* source, const char* name, std::string& out) {
    std::vector<std::uint8_t> bytes;
    if (!source || !source->ReadAll(name, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::string Quote(std::string_view sjis) { return "\"" + platform::ToUtf8(sjis) + "\""; }

}  // namespace

void CheckExtrasTables(
    const ExtrasCheckInput& in,
    const std::function<void(const char* table, bool error, std::string message)>& add) {
    ExtrasTables tables;
    std::string text;
    if (Read(in.scripts, ExtrasTables::kGalleryFile, text)) {
        tables.ParseGallery(text);
        for (int i = 0; i < tables.GalleryCount(); ++i) {
            const ExtrasGalleryRecord& rec = *tables.Gallery(i);
            if (rec.count == 0)
                add(ExtrasTables::kGalleryFile, true,
                    "cg" + std::to_string(i) + " lists no picture");
            for (int p = 0; p < rec.count; ++p) {
                const char* name = rec.pictures[p].name;
                // "x" is accepted before the archive is asked, so no "x.bmp" is needed.
                if (std::strcmp(name, "x") == 0 || Has(in.pictures, std::string(name) + ".bmp"))
                    continue;
                add(ExtrasTables::kGalleryFile, true,
                    "cg" + std::to_string(i) + ": picture " + Quote(std::string(name) + ".bmp") +
                        " not found in Pict.arc");
            }
        }
    }
    if (Read(in.scripts, ExtrasTables::kReplayFile, text)) {
        tables.ParseReplay(text);
        for (int i = 0; i < tables.ReplayCount(); ++i) {
            const ExtrasReplayRecord& rec = *tables.Replay(i);
            const std::string script(rec.ScriptName());
            if (script == "x") continue;
            const std::string key = "mem" + std::to_string(i);
            // An empty name is reported without asking for ".txt". A null scriptExists makes every
            // scene other than "x" a finding, whereas a null variableExists below just skips the
            // flag test.
            if (script.empty() || !in.scriptExists || !in.scriptExists(script + ".txt"))
                add(ExtrasTables::kReplayFile, true,
                    key + ": scene " + Quote(script + ".txt") + " not found in Script.arc");
            // Tested even when the scene is missing, so one entry can give two findings.
            if (in.variableExists && !in.variableExists(rec.flag))
                add(ExtrasTables::kReplayFile, true,
                    key + ": flag variable " + Quote(rec.flag) + " not defined in num.csv");
        }
    }
    if (Read(in.scripts, ExtrasTables::kMusicFile, text)) {
        tables.ParseMusic(text);
        for (int i = 0; i < tables.TrackCount(); ++i) {
            const std::string file = std::string(tables.Track(i)->name) + ".ogg";
            if (!Has(in.bgm, file))
                add(ExtrasTables::kMusicFile, true,
                    "bgm" + std::to_string(i) + ": track " + Quote(file) + " not found in Bgm.arc");
        }
    }
}
