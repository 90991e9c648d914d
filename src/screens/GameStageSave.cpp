// The stage's part in saving and loading: the slot records, the thumbnail
// and the rebuild after a load.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ErrorLog.h"
#include "scene/Scene.h"
#include "screens/GameStage.h"
#include "script/ScenarioSystem.h"
#include "sound/SoundChannels.h"
#include "text/MessageWindow.h"

void CGameStage::PrepareSave(ScenarioState& state) {
    m_Parts.scene->m_PictureSlots.StoreRecords(state.pictureSlots);
}

void CGameStage::RenderThumbnail(std::uint8_t* bgr) {
    std::memset(bgr, 0, kSaveThumbWidth * kSaveThumbHeight * 3);
    CDirectDrawSurface shot;
    if (shot.CreateInMemory(800, 600) != 0) {
        ErrorLog().Printf("CGameStage::RenderThumbnail no surface");
        return;
    }
    ScenarioState& state = m_Sv.scenario->State();
    // The pending scene with the message windows over it, as the next frame
    // would show it (the system buttons left out).
    m_Parts.scene->Compose(shot, state.pending);
    if (!m_Sv.play->WindowHidden()) m_Parts.window->DrawLayers(state, shot);
    // Stretched to 500 x 375 (nearest pixel), then each 5 x 5 block averaged.
    std::vector<std::uint8_t> row(800 * 3);
    std::vector<std::uint32_t> sums(kSaveThumbWidth * 3);
    for (int ty = 0; ty < kSaveThumbHeight; ++ty) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < 5; ++dy) {
            const int sy = (ty * 5 + dy) * 600 / 375;
            shot.ReadRowBGR(sy, row.data());
            for (int tx = 0; tx < kSaveThumbWidth; ++tx)
                for (int dx = 0; dx < 5; ++dx) {
                    const int sx = (tx * 5 + dx) * 800 / 500;
                    for (int c = 0; c < 3; ++c) sums[tx * 3 + c] += row[sx * 3 + c];
                }
        }
        for (int i = 0; i < kSaveThumbWidth * 3; ++i)
            bgr[ty * kSaveThumbWidth * 3 + i] = static_cast<std::uint8_t>(sums[i] / 25);
    }
}

void CGameStage::RestoreAfterLoad(ScenarioState& state) {
    m_Parts.scene->Rebuild(state);
    m_Parts.window->Rebuild(state);
    m_Parts.scene->SetMessageWindowActive(true);
    if (m_Sv.channels) m_Sv.channels->RestoreAfterLoad(state.sounds);
    m_Parts.scene->RequestRedraw();
}
