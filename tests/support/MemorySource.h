// Members held in memory for tests of everything that reads an
// IResourceSource (an archive of the game). Bytes is std::string or
// std::vector<std::uint8_t>, whichever reads better in the test. A test may
// make reads fail (failReads), or answer a size without data (fakeSizes).
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/ResourceSource.h"

template <class Bytes>
class BasicMemorySource : public IResourceSource {
public:
    void Add(const std::string& name, Bytes bytes) { members[name] = std::move(bytes); }

    int GetSize(const char* name, std::uint32_t& out) override {
        if (auto f = fakeSizes.find(name); f != fakeSizes.end()) {
            out = f->second;
            return 1;
        }
        auto it = members.find(name);
        out = it == members.end() ? 0 : static_cast<std::uint32_t>(it->second.size());
        return it != members.end();
    }
    int Read(const char* name, void* buffer) override {
        auto it = members.find(name);
        if (it == members.end() || failReads) return 0;
        if (!it->second.empty()) std::memcpy(buffer, it->second.data(), it->second.size());
        return 1;
    }

    std::map<std::string, Bytes> members;
    std::map<std::string, std::uint32_t> fakeSizes;
    bool failReads = false;
};

using MemorySource = BasicMemorySource<std::vector<std::uint8_t>>;
using TextMemorySource = BasicMemorySource<std::string>;
