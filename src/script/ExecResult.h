// The result of executing one statement: tells the game main task what to do
// next (go on, call the scene executor, stop for this frame, wait for a click,
// start a choice, end the game).
#pragma once

enum ExecResult : int {
    kExecNone = 0,           // unknown command; If/Ifs not taken
    kExecContinue = 1,       // text and most commands
    kExecClickWait = 2,      // KW
    kExecTimedWait = 3,      // TW
    kExecWindowFade = 6,     // WinImage, WinType
    kExecSound = 9,          // SndPlay, SndStop
    kExecRenderSet = 10,     // RenderSet
    kExecLayers = 11,        // layer commands: rebuild the pending scene
    kExecStopFrame = 12,     // a transition or task was started
    kExecRenderUpdate = 13,  // RenderUpdate
    kExecWindowChange = 14,  // WinFrame, WinPos, WinSetPry, SystemIcon, TitleReturn
    kExecJump = 16,          // Jump, JumpR, Return, If/Ifs taken
    kExecChoice = 17,        // SltRun
    kExecMaskChoice = 18,    // SltMaskRun
    kExecPlaceChoice = 19,   // SltPlaceRun
    kExecSpeakerRaw = 20,    // speaker name before the executor turns it into 23
    kExecEnd = 21,           // "#": the game ends
    kExecError = 22,         // malformed command, failed load, JumpR overflow, unknown channel
    kExecSpeaker = 23,       // speaker name set
};

// True when the game main task hands the parsed command to the scene executor
// after this result (step 2): 1, 23 and the results that stop the run.
constexpr bool CallsSceneExecutor(int result) {
    switch (result) {
        case kExecContinue:
        case kExecSpeaker:
        case kExecClickWait:
        case kExecTimedWait:
        case kExecWindowFade:
        case kExecSound:
        case kExecLayers:
        case kExecStopFrame:
        case kExecRenderUpdate:
        case kExecWindowChange:
        case kExecChoice:
        case kExecMaskChoice:
        case kExecPlaceChoice:
        case kExecEnd:
            return true;
        default:
            return false;
    }
}

// True when the result ends the run of statements for this frame: every
// result that calls the scene executor except text (1) and a speaker name (23).
constexpr bool StopsRun(int result) {
    return CallsSceneExecutor(result) && result != kExecContinue && result != kExecSpeaker;
}

// In fast skip nothing is drawn: results that would draw or wait count as 1.
constexpr int FastSkipResult(int result) {
    switch (result) {
        case kExecClickWait:
        case kExecTimedWait:
        case kExecWindowFade:
        case kExecSound:
        case kExecLayers:
        case kExecStopFrame:
        case kExecRenderUpdate:
        case kExecWindowChange:
        case kExecSpeaker:
            return kExecContinue;
        default:
            return result;
    }
}
