// Screen effects: short full-screen animations of the pending scene (the
// Effect statement). Like a transition an effect is a reusable task the game
// waits for, with the same step timing, skip and end (see Transition.h); it
// does not commit the scene: it animates the picture of the pending scene
// and, when it ends, asks for the game screen to be redrawn (the effectEnded
// hook of the environment). Trace lines read EFFECT in place of TRANSITION.
//
// Kinds (parameters of the Effect statement, index 1 the kind):
//   Water   p2 ripple strength (limited to 0..255), p3 dur
//   Rotate  p2 "WatchR" (turns the other way) or other, p3 dur
//   Shake   p2 "X", "Y" or other (both), p3 cycles
//   Blur    p2 "on" (spin) or other, p3 start zoom, p4 end zoom, p5 trail weight, p6 dur
//   Blur2   p2 "x" (horizontal) or other (vertical), p3 blur weight, p4 dur
// A duration or cycle count of 0 counts as 1. Blur with equal zooms has
// nothing to animate and does not start.
#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "scene/Transition.h"

class CRipple;
class TransitionSet;

class CEffect : public CTransition {
public:
    CEffect(const char* kindName, const char* taskName) : CTransition(kindName, taskName) { m_TraceWhat = "EFFECT"; }

    // dest: the back buffer; source: the composed pending scene.
    int StartEffect(const TransitionParams& params, CDirectDrawSurface* dest, CDirectDrawSurface* source, int skippable,
                    TaskLink* waiter) {
        return Start(params, dest, source, nullptr, skippable, waiter);
    }

protected:
    void AfterEnd() override;
    CDirectDrawSurface* Source() const { return m_Before; }
    // The source present and of the destination's format.
    bool NeedSource(const char* who) const;
};

class EffectSet {
public:
    // The effects share the environment of the transitions and their ripple.
    explicit EffectSet(TransitionSet& transitions);
    ~EffectSet();
    EffectSet(const EffectSet&) = delete;
    EffectSet& operator=(const EffectSet&) = delete;

    // The task of a kind (case-insensitive), or null for an unknown kind.
    CEffect* Find(std::string_view kind) const;

    // The Effect statement: compose (the pending scene into source) and copy
    // source to dest, so the message window disappears; then, when animate
    // is set (not in skip mode, screen effects on), start the kind. 1: the
    // effect runs and the waiter waits. 0: nothing runs (animate off, unknown
    // kind, nothing to animate); the waiter's reset is raised at once.
    int Run(const TransitionParams& params, CDirectDrawSurface* dest, CDirectDrawSurface* source,
            const std::function<void()>& compose, bool animate, TaskLink* waiter);

    bool AnyActive() const;
    // Ends every running effect without signalling (shutdown).
    void AbortAll();

private:
    struct Named {
        const char* name;
        CEffect* task;
    };
    TransitionEnv& m_Env;
    std::vector<std::unique_ptr<CEffect>> m_Owned;
    std::vector<Named> m_Kinds;
};
