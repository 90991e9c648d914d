// The title screen, the pause of the start sequence and the two movie tasks,
// joined to the application: pictures, sounds, transitions, menu bar and the
// game main task.
#include <cstdlib>
#include <string>

#include "app/GameApp.h"
#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "script/ParsedCommand.h"

namespace {

bool IsMoviePlay(std::string_view name) {
    static constexpr std::string_view kName = "MoviePlay";
    if (name.size() != kName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(kName[i])))
            return false;
    return true;
}

}  // namespace

void CGameApp::ConnectTitle() {
    MovieHost movie;
    movie.window = m_Window.Platform();
    movie.tasks = &m_Tasks;
    movie.listeners = &m_Window.Listeners();
    movie.backBuffer = &m_Draw.BackBuffer();
    movie.suspendPresentation = [this](int on) { m_Draw.SetPresentationSuspended(on); };
    movie.swallowMessage = [this](UINT message) { m_Window.SetSwallowedMessage(message); };
    m_DxMovie = std::make_unique<CDxShowMovieTask>(movie);
    m_MciMovie = std::make_unique<CMciMovieTask>(movie);
    m_TimedWait = std::make_unique<CTimedWaitTask>(&m_Tasks, &m_Window.Listeners());

    TitleHost host;
    host.tasks = &m_Tasks;
    host.listeners = &m_Window.Listeners();
    host.pictures = &PictArchive();
    host.backBuffer = &m_Draw.BackBuffer();
    host.variables = &m_Scenario->Variables();
    host.wait = m_TimedWait.get();
    host.crossFade = [this](CDirectDrawSurface& before, CDirectDrawSurface& after, int ms,
                            TaskLink* waiter) {
        const TransitionParams params = TransitionParams::FromTexts({"Cross", std::to_string(ms)});
        m_Transitions->Cross().Start(params, &m_Draw.BackBuffer(), &before, &after, 1, waiter);
    };
    host.playOpeningMovie = [this](TaskLink* waiter) {
        return PlayMovie("velunar_OP.mpg", waiter);
    };
    host.movieSkip = [this] { return m_MovieSkip; };
    host.random = [] { return platform::Random(); };
    host.playVoice = [this](const char* name) { m_Channels->PlayVoice(name, 0, 0); };
    host.playBgm = [this](const char* name) { m_Channels->PlayBgm(name, 1, 0); };
    host.stopSe = [this] { m_Channels->StopSe(); };
    host.fadeOutBgm = [this] { m_Channels->FadeOutBgm(); };
    host.setMenuItemEnabled = [this](int id, int enabled) { SetMenuItemEnabled(id, enabled); };
    host.setCursorPos = [this](int x, int y) {
        if (auto* w = m_Window.Platform()) w->SetCursorPos(x, y);
    };
    host.askQuit = [this] { AskQuit(); };
    host.startGame = [this](const char* script) { return StartScenario(script); };
    // The load screen, the system menu and the extras plug in here.
    m_Title = std::make_unique<CTitleScreen>(host);

    // MoviePlay: the game waits for the movie, played from the movie folder.
    ScenarioHooks& hooks = m_Scenario->Hooks();
    auto executor = hooks.sceneExecutor;
    hooks.sceneExecutor = [this, executor](ScenarioState& state, const ParsedCommand& cmd) {
        if (executor) executor(state, cmd);
        if (!IsMoviePlay(cmd.Name())) return;
        TaskLink& link = m_GameMain->m_Link;
        if (PlayMovie(platform::ToUtf8(std::string(cmd.Param(1))), &link) == 1) link.SetDone(1);
    };
}

CMovieTask& CGameApp::MovieTask() {
    // Surface presentation: the task that finds the movie's end itself; DIB
    // presentation: the one that keeps the last picture until a click.
    if (m_Draw.BackBuffer().IsDib()) return *m_MciMovie;
    return *m_DxMovie;
}

int CGameApp::PlayMovie(const std::string& file, TaskLink* waiter) {
    if (!m_DxMovie || !m_MciMovie) return 0;
    CMovieTask& task = MovieTask();
    const int started = task.Play(MoviePath(m_Paths.installDir, file), waiter);
    if (started) task.m_SkipAllowed = 1;
    return started;
}

void CGameApp::OnGameEnded(int how) {
    if (!m_Title) return;
    if (how == CGameMain::kEndedToMenu)
        m_Title->StartTitle();
    else
        m_Title->StartFromBeginning();
}

bool CGameApp::TitleUp() const {
    return m_Title && m_Title->IsRunning(m_Tasks) && !m_Title->m_Killed;
}
