// The engine's command line.
//
//   /USEDIB, -USEDIB          present through a plain DIB instead of the device
//   --game DIR                play the game installed in DIR (no registry needed)
//   --install DIR             write the registry entries an installer would, then exit
//   --headless                no window; sound mixed (and recordable), not heard
//   --virtual-clock           one frame period per frame, sleeps return at once
//   --seed N                  random seed instead of the tick count
//   --input FILE              scripted input (see platform/ScriptedInput.h)
//   --trace FILE              run trace, UTF-8 lines "F<frame> WHAT ..."
//   --snapshot FRAME:FILE.png save the picture shown at that frame (repeatable)
//   --quit-after N            end after frame N through the normal shutdown
//   --start SCRIPT            start a new game with SCRIPT instead of the title
//   --scale N                 window zoom
//   --fullscreen              start in full screen
//   --arc-key KEY             archive scramble key (default: registry ARC_KEY, else built-in)
//   --audio-out FILE.wav      record the sound mix
//   --check [--json]          check the game's scripts and data, print the findings, exit
//   --log                     enable the error log ("errorlog.txt", echoed to stderr)
//   --text-hook stdout|FILE   every completed page and choice as UTF-8 text
//   --data-dir DIR            where saves, system data and settings go
//   --smooth                  bilinear filtering when full screen scales by a fraction
//   --help, --version
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CommandLine {
    std::string raw;  // every argument joined by spaces (the switch scan looks here)
    bool useDib = false;
    std::string gameDir;
    std::string installDir;
    bool headless = false;
    bool virtualClock = false;
    bool hasSeed = false;
    std::uint32_t seed = 0;
    std::string inputFile;
    std::string traceFile;
    std::vector<std::pair<std::uint32_t, std::string>> snapshots;
    bool hasQuitAfter = false;
    std::uint32_t quitAfter = 0;
    std::string startScript;
    int scale = 1;
    bool hasScale = false;  // --scale given (else the remembered one)
    bool fullScreen = false;
    std::string arcKey;
    std::string audioOut;
    std::string dataDir;
    bool smooth = false;
    bool log = false;
    std::string textHook;  // empty: off
    bool check = false;
    bool json = false;
    bool help = false;
    bool version = false;

    // False with a message for an unknown option or a bad value.
    bool Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
