// Hands the scene's UpDate and Effect requests to the transition tasks: the request's
// parameters become the task's parameters, and the task draws on the back
// buffer from the scene's before and after pictures.
#pragma once
#include "scene/SceneTransitions.h"

class TransitionSet;
class EffectSet;
class CDirectDrawSurface;

class CSceneTransitionBridge : public ISceneTransitions {
public:
    CSceneTransitionBridge(TransitionSet& set, CDirectDrawSurface& dest, EffectSet* effects = nullptr)
        : m_Set(set), m_Dest(dest), m_Effects(effects) {}
    bool Start(const TransitionRequest& request) override;
    bool StartEffect(const TransitionRequest& request, bool animate) override;

private:
    TransitionSet& m_Set;
    CDirectDrawSurface& m_Dest;
    EffectSet* m_Effects;
};
