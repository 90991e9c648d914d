// An in-memory script archive for the script system's tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "core/ResourceSource.h"

class TestScriptSource : public IResourceSource {
  public:
    std::map<std::string, std::string> members;
    std::map<std::string, std::uint32_t> fakeSizes;  // GetSize answers without data
    bool failReads = false;

    int GetSize(const char* name, std::uint32_t& out) override {
        auto f = fakeSizes.find(name);
        if (f != fakeSizes.end()) {
            out = f->second;
            return 1;
        }
        auto it = members.find(name);
        if (it == members.end()) {
            out = 0;
            return 0;
        }
        out = static_cast<std::uint32_t>(it->second.size());
        return 1;
    }
    int Read(const char* name, void* buffer) override {
        if (failReads) return 0;
        auto it = members.find(name);
        if (it == members.end()) return 0;
        std::memcpy(buffer, it->second.data(), it->second.size());
        return 1;
    }
};
