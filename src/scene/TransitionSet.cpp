/*
 * Creates the transition tasks, keeps them in a table of names and starts the one that an UpDate
 * statement asks for. Start looks the kind up with Find and hands over to the task, or copies the
 * after picture at once when there is none. All tasks share the environment m_Env, bound at
 * construction. The destructor, AnyActive and AbortAll walk the same table.
 */
#include "scene/TransitionSet.h"

#include "core/ErrorLog.h"
#include "platform/Trace.h"

TransitionSet::TransitionSet(int width, int height)
    : m_Ripple(std::make_unique<CRipple>(width, height)), m_Cross(std::make_unique<CTransitionCross>()) {
    m_Env.instantTable = &m_InstantTable;
    // m_Owned keeps the ownership while the table holds plain pointers, so one task can stand
    // under two names, as wipe does.
    auto own = [this](CTransition* t) {
        m_Owned.emplace_back(t);
        return t;
    };
    CTransition* wipe = own(new CTransitionWipe());
    CTransition* zoom = own(new CTransitionZoom(false));
    CTransition* zoomR = own(new CTransitionZoom(true));
    CTransition* scroll = own(new CTransitionScroll(false));
    CTransition* scroll2 = own(new CTransitionScroll(true));
    m_Kinds = {
        {"Cross", m_Cross.get()},
        {"Cross2", own(new CTransitionCross2())},
        {"Waip", wipe},
        {"Blind", wipe},
        {"Circle", own(new CTransitionCircle())},
        {"Zoom", zoom},
        {"ZoomR", zoomR},
        {"Raster", own(new CTransitionRaster())},
        {"Whirl", own(new CTransitionWhirl(width, height))},
        {"AlphaC", own(new CTransitionAlphaC())},
        {"Water", own(new CTransitionWater(*m_Ripple))},
        {"NoiseC", own(new CTransitionNoise())},
        {"Scroll", scroll},
        {"Scroll2", scroll2},
        {"ImageCross", own(new CTransitionImageCross())},
        {"ImageCross2", own(new CTransitionImageCross2())},
        {"Pattern", own(new CTransitionPattern())},
        {"InstantChange", own(new CInstantChange())},
    };
    // The tasks keep working with this set's own m_Env, so filling it through Env() after
    // construction still reaches them.
    for (const Named& k : m_Kinds) k.task->Bind(&m_Env);
}

TransitionSet::~TransitionSet() {
    for (const Named& k : m_Kinds) {
        k.task->m_RemoveRequested = 1;
        // The wipe task is met twice, under Waip and Blind; the Contains test keeps it from being
        // unlinked again. This runs before the members, and with them the tasks, are destroyed.
        if (m_Env.tasks && m_Env.tasks->Contains(k.task)) m_Env.tasks->Unlink(k.task);
    }
}

CTransition* TransitionSet::Find(std::string_view kind) const {
    for (const Named& k : m_Kinds)
        if (SameKeyword(kind, k.name)) return k.task;
    return nullptr;
}

int TransitionSet::Start(const TransitionParams& params, CDirectDrawSurface* dest, CDirectDrawSurface* before,
                         CDirectDrawSurface* after, int skippable, TaskLink* waiter) {
    if (CTransition* t = Find(params.Kind())) return t->Start(params, dest, before, after, skippable, waiter);
    // No transition: the new scene at once, nobody waits.
    if (!params.Kind().empty() && !SameKeyword(params.Kind(), "Normal"))
        ErrorLog().Printf("TransitionSet::Start unknown kind %s: shown at once", params.Kind().c_str());
    // The copy is skipped when both pointers name the same surface, which already holds the new
    // scene.
    if (dest && after && dest != after) dest->Blit(0, 0, dest->Width(), dest->Height(), *after, 0, 0, 0);
    // The flag hook is optional. Flag and waiter are released even when a missing surface
    // prevented the copy, so the caller is not left waiting.
    if (m_Env.setRunning) m_Env.setRunning(0);
    if (waiter) waiter->m_Reset = 1;
    return 0;
}

bool TransitionSet::AnyActive() const {
    for (const Named& k : m_Kinds)
        if (k.task->IsActive()) return true;
    return false;
}

void TransitionSet::AbortAll() {
    for (const Named& k : m_Kinds)
        if (k.task->IsActive()) k.task->Abort();
}

int TransitionSet::LoadInstantChangeTable(IResourceSource& script) { return m_InstantTable.Load(script); }
