/*
 * Owns the reusable effect tasks and starts the one a statement asks for. Run first brings the
 * composed scene onto the destination and only then looks up the kind, so the new picture is there
 * even when nothing animates. The tasks share one environment, taken by reference from the
 * TransitionSet, which must therefore outlive this set.
 */
#include "scene/Effect.h"

#include "core/ErrorLog.h"
#include "scene/EffectKinds.h"
#include "scene/TransitionPixels.h"
#include "scene/TransitionSet.h"

void CEffect::AfterEnd() {
    if (m_Env && m_Env->effectEnded) m_Env->effectEnded();
}

bool CEffect::NeedSource(const char* who) const {
    if (Source() && transition_pixels::Compatible(*m_Dest, *Source())) return true;
    ErrorLog().Printf("%s: effect picture missing or of another format", who);
    return false;
}

EffectSet::EffectSet(TransitionSet& transitions) : m_Env(transitions.Env()) {
    auto own = [this](CEffect* e) {
        m_Owned.emplace_back(e);
        e->Bind(&m_Env);
        return e;
    };
    m_Kinds = {
        {"Water", own(new CEffectWater(transitions.Ripple()))},
        {"Rotate", own(new CEffectRotate())},
        {"Shake", own(new CEffectShake())},
        {"Blur", own(new CEffectBlur())},
        {"Blur2", own(new CEffectBlur2())},
    };
}

EffectSet::~EffectSet() {
    for (const Named& k : m_Kinds) {
        k.task->m_RemoveRequested = 1;
        // Unlinked here because m_Owned frees the effects right after this body; the task list
        // would otherwise keep dangling pointers.
        if (m_Env.tasks && m_Env.tasks->Contains(k.task)) m_Env.tasks->Unlink(k.task);
    }
}

CEffect* EffectSet::Find(std::string_view kind) const {
    for (const Named& k : m_Kinds)
        if (SameKeyword(kind, k.name)) return k.task;
    return nullptr;
}

int EffectSet::Run(const TransitionParams& params, CDirectDrawSurface* dest, CDirectDrawSurface* source,
                   const std::function<void()>& compose, bool animate, TaskLink* waiter) {
    if (compose) compose();
    if (dest && source && dest != source) dest->Blit(0, 0, dest->Width(), dest->Height(), *source, 0, 0, 0);
    if (animate) {
        if (CEffect* e = Find(params.Kind())) return e->StartEffect(params, dest, source, 1, waiter);
        ErrorLog().Printf("EffectSet::Run unknown effect %s", params.Kind().c_str());
    }
    // Reached with animate off or an unknown kind: the waiter is released at once, since no effect
    // was started that could do it later.
    if (waiter) waiter->m_Reset = 1;
    return 0;
}

void EffectSet::AbortAll() {
    for (const Named& k : m_Kinds)
        if (k.task->IsActive()) k.task->Abort();
}

bool EffectSet::AnyActive() const {
    for (const Named& k : m_Kinds)
        if (k.task->IsActive()) return true;
    return false;
}
