/*
 * Turns the program's arguments into the fields of CommandLine and supplies the help text. Parse
 * first joins the arguments into one string and searches it for the presentation switch, then
 * walks them one by one, storing values and setting flags. Options that take a value consume the
 * following argument, and numbers go through a strict digits-only reader. The first error ends the
 * walk with a message for the caller. Nothing is carried out here: options such as help or check
 * only set a flag.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>

namespace {

// Accepts plain decimal digits up to 4294967295 and leaves out unchanged on failure. The digit
// test comes first because strtoull itself would let leading spaces and signs through, as in "-1".
bool ParseUnsigned(const std::string& text, std::uint32_t& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    // A number too long even for 64 bits is returned by strtoull as its largest value, so this one
    // comparison refuses it too.
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

// Returns a string literal, so the caller must not free it. The text is separate from the branches
// in Parse, and a new option has to be added in both places.
const char* CommandLine::Usage() {
    return "usage: velunar [options]\n"
           "  --game DIR              play the game installed in DIR\n"
           "  --install DIR           record DIR as the installed game, then exit\n"
           "  --headless              no window; sound is mixed but not heard\n"
           "  --virtual-clock         advance time by exactly one frame per frame\n"
           "  --seed N                random seed\n"
           "  --input FILE            scripted input: lines 'FRAME ACTION ARGS'\n"
           "  --trace FILE            write the run trace\n"
           "  --snapshot FRAME:PNG    save the picture of that frame (repeatable)\n"
           "  --quit-after N          end after frame N\n"
           "  --start SCRIPT          start a new game with SCRIPT\n"
           "  --scale N               window zoom (1-8), remembered for the next start\n"
           "  --fullscreen            start in full screen\n"
           "  --arc-key KEY           archive key\n"
           "  --audio-out FILE.wav    record the sound\n"
           "  --check                 check the game's scripts and data, then exit\n"
           "  --json                  with --check: the findings as JSON\n"
           "  --log                   write errorlog.txt and echo it to stderr\n"
           "  --text-hook stdout|FILE write every page and choice as UTF-8 text\n"
           "  -USEDIB, /USEDIB        plain DIB presentation\n"
           "  --data-dir DIR          keep saves, system data and settings in DIR\n"
           "  --smooth                smooth (bilinear) full-screen scaling\n"
           "  --help                  this list\n"
           "  --version               the version and the libraries' versions\n";
}

// Returns false at the first bad option with the reason in error. Fields set by earlier options
// keep their new values then, so the caller should not use the object after a failure.
bool CommandLine::Parse(int argc, char** argv, std::string& error) {
    raw.clear();
    // Starts at 1 to leave out the program name. Arguments are joined by single spaces, so the
    // original quoting cannot be recovered from raw.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) raw += ' ';
        raw += argv[i];
    }
    // The presentation switch is a plain, case-sensitive substring search over
    // the whole command line, so it also counts inside a longer word.
    useDib = raw.find("/USEDIB") != std::string::npos || raw.find("-USEDIB") != std::string::npos;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value, whatever it looks like, and advances the loop's
        // own index so that the value is not then read as an option. It fails only when no
        // argument is left.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--game") {
            if (!value(gameDir)) return false;
        } else if (a == "--install") {
            if (!value(installDir)) return false;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--virtual-clock") {
            virtualClock = true;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!ParseUnsigned(v, seed)) {
                error = "--seed needs a number: " + v;
                return false;
            }
            // Zero is a valid seed, so a separate flag records that one was given.
            hasSeed = true;
        } else if (a == "--input") {
            if (!value(inputFile)) return false;
        } else if (a == "--trace") {
            if (!value(traceFile)) return false;
        } else if (a == "--snapshot") {
            if (!value(v)) return false;
            // Only the first colon separates, so a file name may contain more: "120:out.png" gives
            // frame 120 and out.png. "120:" is refused for its empty name and ":out.png" for its
            // empty number.
            size_t colon = v.find(':');
            std::uint32_t frame = 0;
            if (colon == std::string::npos || !ParseUnsigned(v.substr(0, colon), frame) ||
                colon + 1 >= v.size()) {
                error = "--snapshot needs FRAME:FILE.png: " + v;
                return false;
            }
            // Each use adds an entry, whereas repeating an option with a single value replaces the
            // earlier one.
            snapshots.emplace_back(frame, v.substr(colon + 1));
        } else if (a == "--quit-after") {
            if (!value(v)) return false;
            if (!ParseUnsigned(v, quitAfter)) {
                error = "--quit-after needs a frame number: " + v;
                return false;
            }
            hasQuitAfter = true;
        } else if (a == "--start") {
            if (!value(startScript)) return false;
        } else if (a == "--scale") {
            if (!value(v)) return false;
            // Read into a temporary so that scale changes only once the range is known to be
            // right; 0 and 9 are both refused.
            std::uint32_t s = 0;
            if (!ParseUnsigned(v, s) || s < 1 || s > 8) {
                error = "--scale needs 1 to 8: " + v;
                return false;
            }
            scale = static_cast<int>(s);
            hasScale = true;
        } else if (a == "--fullscreen") {
            fullScreen = true;
        } else if (a == "--arc-key") {
            if (!value(arcKey)) return false;
        } else if (a == "--audio-out") {
            if (!value(audioOut)) return false;
        } else if (a == "--data-dir") {
            if (!value(dataDir)) return false;
        } else if (a == "--smooth") {
            smooth = true;
        } else if (a == "--check") {
            check = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--log") {
            log = true;
        } else if (a == "--text-hook") {
            if (!value(textHook)) return false;
            // An empty argument counts as a value for the helper above, so it has to be turned
            // away here.
            if (textHook.empty()) {
                error = "--text-hook needs stdout or a file name";
                return false;
            }
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so an unknown option later on the line still makes the
            // call fail.
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a.rfind("--", 0) != 0) {
            // Words of the original command line ("/USEDIB", "-USESYSTEM" ...):
            // the presentation switch was scanned above, the rest has no effect.
        } else {
            // Only words that begin with two dashes get this far: "--foo" is an error, while
            // "-foo" and "foo" were passed over by the branch above.
            error = "unknown option: " + a;
            return false;
        }
    }
    return true;
}
