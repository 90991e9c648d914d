// Hands the scene's UpDate requests to the transition tasks: the request's
// parameters become the task's parameters, and the task draws on the back
// buffer from the scene's before and after pictures.
#pragma once
#include "scene/SceneTransitions.h"

class TransitionSet;
class CDirectDrawSurface;

class CSceneTransitionBridge : public ISceneTransitions {
public:
    CSceneTransitionBridge(TransitionSet& set, CDirectDrawSurface& dest) : m_Set(set), m_Dest(dest) {}
    bool Start(const TransitionRequest& request) override;

private:
    TransitionSet& m_Set;
    CDirectDrawSurface& m_Dest;
};
