// Archive index and member reading from an arbitrary file image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Window.h"
#include "res/ArcArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = (platform::SetHeadless(true), true);
    (void)once;
    for (const char* key : {kDefaultArcKey, ""}) {
        ArcArchive arc;
        arc.SetKey(key);
        if (!arc.OpenMemory(std::vector<std::uint8_t>(data, data + size), "fuzz.arc")) continue;
        std::vector<std::uint8_t> out;
        std::size_t budget = 1u << 20;  // keep one input cheap
        for (const auto& e : arc.Entries()) {
            if (e.entry.size > budget) continue;
            budget -= e.entry.size;
            arc.ReadEntry(e.entry, out);
            // The engine's path: look-up by name, then a buffer of exactly GetSize.
            std::uint32_t n = 0;
            if (arc.GetSize(e.name.c_str(), n) && n <= (1u << 20)) {
                std::vector<std::uint8_t> buf(n);
                (void)arc.Read(e.name.c_str(), buf.data());  // either answer is fine here
            }
        }
    }
    return 0;
}
