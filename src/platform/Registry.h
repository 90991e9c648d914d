// Per-user settings store that stands in for the system registry.
//
// One file per key path ("Software\QEN\VELUNAR") under
// $XDG_CONFIG_HOME/nvx-registry/ (default ~/.config), holding NAME=value lines.
// 32-bit values are written "NAME=dword:0000000a". The environment variable
// VELUNAR_REGISTRY names the file to use for the game's own key instead.
// Saving is atomic.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace platform {

extern const char* const kGameRegistryKey;  // "Software\QEN\VELUNAR"

class RegistryKey {
public:
    // Reads the key's file. False when the key does not exist (no file).
    bool Open(const std::string& keyPath);
    // Starts an empty key bound to keyPath (for writing).
    void Create(const std::string& keyPath);

    bool GetString(const std::string& name, std::string& out) const;
    bool GetDword(const std::string& name, std::uint32_t& out) const;
    void SetString(const std::string& name, const std::string& value);
    void SetDword(const std::string& name, std::uint32_t value);
    // Writes the key's file atomically, creating its folder.
    bool Save() const;

    const std::string& FilePath() const { return m_File; }
    static std::string FileFor(const std::string& keyPath);
    // A key's file is a few hundred bytes; a larger one than this is not ours.
    static constexpr std::uint64_t kMaxFileBytes = 1u << 20;

  private:
    std::string m_File;
    std::map<std::string, std::string> m_Values;
};

}  // namespace platform
