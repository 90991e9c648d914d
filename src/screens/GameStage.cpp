/*
 * Joins the scene, the message windows, the weather and the transitions into one game screen and
 * passes the game main task's calls on to them. Connect has to run before play: it hands out
 * callbacks that hold pointers to the stage or its parts, which must therefore outlive whoever
 * keeps the callbacks. The scene calls back for the message layers, and changes such as new button
 * looks just request a redraw from it. ScreenFade instead composes its target picture at once and
 * starts a transition to it.
 */
#include "screens/GameStage.h"

#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "platform/Files.h"
#include "res/ArcArchive.h"
#include "res/IconTable.h"
#include "save/SystemData.h"
#include "scene/Effect.h"
#include "scene/PictureEntries.h"
#include "scene/Scene.h"
#include "scene/SceneTransitionBridge.h"
#include "scene/TransitionSet.h"
#include "screens/History.h"
#include "scene/Weather.h"
#include "screens/Select.h"
#include "screens/SystemButtons.h"
#include "script/ScenarioHooks.h"
#include "script/ScenarioSystem.h"
#include "text/MessageWindow.h"
#include "text/TextRenderer.h"

// m_Page and m_Bridge stay null here and are built by Connect, so Page() must not be called before
// it. The weather exists from the start, so ConnectWeather and Reset use it without a check.
CGameStage::CGameStage(const ScreenServices& services, const Parts& parts, CGameMain& game)
    : m_Sv(services), m_Parts(parts), m_Game(game), m_Weather(std::make_unique<CWeatherSet>()) {}

CGameStage::~CGameStage() = default;

void CGameStage::Connect() {
    CScene* scene = m_Parts.scene;
    CMessageWindow* mw = m_Parts.window;
    ScenarioSystem* scenario = m_Sv.scenario;
    PlayState* play = m_Sv.play;

    CMessageWindow::Services text;
    text.renderer = m_Parts.text;
    text.system = m_Sv.system;
    text.icons = m_Parts.icons;
    text.pictures = m_Sv.pictures;
    text.format = m_Sv.backBuffer->Format();
    mw->Init(text);
    m_Page =
        std::make_unique<CPageView>(*mw, *scenario, *play, [scene] { scene->RequestRedraw(); });
    mw->SetButtonsPainter([this](CDirectDrawSurface& dest) { PaintButtons(dest); });

    SceneServices services;
    services.pictures = m_Sv.pictures;
    services.pictures2 = m_Sv.pictures2;
    services.system = m_Sv.system;
    if (m_Parts.pictureArchive) services.pictureEntry = PictureEntryLookup(*m_Parts.pictureArchive);
    services.play = play;
    services.waiter = &m_Game.m_Link;
    CGameMain* game = &m_Game;
    services.waitingForTask = [game] { return game->m_Link.IsDone(); };
    services.drawMessageLayers = [this](CDirectDrawSurface& screen) { DrawMessageLayers(screen); };
    services.drawMessageLayersOnly = [this](CDirectDrawSurface& back) { DrawWindowsOnly(back); };

    // Env() returns a reference, so these lines fill the transition set's own environment in
    // place. Its callbacks capture the scene, the play state and the scenario, not the stage.
    TransitionEnv& env = m_Sv.transitions->Env();
    env.tasks = m_Sv.tasks;
    env.listeners = m_Sv.listeners;
    env.setRunning = [play](int v) { play->SetTransitionRunning(v != 0); };
    env.pictures = m_Sv.pictures;
    env.pictures2 = m_Sv.pictures2;
    env.markSeen = [scene](const char* name) { scene->MarkSeen(name); };
    env.effectEnded = [scene] { scene->RequestRedraw(); };
    env.commitInstant = [scene, scenario](const char* name) {
        scene->CommitInstantPicture(scenario->State(), name);
    };
    env.setView = [scene, scenario](int x, int y) {
        scene->SetCommittedView(scenario->State(), x, y);
    };
    // The bridge and the weather hooks have to be in services before scene->Init, the one point
    // where the scene receives them.
    m_Bridge = std::make_unique<CSceneTransitionBridge>(*m_Sv.transitions, *m_Sv.backBuffer,
                                                        m_Parts.effects);
    services.transitions = m_Bridge.get();
    ConnectWeather(services);
    scene->Init(services);
    scene->RegisterCommands(scenario->Commands());
    mw->RegisterCommands(scenario->Commands(), *m_Sv.variables, *play,
                         [scene] { scene->RequestRedraw(); });
    m_Game.RegisterCommands(scenario->Commands());

    CMesWinDraw::Conditions cond;
    cond.play = play;
    // True only while a page waits, the reveal state is -1 and the window is not hidden; all three
    // are read afresh at each call.
    cond.waitingForClick = [game] {
        return game->PageWaiting() && game->RevealState() == -1 && !game->WindowHidden();
    };
    m_Parts.windowTask->Setup(mw, &scenario->State(), m_Sv.backBuffer, &scene->m_ScreenSurface,
                              cond);
}

void CGameStage::ConnectWeather(SceneServices& services) {
    CScene* scene = m_Parts.scene;
    WeatherEnv env;
    env.tasks = m_Sv.tasks;
    env.dest = m_Sv.backBuffer;
    env.mask = &scene->m_WeatherMask;
    env.pictures = m_Sv.pictures;
    env.play = m_Sv.play;
    if (IScreenHost* host = m_Sv.host) env.random = [host] { return host->Random(); };
    m_Weather->Bind(env);
    m_Weather->RegisterCommands(m_Sv.scenario->Commands(), *m_Sv.variables,
                                [scene] { scene->RequestRedraw(); });
    // The hooks capture the plain pointer, which stays valid for the stage's life because
    // m_Weather is set in the constructor and never replaced.
    CWeatherSet* weather = m_Weather.get();
    services.anyWeatherOn = [weather] { return weather->AnyOn(); };
    services.restartEffects = [weather](ScenarioState& state) {
        weather->RestartFromRecords(state);
    };
}

void CGameStage::PaintButtons(CDirectDrawSurface& dest) {
    if (!m_Game.IsRunning()) return;
    const ScenarioState& st = m_Sv.scenario->State();
    const int w = st.currentWindow;
    // The range test comes first, so a current window outside 0 to 2 counts as no frame and never
    // indexes messageLayers.
    const bool frameShown =
        w >= 0 && w < 3 && st.messageLayers[CMessageWindow::kFrameLayer + w].shown == 1;
    const bool quickSave =
        platform::FileExists(platform::JoinPath(m_Parts.installDir, "save/File75.sav"));
    DrawSystemButtons(dest, m_Parts.window->Parts(), m_Game.ButtonLook(), frameShown, quickSave);
}

// A missing screen set, a missing screen, another type and a closed choice all end as null, so
// callers need just one test.
CSelect* CGameStage::OpenChoice() const {
    IScreen* s = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kChoice) : nullptr;
    auto* choice = dynamic_cast<CSelect*>(s);
    return choice && choice->IsOpen() ? choice : nullptr;
}

// A hidden window (Space, the middle button, the hide icon) leaves the scene
// alone. An open choice is the windows' choice layer.
void CGameStage::DrawMessageLayers(CDirectDrawSurface& screen) {
    if (m_Sv.play->WindowHidden()) return;
    CSelect* choice = OpenChoice();
    m_Parts.window->DrawLayers(m_Sv.scenario->State(), screen, choice != nullptr);
    if (choice) choice->Draw(screen);
}

// The short path that redraws just the windows, using the scene surface. It does not draw a
// choice, so with one open, or with the window hidden, it asks the scene for a redraw instead.
void CGameStage::DrawWindowsOnly(CDirectDrawSurface& back) {
    if (m_Sv.play->WindowHidden() || OpenChoice()) {
        m_Parts.scene->RequestRedraw();
        return;
    }
    m_Parts.window->RedrawWindowsOnly(m_Sv.scenario->State(), back, &m_Parts.scene->m_SceneSurface);
}

void CGameStage::NewGame() {
    ScenarioState& st = m_Sv.scenario->State();
    m_Parts.scene->NewScenario(st);
    m_Parts.window->NewGame(st);
    m_Parts.scene->SetMessageWindowActive(true);
}

void CGameStage::DrawFrame() { m_Parts.scene->DrawFrame(m_Sv.scenario->State(), *m_Sv.backBuffer); }

// Weather goes first because it holds a pointer to the scene's mask surface, set in
// ConnectWeather.
void CGameStage::Reset() {
    m_Weather->StopAll();
    m_Parts.scene->Reset();
    m_Parts.windowTask->m_Killed = 1;
    // Nothing of the game is drawn until the next one starts, and that
    // builds every picture again: the title and the extras get the memory.
    m_Parts.scene->ReleaseSurfaces();
    m_Parts.window->ReleaseSurfaces();
    m_FadeFrom.Release();
}

bool CGameStage::TaskStarted() {
    return m_Parts.scene->TransitionState() == CScene::kTransitionRunning;
}

void CGameStage::TaskEnded() {
    // The game screen is drawn again from the new scene.
    m_Parts.scene->SetTransitionState(CScene::kTransitionNone);
    m_Parts.scene->RequestRedraw();
}

bool CGameStage::Still() const { return m_Parts.scene->Still(); }

void CGameStage::ButtonsChanged() { m_Parts.scene->RequestRedraw(); }

void CGameStage::FastSkipEnded() { m_Parts.scene->EndFastSkip(m_Sv.scenario->State()); }

// Cross-fades from what the back buffer shows now to the current scene with its message layers.
// Returns true only if the transition started; on false the scene's transition state has not been
// touched.
bool CGameStage::ScreenFade(int ms) {
    CScene& scene = *m_Parts.scene;
    CDirectDrawSurface& back = *m_Sv.backBuffer;
    if (!back.HasPixels() || !scene.m_SceneSurface.HasPixels() ||
        !scene.m_ScreenSurface.HasPixels())
        return false;
    if (!m_FadeFrom.HasPixels() && m_FadeFrom.CreateInMemory(back.Width(), back.Height()) != 0)
        return false;
    // The transition gets the back buffer as its destination, so the old picture needs a copy of
    // its own to fade from.
    m_FadeFrom.Blit(0, 0, back.Width(), back.Height(), back, 0, 0, 0);
    CDirectDrawSurface& screen = scene.m_ScreenSurface;
    screen.Blit(0, 0, screen.Width(), screen.Height(), scene.m_SceneSurface, 0, 0, 0);
    DrawMessageLayers(screen);
    m_Sv.play->SetTransitionRunning(true);
    const TransitionParams fade = TransitionParams::FromTexts({"Cross", std::to_string(ms)});
    // Any result but 1 counts as not started, so the running flag set above is taken back. The
    // screen surface has already been overwritten by then, hence the redraw request.
    if (m_Sv.transitions->Start(fade, &back, &m_FadeFrom, &screen, 1, &m_Game.m_Link) != 1) {
        m_Sv.play->SetTransitionRunning(false);
        scene.RequestRedraw();
        return false;
    }
    scene.SetTransitionState(CScene::kTransitionRunning);
    return true;
}

// CHistory::Open refuses an empty ring, so this tells beforehand whether there is anything to
// show.
bool CGameStage::BacklogHasPages() const {
    IScreen* s = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kBacklog) : nullptr;
    auto* backlog = dynamic_cast<CHistory*>(s);
    return backlog && backlog->Ring().Count() > 0;
}
