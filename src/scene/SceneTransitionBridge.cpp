/*
 * Turns a scene request into task parameters, copying each text and its evaluated value, and
 * starts the matching transition or effect on the back buffer. The tasks' result 1 becomes true.
 */
#include "scene/SceneTransitionBridge.h"

#include "script/ParsedCommand.h"
#include "script/VariableStore.h"
#include "scene/Effect.h"
#include "scene/TransitionSet.h"

namespace {

TransitionParams ParamsOf(const TransitionRequest& request) {
    TransitionParams params;
    if (request.command) {
        // Parameters 1.. of UpDate: p1 is the kind.
        int last = 1;
        // Finds the last parameter that is not empty among 1 to 39, so trailing blanks are dropped
        // but gaps keep their place: "Scroll", "", "5" gives three entries and the third is still
        // number 3.
        for (int i = 1; i < 40; ++i)
            if (!request.command->Param(i).empty()) last = i;
        for (int i = 1; i <= last; ++i) {
            std::string text(request.command->Param(i));
            params.text.push_back(text);
            params.value.push_back(request.variables ? request.variables->Evaluate(text) : 0);
        }
    } else {
        params.text.push_back(request.kind);
        params.value.push_back(0);
    }
    params.divisor = request.divisor;
    params.scroll = request.scroll;
    return params;
}

}  // namespace

bool CSceneTransitionBridge::Start(const TransitionRequest& request) {
    // Scene transitions can always be skipped by the player.
    return m_Set.Start(ParamsOf(request), &m_Dest, request.before, request.after, 1, request.waiter) == 1;
}

bool CSceneTransitionBridge::StartEffect(const TransitionRequest& request, bool animate) {
    if (!m_Effects) return false;
    return m_Effects->Run(ParamsOf(request), &m_Dest, request.after, nullptr, animate, request.waiter) == 1;
}
