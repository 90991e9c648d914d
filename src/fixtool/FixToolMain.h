// Command line of the fix tool.
//
//   fixtool [--headless] [--input FILE | --answer ok|cancel] [--answer-after MS]
//           [--trace FILE] [--source DIR] [--help]
//
// --headless      no display: message boxes are answered from the scripted
//                 input (default OK)
// --input FILE    scripted input; its "answer ok|cancel" lines answer the boxes
// --answer A      shorthand for an input holding the one line "0 answer A"
// --answer-after MS  wait MS milliseconds before the confirmation box
// --trace FILE    every box as "F0 MSGBOX <caption> | <text> -> OK|CANCEL"
// --source DIR    folder of the corrected files instead of the program's own
//
// The exit code is 0 after any run, whatever its outcome (the player is told
// by the boxes); 2 for a command line that cannot be used.
#pragma once
#include <cstdint>
#include <string>

namespace fixtool {

struct CommandLine {
    bool headless = false;
    bool help = false;
    std::string inputFile;
    std::string answer;  // "ok" / "cancel" / empty
    std::uint32_t answerAfterMs = 0;
    std::string traceFile;
    std::string sourceDir;
};

// False with a one-line reason when the arguments cannot be used.
bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);
const char* Usage();

int FixToolMain(int argc, char** argv);

}  // namespace fixtool
