// The save slots of the game in progress: saving the scenario state with the
// variables into "save/File<n>.sav" under the installation folder, loading it
// back, the quick slot (75) and the two choice points (99 the choice on
// screen, 70 the last answered one).
//
// A save writes the file atomically and then the read-text record; a failed
// write shows "保存に失敗しました" and leaves the old file as it was. A load
// reads and checks the whole file first: a damaged file shows
// "セーブデータが壊れています" and the game goes on unchanged. On a good load
// the state is replaced, every variable not named "G_..." takes the file's
// value, the script is loaded again at the saved statement, and the stage
// rebuilds the scene, the windows and the sounds.
//
// Trace (--trace):
//     F<frame> SAVE <slot>      a slot was written
//     F<frame> LOAD <slot>      a slot was loaded and the game restored
//
// Uses of the services: scenario, variables, system, readText.
#pragma once
#include <cstdint>
#include <string>

#include "save/SaveFile.h"
#include "screens/ScreenServices.h"

// What the game screen's stage does around a save and a load.
class ISaveStage {
  public:
    virtual ~ISaveStage() = default;
    // Before a save: the picture slot records go into the state.
    virtual void PrepareSave(ScenarioState& state) = 0;
    // The 100 x 75 thumbnail (blue, green, red; top row first) of the
    // pending scene with the message windows over it.
    virtual void RenderThumbnail(std::uint8_t* bgr) = 0;
    // After a load replaced the state: scene, windows and sounds rebuilt.
    virtual void RestoreAfterLoad(ScenarioState& state) = 0;
};

class SaveSlots {
  public:
    // installDir ends with '/'; the files lie in installDir + "save/".
    SaveSlots(const ScreenServices& services, std::string installDir, SaveKey key);

    void SetStage(ISaveStage* stage) { m_Stage = stage; }
    std::string SlotPath(int slot) const;
    bool SlotExists(int slot) const;

    // 1 when written; 0 with the failure message shown.
    int SaveSlot(int slot);
    // 1 when loaded and restored; 0 when the file is missing or refused (the
    // game is unchanged).
    int LoadSlot(int slot);
    // Only the preview; false when missing or damaged (why says which).
    bool ReadPreview(int slot, SavePreview& out, std::string* why = nullptr) const;

    // The whole file read and checked without loading it.
    bool Check(int slot, std::string& why) const;

    int QuickSave() { return SaveSlot(kSaveSlotQuick); }
    // Asks "ロードしますか？" when the quick slot exists; 1 when loaded.
    int QuickLoad();
    void SaveChoicePoint() { SaveSlot(kSaveSlotChoice); }
    void CommitChoicePoint();
    // Loads slot 70 (no question) unless a choice is on screen; the choice
    // points are then moved back (70 becomes 99). 1 when loaded.
    int BackToPreviousChoice();
    void DiscardChoicePoints();
    bool HasPreviousChoice() const { return SlotExists(kSaveSlotLastChoice); }

    // The page summary of the current window, as the preview stores it.
    static std::string Summary(const ScenarioState& state);

  private:
    ScreenServices m_Sv;
    std::string m_Folder;
    SaveKey m_Key;
    ISaveStage* m_Stage = nullptr;
};
