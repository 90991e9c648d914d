// Archive members held in memory, in archive order, for tests of the readers
// that take an IResourceSource.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/ResourceSource.h"

class MemoryArchive : public IResourceSource {
public:
    void Add(const std::string& name, const std::string& bytes) {
        if (!members.count(name)) order.push_back(name);
        members[name] = bytes;
    }
    // Listed in the archive's order but cannot be read.
    void AddUnreadable(const std::string& name) { order.push_back(name); }
    const std::vector<std::string>& Names() const { return order; }

    int GetSize(const char* name, std::uint32_t& out) override {
        auto it = members.find(name);
        out = it == members.end() ? 0 : static_cast<std::uint32_t>(it->second.size());
        return it != members.end();
    }
    int Read(const char* name, void* buffer) override {
        auto it = members.find(name);
        if (it == members.end()) return 0;
        std::memcpy(buffer, it->second.data(), it->second.size());
        return 1;
    }

    std::map<std::string, std::string> members;
    std::vector<std::string> order;
};
