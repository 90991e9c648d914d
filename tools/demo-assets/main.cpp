// demo-assets OUTDIR: writes every picture, sound and the opening movie of
// the demo game. The output is the same byte for byte on every run.
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Families.h"
#include "Text.h"

// Returns 2 for a wrong argument count or --help, 1 when `out` has counted failures and 0
// otherwise. A missing font only prints a warning and the steps still run.
int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: demo-assets OUTDIR\n");
        return 2;
    }
    if (!demo::TextInit())
        std::fprintf(stderr, "demo-assets: no Japanese font found; labels are left out\n");
    demo::Output out(argv[1]);
    // Steps run in table order and share one Output, so its totals cover the whole run.
    struct Step {
        const char* name;
        void (*run)(demo::Output&);
    } steps[] = {
        {"backgrounds", demo::WriteBackgrounds}, {"characters", demo::WriteCharacters},
        {"effects", demo::WriteEffects},         {"game ui", demo::WriteGameUi},
        {"screens", demo::WriteScreens},         {"music", demo::WriteMusic},
        {"sounds", demo::WriteSounds},           {"movie", demo::WriteMovie},
        {"icon", demo::WriteIcon},
    };
    // Only the variable's presence counts; even "0" turns the timings on.
    bool verbose = std::getenv("DEMO_ASSETS_VERBOSE") != nullptr;
    for (const Step& s : steps) {
        std::clock_t t0 = std::clock();
        s.run(out);
        double ms = 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
        if (verbose) std::fprintf(stderr, "demo-assets: %-12s %7.0f ms cpu\n", s.name, ms);
    }
    // Stays after the loop so the font is open for every step.
    demo::TextDone();
    // Divides by 1024 * 1024, so 3145728 bytes print as 3.0 MB.
    std::printf("demo-assets: %zu files, %.1f MB in %s\n", out.Count(), out.Bytes() / 1048576.0,
                out.Root().c_str());
    return out.Failures() == 0 ? 0 : 1;
}
