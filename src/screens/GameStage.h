// The game screen's stage: the scene, the message windows, the page view and
// the transitions, joined for the game main task. It wires them to each
// other once (scene services, transition environment, the message window's
// hooks and commands) and answers the game main task's IGameStage calls.
#pragma once
#include <memory>
#include <string>

#include "gfx/DirectDrawSurface.h"
#include "screens/GameMain.h"
#include "screens/PageView.h"
#include "screens/SaveSlots.h"
#include "screens/ScreenServices.h"

class CScene;
struct SceneServices;
class CMessageWindow;
class CMesWinDraw;
class CTextRenderer;
class CSceneTransitionBridge;
class EffectSet;
class IconTable;
class ArcArchive;
class CSelect;
class CWeatherSet;

class CGameStage : public IGameStage, public ISaveStage {
public:
    // Owned by the application; the stage keeps references.
    struct Parts {
        CScene* scene = nullptr;
        CMessageWindow* window = nullptr;
        CMesWinDraw* windowTask = nullptr;
        CTextRenderer* text = nullptr;
        EffectSet* effects = nullptr;
        IconTable* icons = nullptr;
        ArcArchive* pictureArchive = nullptr;  // entry numbers of pictures (seen flags)
        std::string installDir;                // where the quick-save slot lies
    };

    // services: tasks, listeners, pictures, pictures2, backBuffer,
    // transitions, scenario, variables, system, play.
    CGameStage(const ScreenServices& services, const Parts& parts, CGameMain& game);
    ~CGameStage() override;

    // Wires the parts to each other and registers the window commands.
    void Connect();
    CPageView& Page() { return *m_Page; }
    // Rain, snow and leaves over the game screen (live as long as the stage).
    CWeatherSet& Weather() { return *m_Weather; }

    void NewGame() override;
    void DrawFrame() override;
    void Reset() override;
    bool TaskStarted() override;
    void TaskEnded() override;
    bool ScreenFade(int ms) override;
    void ButtonsChanged() override;
    bool Still() const override;
    void FastSkipEnded() override;
    bool BacklogHasPages() const override;

    // Saving and loading (GameStageSave.cpp).
    void PrepareSave(ScenarioState& state) override;
    void RenderThumbnail(std::uint8_t* bgr) override;
    void RestoreAfterLoad(ScenarioState& state) override;

private:
    void ConnectWeather(SceneServices& services);
    void DrawMessageLayers(CDirectDrawSurface& screen);
    void DrawWindowsOnly(CDirectDrawSurface& back);
    void PaintButtons(CDirectDrawSurface& dest);
    CSelect* OpenChoice() const;

    ScreenServices m_Sv;
    Parts m_Parts;
    CGameMain& m_Game;
    std::unique_ptr<CPageView> m_Page;
    std::unique_ptr<CSceneTransitionBridge> m_Bridge;
    std::unique_ptr<CWeatherSet> m_Weather;
    CDirectDrawSurface m_FadeFrom;  // the screen before a short cross-fade
};
