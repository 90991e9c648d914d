/*
 * Turns the command line into a configured CFixTool run. ParseCommandLine only fills a CommandLine
 * and reports errors as text; FixToolMain prints them and sets up the platform layer. Scripted
 * input, trace and headless mode must be in place before Run, since its message boxes depend on
 * them, and the input and trace are taken down afterwards.
 */
#include "fixtool/FixToolMain.h"

#include <cstdio>
#include <cstdlib>

#include "fixtool/FixTool.h"
#include "platform/ScriptedInput.h"
#include "platform/Trace.h"
#include "platform/Window.h"

namespace fixtool {

const char* Usage() {
    return "usage: fixtool [--headless] [--input FILE | --answer ok|cancel] [--answer-after MS]\n"
           "               [--trace FILE] [--source DIR] [--help]\n"
           "Copies the corrected game files that lie beside the program (or in --source DIR)\n"
           "into the installed game.\n";
}

// Starts from defaults, so nothing from an earlier parse survives. After a failure out may be
// partly filled. A repeated option overwrites its earlier value.
bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
    out = CommandLine{};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop's own index, so the value is not parsed as an option next. Whatever
        // follows is taken as it stands: "--trace --headless" names a trace file "--headless".
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            dst = argv[++i];
            return true;
        };
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--input") {
            if (!value(out.inputFile)) return false;
        } else if (arg == "--trace") {
            if (!value(out.traceFile)) return false;
        } else if (arg == "--source") {
            if (!value(out.sourceDir)) return false;
        } else if (arg == "--answer") {
            if (!value(out.answer)) return false;
            if (out.answer != "ok" && out.answer != "cancel") {
                error = "--answer takes ok or cancel";
                return false;
            }
        } else if (arg == "--answer-after") {
            std::string ms;
            if (!value(ms)) return false;
            char* end = nullptr;
            unsigned long v = std::strtoul(ms.c_str(), &end, 10);
            // strtoul alone would read an empty string as 0 and accept a minus sign by wrapping,
            // so both are tested separately. "1500" passes, "15s" stops at the s, and an
            // overflowing number comes back as the largest value and fails the limit.
            if (ms.empty() || *end != '\0' || ms[0] == '-' || v > 3600000UL) {
                error = "--answer-after takes milliseconds (0 to 3600000)";
                return false;
            }
            out.answerAfterMs = static_cast<std::uint32_t>(v);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (!out.inputFile.empty() && !out.answer.empty()) {
        error = "use either --input or --answer";
        return false;
    }
    return true;
}

int FixToolMain(int argc, char** argv) {
    CommandLine cmd;
    std::string error;
    if (!ParseCommandLine(argc, argv, cmd, error)) {
        std::fprintf(stderr, "fixtool: %s\n%s", error.c_str(), Usage());
        return 2;
    }
    // Reached only when the whole line parsed, so --help beside an unknown option still ends with
    // code 2.
    if (cmd.help) {
        std::fputs(Usage(), stdout);
        return 0;
    }

    // The platform layer is given this object's address, so it must live until the pointer is
    // withdrawn after the run.
    platform::ScriptedInput input;
    bool scripted = false;
    if (!cmd.inputFile.empty()) {
        if (!input.Load(cmd.inputFile, error)) {
            std::fprintf(stderr, "fixtool: %s\n", error.c_str());
            return 2;
        }
        scripted = true;
    } else if (!cmd.answer.empty()) {
        if (!input.Parse("0 answer " + cmd.answer + "\n", error)) {
            std::fprintf(stderr, "fixtool: %s\n", error.c_str());
            return 2;
        }
        scripted = true;
    }
    // Comes after the input is loaded, so an unusable script ends the program before a trace file
    // is opened.
    if (!cmd.traceFile.empty() && !platform::OpenTrace(cmd.traceFile)) {
        std::fprintf(stderr, "fixtool: cannot write trace file %s\n", cmd.traceFile.c_str());
        return 2;
    }
    platform::SetHeadless(cmd.headless);
    if (scripted) platform::SetScriptedInput(&input);

    FixToolOptions options;
    options.sourceDir = cmd.sourceDir;
    options.confirmDelayMs = cmd.answerAfterMs;
    CFixTool tool(options);
    FixOutcome outcome = tool.Run();
    // The exit code does not tell outcomes apart; this line does, for example "FIXTOOL Cancelled".
    // It has to precede CloseTrace.
    platform::Trace("FIXTOOL %s", OutcomeName(outcome));

    platform::SetScriptedInput(nullptr);
    platform::CloseTrace();
    return 0;
}

}  // namespace fixtool
