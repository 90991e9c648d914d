// One task per transition kind, created once and reused, with the shared
// tables (ripple, whirl, raster) built at construction.
//
// The UpDate command starts a kind by name (case-insensitive). "Normal", an
// empty kind and every unknown kind start nothing: the after picture is
// copied to the destination at once, the transition-running flag is cleared
// and the waiter is released, so the game goes on with the new scene.
//
// Kinds: Cross, Cross2, Waip, Blind (one task), Circle, Zoom, ZoomR, Raster,
// Whirl, AlphaC, Water, NoiseC, Scroll, Scroll2, ImageCross, ImageCross2,
// Pattern, InstantChange.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "scene/InstantChange.h"
#include "scene/Transition.h"
#include "scene/TransitionKinds.h"
#include "scene/TransitionMask.h"
#include "scene/TransitionWater.h"

class IResourceSource;

class TransitionSet {
public:
    // Tables for a screen of width x height (800 x 600 in the game).
    explicit TransitionSet(int width = 800, int height = 600);
    // Takes running tasks out of the task list. The listener list must not
    // dispatch to the tasks after this (the application deletes the set last).
    ~TransitionSet();
    TransitionSet(const TransitionSet&) = delete;
    TransitionSet& operator=(const TransitionSet&) = delete;

    // The environment every task reads; fill it before the first Start.
    TransitionEnv& Env() { return m_Env; }

    // The task of a kind, or null for "Normal", empty and unknown kinds.
    CTransition* Find(std::string_view kind) const;
    // Starts the kind named by params.Kind(). 1 started; 0 nothing runs (see
    // the file comment and CTransition::Start).
    int Start(const TransitionParams& params, CDirectDrawSurface* dest, CDirectDrawSurface* before,
              CDirectDrawSurface* after, int skippable, TaskLink* waiter);
    // Whether any of the tasks is running.
    bool AnyActive() const;
    // Ends a running transition at once (shutdown).
    void AbortAll();

    // The start-up load of "InstantChange.csv": 1, or 0 when it cannot be read.
    int LoadInstantChangeTable(IResourceSource& script);
    CInstantChangeTable& InstantTable() { return m_InstantTable; }

    const CRipple& Ripple() const { return *m_Ripple; }
    CTransitionCross& Cross() { return *m_Cross; }

private:
    struct Named {
        const char* name;
        CTransition* task;
    };
    TransitionEnv m_Env;
    CInstantChangeTable m_InstantTable;
    std::unique_ptr<CRipple> m_Ripple;
    std::unique_ptr<CTransitionCross> m_Cross;
    std::vector<std::unique_ptr<CTransition>> m_Owned;
    std::vector<Named> m_Kinds;
};
