// The base of every scene transition and screen effect: a reusable task that
// animates a change of the whole screen (or, for the cross-fade, of a
// rectangle) over a given time, then tells whoever waits for it.
//
// Life of a transition: the owner creates the task once and binds it to the
// shared environment (task list, listener list, clock, picture archives,
// transition-running setter, scene hooks). Start records the parameters,
// computes the step timing, inserts the task at the game band, registers it
// for window messages and sets the transition-running flag; it draws nothing
// yet. Every pass 0 the task computes its progress from the elapsed time and
// draws the destination. It ends when the progress reaches the kind's end
// value, or on the pass after a skip request (Enter key up, left or right
// button up, while skippable): it draws its final picture, frees its
// temporary pictures, raises the waiter's reset, leaves the task list and
// clears the transition-running flag.
//
// Step timing: with S steps and a duration d (ms, after the divisor, at
// least 1), ms per step m = max(1, d / S) and step size k = max(1, S / d);
// the progress at elapsed t is (t / m) * k, limited to the end value. While
// t / m is 0 the destination shows the before picture.
//
// When a kind has nothing to animate (equal start and end zoom, no frames)
// or its definition is wrong, Start returns 0: the task is not inserted, the
// transition-running flag is cleared and the waiter's reset is raised at
// once, so a waiter never waits for a transition that does not run.
//
// Trace lines (written through platform::Trace, so "F<frame> " comes first):
//   TRANSITION <kind> <duration ms> START      when a transition starts
//   TRANSITION <kind> <duration ms> SKIP       when a skip request ends it
//   TRANSITION <kind> <duration ms> END        when it ends (after SKIP too)
// Screen effects write the same lines with EFFECT in place of TRANSITION.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScreenTask.h"
#include "gfx/AlphaMap.h"
#include "gfx/DirectDrawSurface.h"

class CEffectTables;
class IResourceSource;
class CInstantChangeTable;

// The parameters of one UpDate or Effect statement. Index 1 is the kind (p1),
// index 2 the first kind-specific parameter (p2), and so on. The texts are the
// parameters as written (Shift-JIS), the values their evaluated numbers
// (variables already resolved by the caller). A missing parameter reads as ""
// and 0.
struct TransitionParams {
    std::vector<std::string> text;  // text[0] = p1
    std::vector<int> value;         // value[0] = p1
    // 2 in the fast screen-effect setting: durations (and loop and cycle
    // counts) are halved before the step timing is computed.
    int divisor = 1;
    // Cross only: the rectangle to fade (other screens); all 0 = whole destination.
    RECT rect{};
    // Scroll and Scroll2: the wide picture of the new scene (the pending set
    // composed with its view offset at 0). Null: the after picture is used.
    CDirectDrawSurface* scroll = nullptr;

    const std::string& Text(int p) const;
    int Value(int p) const;
    // Case-insensitive comparison of parameter p with an ASCII keyword.
    bool Is(int p, std::string_view keyword) const;
    // Parameters from texts only; each value is the text read as a decimal number.
    static TransitionParams FromTexts(std::initializer_list<std::string> texts);
    // The kind name (p1).
    const std::string& Kind() const { return Text(1); }
};

// Everything a transition needs from the rest of the program; set once by the
// owner. Null members fall back as noted.
struct TransitionEnv {
    CTaskManager* tasks = nullptr;
    ListenerList* listeners = nullptr;  // null: the task takes no input (no skip)
    std::function<void(int)> setRunning;  // the application's transition-running flag
    IResourceSource* pictures = nullptr;   // rule, mask, pattern and flip-book pictures
    IResourceSource* pictures2 = nullptr;  // the character picture of Scroll2
    const CEffectTables* tables = nullptr;  // Circle's tables; null = EffectTables()
    std::function<std::uint32_t()> clock;   // milliseconds; null = Now()
    const CInstantChangeTable* instantTable = nullptr;

    // Scene hooks.
    std::function<void(const char*)> markSeen;       // a picture was shown
    std::function<void(const char*)> commitInstant;  // flip-book: the last picture becomes the scene
    std::function<void(int, int)> setView;           // Scroll end: the committed view offset
    std::function<void()> effectEnded;               // a screen effect ended: redraw the game screen

    std::uint32_t Now() const;
};

class CTransition : public CScreenTask {
public:
    static constexpr std::uint32_t kBand = 0x80000000u;

    CTransition(const char* kindName, const char* taskName);
    ~CTransition() override = default;

    void Bind(const TransitionEnv* env) { m_Env = env; }

    // 1: started, the waiter is released when it ends. 0: not started (see
    // the file comment). dest is required; before and after as the kind needs.
    int Start(const TransitionParams& params, CDirectDrawSurface* dest, CDirectDrawSurface* before,
              CDirectDrawSurface* after, int skippable, TaskLink* waiter);

    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Started and not yet ended.
    bool IsActive() const { return m_Active; }
    // The duration after the divisor (ms), as traced.
    std::uint32_t Duration() const { return m_Duration; }
    // The name traced for the current run.
    const std::string& KindName() const { return m_KindName; }
    int StepMs() const { return m_StepMs; }
    int StepSize() const { return m_StepSize; }

    // Ends a running transition at once as a skip would (owner shutting down,
    // or a restart).
    void Abort();

protected:
    // Kind-specific set-up from the parameters: duration and step timing,
    // pictures, work surfaces. 0 = nothing to animate (not started).
    virtual int Setup(const TransitionParams& params) = 0;
    // Draws the frame for elapsed time t (ms); true when the end was reached
    // (the frame drawn is then the end state).
    virtual bool Frame(std::uint32_t t) = 0;
    // The picture left on the destination when the run ends (also after a skip).
    virtual void DrawFinal() {}
    // Frees what the run loaded (rule pictures, flip-book pictures).
    virtual void FreeTemporary() {}
    // Something to do after the waiter was released (effects ask for a redraw).
    virtual void AfterEnd() {}

    // Duration from a parameter value: divided by the divisor, at least 1.
    void SetDuration(int value);
    void SetDurationMs(std::uint32_t ms) { m_Duration = ms == 0 ? 1 : ms; }
    // Step timing for S steps (S >= 1) over the current duration, or over
    // `over` ms when given (one phase of a several-phase kind).
    void SetSteps(int steps, std::uint32_t over = 0);
    // Whole steps elapsed (t / m) and the progress (t / m) * k limited to end.
    std::uint32_t StepCount(std::uint32_t t) const { return t / static_cast<std::uint32_t>(m_StepMs); }
    int Progress(std::uint32_t t, int end) const;
    // Restarts the clock of the run (the phases of Raster and NoiseC).
    void RestartClock();
    std::uint32_t Elapsed() const;
    // The before picture on the destination (full size, or the rectangle).
    void ShowBefore();
    // Creates (or keeps) a work surface of the destination's size and format;
    // it is freed when the run ends.
    bool EnsureWork(CDirectDrawSurface& work) const;
    // Whole-destination copy, tolerant of missing surfaces.
    static void CopyWhole(CDirectDrawSurface* to, const CDirectDrawSurface* from);
    // A grey picture (blue byte of each pixel) from the picture archive into a
    // map of exactly width x height (cropped or padded with 0), or of the
    // picture's own size when width or height is 0. False, with the map all 0
    // (or released, for the picture's own size) and a log line, when the
    // picture cannot be read.
    bool LoadGreyPicture(const std::string& name, int width, int height, AlphaMap& out,
                         IResourceSource* archive) const;

    const TransitionEnv* m_Env = nullptr;
    CDirectDrawSurface* m_Dest = nullptr;
    CDirectDrawSurface* m_Before = nullptr;
    CDirectDrawSurface* m_After = nullptr;
    int m_Divisor = 1;
    // The area the run draws: the params' rectangle clipped to the
    // destination, or the whole destination.
    int m_X = 0, m_Y = 0, m_W = 0, m_H = 0;
    std::string m_KindName;
    const char* m_TraceWhat = "TRANSITION";

private:
    int Pass0();
    void End(bool skipped);
    void ReleaseWork();

    std::string m_DefaultKind;
    mutable std::vector<CDirectDrawSurface*> m_WorkMade;  // work surfaces of the current run
    bool m_Active = false;
    std::uint32_t m_StartTime = 0;
    std::uint32_t m_Duration = 1;
    int m_StepMs = 1;
    int m_StepSize = 1;
};

// Case-insensitive ASCII comparison (kind names and keywords).
bool SameKeyword(std::string_view a, std::string_view b);
