/*
 * Turns the running game into numbered save files and back. A save gathers the date, summary,
 * thumbnail, scenario state and variables in one SavedGame before anything is written. A load
 * reads that structure, swaps the state in, resumes the script, then sets the variables and lets
 * the stage rebuild. Both work on the one live scenario state, so the order of steps matters.
 * Choice points are moved by renaming files: 99 becomes 70 on commit, and 70 becomes 99 after
 * going back.
 */
#include "screens/SaveSlots.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/ErrorLog.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "script/ReadTextRecord.h"
#include "script/ScenarioSystem.h"
#include "script/VariableStore.h"

namespace {

constexpr char kChoiceSummarySjis[] = "\x91\x49\x91\xF0\x8E\x88";  // 選択肢

// First bytes of two-byte Shift-JIS characters; 0xA1 to 0xDF are left out because half-width
// katakana take one byte.
bool IsLeadByte(std::uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

SaveSlots::SaveSlots(const ScreenServices& services, std::string installDir, SaveKey key)
    : m_Sv(services), m_Folder(platform::JoinPath(installDir, "save")), m_Key(key) {}

std::string SaveSlots::SlotPath(int slot) const {
    return platform::JoinPath(m_Folder, SaveFileName(slot));
}

bool SaveSlots::SlotExists(int slot) const { return platform::FileExists(SlotPath(slot)); }

// Rebuilds the lines from glyph positions: a changed y starts a new line, so A and B at y 0 and C
// at y 30 give "AB", CR LF, "C". A choice on screen gives the fixed text instead, and a window
// index out of range gives an empty summary.
std::string SaveSlots::Summary(const ScenarioState& state) {
    if (state.choiceMode != kChoiceNone) return kChoiceSummarySjis;
    if (state.currentWindow < 0 || state.currentWindow >= kWindowCount) return {};
    const WindowTextRecord& rec = state.windows[state.currentWindow];
    // The stored count is clamped so the loop stays inside rec.chars.
    const int count =
        rec.charCount < 0 ? 0 : (rec.charCount > kWindowChars ? kWindowChars : rec.charCount);
    std::string out;
    bool first = true;
    std::int32_t lineY = 0;
    for (int i = 0; i < count; ++i) {
        const CharEntry& c = rec.chars[i];
        // strnlen copes with a glyph that fills its array without a terminator.
        std::string glyph(c.glyph, strnlen(c.glyph, sizeof c.glyph));
        if (glyph == "\n" || glyph == "\r") {
            out += "\r\n";
            // The next glyph usually has a new y as well; setting first keeps it from adding a
            // second break.
            first = true;
            continue;
        }
        if (!first && c.y != lineY) out += "\r\n";
        first = false;
        lineY = c.y;
        out += glyph;
    }
    if (out.size() > static_cast<std::size_t>(kSaveSummaryLimit)) {
        std::size_t cut = 0;
        // Cut on a character boundary.
        for (std::size_t i = 0; i < out.size();) {
            const std::size_t len = IsLeadByte(static_cast<std::uint8_t>(out[i])) ? 2 : 1;
            // A two-byte character starting on the last allowed byte would end one past the limit,
            // so it is dropped whole.
            if (i + len > static_cast<std::size_t>(kSaveSummaryLimit)) break;
            i += len;
            cut = i;
        }
        out.resize(cut);
    }
    return out;
}

int SaveSlots::SaveSlot(int slot) {
    ScenarioState& state = m_Sv.scenario->State();
    auto game = std::make_unique<SavedGame>();
    // Whatever is not filled in below goes to the file as zeros, including the bytes after the
    // summary, which is copied without a terminator.
    std::memset(game.get(), 0, sizeof(SavedGame));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    const std::string now = platform::LocalTimeText("%Y %m %d %H %M");
    if (std::sscanf(now.c_str(), "%d %d %d %d %d", &y, &mo, &d, &h, &mi) != 5) {
        y = 2000;
        mo = d = 1;
    }
    SetPreviewDate(game->preview, y, mo, d, h, mi);
    std::memcpy(game->preview.sceneName, state.sceneName, sizeof state.sceneName);
    game->preview.sceneName[sizeof state.sceneName - 1] = 0;
    const std::string summary = Summary(state);
    std::memcpy(game->preview.summary, summary.data(), summary.size());
    if (m_Stage) {
        // Must come before the state is copied into game, since PrepareSave writes the picture
        // slots into the live state.
        m_Stage->PrepareSave(state);
        m_Stage->RenderThumbnail(game->preview.thumbnail);
    }
    game->state = state;
    // Cleared in the copy; the live state keeps its value.
    game->state.scriptTextPlaceholder = 0;
    if (m_Sv.variables) {
        const int n = m_Sv.variables->Count() < kSaveVariableCount ? m_Sv.variables->Count()
                                                                   : kSaveVariableCount;
        for (int i = 0; i < n; ++i) game->variables[i] = m_Sv.variables->GetByIndex(i);
    }
    // The folder is made first, so a first save works without one.
    if (!platform::MakeDirectories(m_Folder) || !WriteSaveFile(SlotPath(slot), *game, m_Key)) {
        ErrorLog().Printf("SaveSlots::SaveSlot cannot write %s", SlotPath(slot).c_str());
        platform::ShowMessageBox("保存に失敗しました", "ERROR", MB_OK | MB_ICONERROR);
        return 0;
    }
    // Reached after the slot is written; a failure here does not turn the save into a failed one.
    if (m_Sv.readText) (void)m_Sv.readText->Save();
    // Quick and choice-point saves leave m_LastSaveSlot alone, so it keeps naming the last
    // ordinary slot.
    if (m_Sv.system && slot != kSaveSlotLastChoice && slot != kSaveSlotQuick &&
        slot != kSaveSlotChoice)
        m_Sv.system->m_LastSaveSlot = slot;
    platform::Trace("SAVE %d", slot);
    return 1;
}

bool SaveSlots::ReadPreview(int slot, SavePreview& out, std::string* why) const {
    std::string reason;
    const bool ok = ReadSavePreview(SlotPath(slot), out, reason);
    if (why) *why = reason;
    return ok;
}

int SaveSlots::LoadSlot(int slot) {
    const std::string path = SlotPath(slot);
    if (!platform::FileExists(path)) return 0;
    auto game = std::make_unique<SavedGame>();
    std::string why;
    if (!ReadSaveFile(path, m_Key, *game, why)) {
        ErrorLog().Printf("SaveSlots::LoadSlot %s refused: %s", path.c_str(), why.c_str());
        platform::ShowMessageBox("セーブデータが壊れています", "ERROR", MB_OK | MB_ICONERROR);
        return 0;
    }
    ScenarioSystem& sys = *m_Sv.scenario;
    ScenarioState& state = sys.State();
    // ResumeLoadedState works on the live state in place, so going back needs a full copy of the
    // old one.
    auto previous = std::make_unique<ScenarioState>(state);
    state = game->state;
    if (!sys.ResumeLoadedState(state)) {
        // The saved script cannot be loaded: the game goes on where it was.
        ErrorLog().Printf("SaveSlots::LoadSlot %s: script cannot be loaded", path.c_str());
        state = *previous;
        if (!sys.ResumeLoadedState(state))
            ErrorLog().Printf("SaveSlots::LoadSlot cannot reload the script");
        return 0;
    }
    // Variables are set after the script has resumed, so a refused script leaves them untouched.
    if (m_Sv.variables) {
        VariableStore& vars = *m_Sv.variables;
        const int n = vars.Count() < kSaveVariableCount ? vars.Count() : kSaveVariableCount;
        for (int i = 0; i < n; ++i)
            if (!VariableStore::IsSystemName(vars.At(i).name))
                (void)vars.SetByIndex(i, game->variables[i]);
    }
    if (m_Stage) m_Stage->RestoreAfterLoad(state);
    platform::Trace("LOAD %d", slot);
    return 1;
}

bool SaveSlots::Check(int slot, std::string& why) const {
    auto game = std::make_unique<SavedGame>();
    return ReadSaveFile(SlotPath(slot), m_Key, *game, why);
}

int SaveSlots::QuickLoad() {
    // Tested before the question, so the player is not asked about a missing file.
    if (!SlotExists(kSaveSlotQuick)) return 0;
    if (platform::ShowMessageBox("ロードしますか？", "『ヴェルナール』",
                                 MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return 0;
    return LoadSlot(kSaveSlotQuick);
}

// Slot 70 is cleared first to free the name for the rename. With no slot 99 there is then no
// previous choice left.
void SaveSlots::CommitChoicePoint() {
    (void)platform::RemoveFile(SlotPath(kSaveSlotLastChoice));
    if (SlotExists(kSaveSlotChoice) &&
        !platform::RenameFile(SlotPath(kSaveSlotChoice), SlotPath(kSaveSlotLastChoice)))
        ErrorLog().Printf("SaveSlots::CommitChoicePoint cannot rename the choice point");
}

// The files are moved after a successful load, so a refused file leaves both choice points in
// place. A failed rename is logged and still reports 1, because the game has already been
// restored.
int SaveSlots::BackToPreviousChoice() {
    if (m_Sv.scenario->State().choiceMode != kChoiceNone || !HasPreviousChoice()) return 0;
    if (!LoadSlot(kSaveSlotLastChoice)) return 0;
    (void)platform::RemoveFile(SlotPath(kSaveSlotChoice));
    if (!platform::RenameFile(SlotPath(kSaveSlotLastChoice), SlotPath(kSaveSlotChoice)))
        ErrorLog().Printf("SaveSlots::BackToPreviousChoice cannot rename the choice point");
    return 1;
}

void SaveSlots::DiscardChoicePoints() {
    (void)platform::RemoveFile(SlotPath(kSaveSlotChoice));
    (void)platform::RemoveFile(SlotPath(kSaveSlotLastChoice));
}
