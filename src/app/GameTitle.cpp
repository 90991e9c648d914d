// The title screen, the pause of the start sequence and the two movie tasks,
// joined to the application: pictures, sounds, transitions, menu bar and the
// game main task.
#include <string>

#include "app/GameApp.h"
#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "scene/PictureEntries.h"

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

    m_Title = std::make_unique<CTitleScreen>(Services(), m_TimedWait.get());
    m_Screens.Register(ScreenId::kTitle, m_Title.get());

    m_Extras = std::make_unique<CExtrasScreen>(Services());
    CExtrasScreen::Links links;
    links.tables = &m_ExtrasTables;
    links.pictureEntry = PictureEntryLookup(PictArchive());
    links.startReplay = [this](const char* script) {
        return StartScenario(platform::ToUtf8(script), true);
    };
    m_Extras->SetLinks(std::move(links));
    m_Screens.Register(ScreenId::kExtras, m_Extras.get());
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
    if (how == CGameMain::kEndedReplay)
        m_Title->StartBehindExtras();
    else if (how == CGameMain::kEndedToMenu)
        m_Title->StartTitle();
    else
        m_Title->StartFromBeginning();
}

bool CGameApp::TitleUp() const {
    return m_Title && m_Title->IsRunning(m_Tasks) && !m_Title->m_Killed;
}
