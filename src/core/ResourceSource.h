// Something that hands out named members by size and contents: an archive of
// the game, or an in-memory set in tests. Names are Shift-JIS byte strings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IResourceSource {
public:
    virtual ~IResourceSource() = default;
    // 1 and the member's (decompressed) size, or 0 and out = 0 when absent.
    [[nodiscard]] virtual int GetSize(const char* name, std::uint32_t& out) = 0;
    // 1 when the whole member was copied into buffer (GetSize bytes), else 0.
    [[nodiscard]] virtual int Read(const char* name, void* buffer) = 0;

    // GetSize + Read into a vector. False (vector emptied) when absent or unreadable.
    [[nodiscard]] bool ReadAll(const char* name, std::vector<std::uint8_t>& out) {
        out.clear();
        std::uint32_t size = 0;
        if (!GetSize(name, size)) return false;
        out.resize(size);
        if (size == 0) return true;
        if (!Read(name, out.data())) {
            out.clear();
            return false;
        }
        return true;
    }
};
