// Archive members held in memory, in archive order, for tests of the readers
// that take an IResourceSource.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/MemorySource.h"

class MemoryArchive : public TextMemorySource {
public:
    void Add(const std::string& name, const std::string& bytes) {
        if (!members.count(name)) order.push_back(name);
        members[name] = bytes;
    }
    // Listed in the archive's order but cannot be read.
    void AddUnreadable(const std::string& name) { order.push_back(name); }
    const std::vector<std::string>& Names() const { return order; }

    std::vector<std::string> order;
};
