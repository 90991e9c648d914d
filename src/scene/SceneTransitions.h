// How UpDate hands a scene change to a transition task. The scene composes
// the new picture, commits it and then asks the transitions for the task of
// the requested kind; the task draws the back buffer until it ends and then
// signals the waiting game main task through its link.
#pragma once
#include <string>

class CDirectDrawSurface;
class ParsedCommand;
class VariableStore;
struct LayerSet;
struct TaskLink;

struct TransitionRequest {
    std::string kind;                // p1, Shift-JIS as written in the script
    const ParsedCommand* command;    // all parameters (p2 on are the kind's)
    const VariableStore* variables;  // for the parameters' values
    int divisor = 1;                 // 2 with the fast screen-effect setting
    CDirectDrawSurface* before;      // the scene before UpDate
    CDirectDrawSurface* after;       // the new scene
    CDirectDrawSurface* scroll;      // wide picture of the Scroll kinds
    LayerSet* pending;               // the set just committed (Scroll composes it wide)
    LayerSet* committed;             // its view offset ends where Scroll stops
    TaskLink* waiter;                // the game main task's link, may be null
};

class ISceneTransitions {
  public:
    virtual ~ISceneTransitions() = default;
    // Starts the task of the request's kind. True when a task now runs (the
    // game main task waits for it and the task clears the application's
    // transition-running flag when it ends); false when none started (an
    // unknown kind, a definition error, nothing to animate).
    virtual bool Start(const TransitionRequest& request) = 0;
    // The Effect statement: request.after holds the pending scene, composed
    // by the scene. It is copied to the back buffer (the message window
    // disappears); when animate is set the effect of the request's kind
    // starts. True when an effect task now runs (the game main task waits
    // for it); false when it does not, and then the waiter is released.
    virtual bool StartEffect(const TransitionRequest& request, bool animate) {
        (void)request;
        (void)animate;
        return false;
    }
};
