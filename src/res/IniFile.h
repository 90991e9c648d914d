// A small key=value settings file ("setting.ini"), kept as an ordered map
// (byte-wise key order).
//
// Reading rules: spaces and tabs are dropped wherever they occur; a CR ends a
// line, an LF right after it is skipped, and an LF alone ends a line too;
// empty lines and lines beginning with "//" are dropped; the first "=" splits
// key and value, and a line without "=" or with nothing after it is ignored;
// the first occurrence of a key wins. Saving writes every pair in key order as
// key "=" value CR LF, atomically.
// Results: 1 on success and 0 on failure, as everywhere in res/.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class IResourceSource;

class CIniFile {
  public:
    // A settings file is a few lines; a larger one is set aside as damaged
    // ("<path>.bad") without being read.
    static constexpr std::uint64_t kMaxFileBytes = 1u << 20;

    // 1 when the file could be read (its pairs replace the current ones), 0
    // when it cannot be read (the current pairs are kept).
    [[nodiscard]] int Load(const std::string& path);
    [[nodiscard]] int Load(IResourceSource& source, const char* name);
    // Parses text with the rules above, replacing the current pairs.
    void Parse(std::string_view text);

    // The value, or an empty string when the key is absent.
    std::string Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);
    [[nodiscard]] int Save(const std::string& path) const;

    const std::map<std::string, std::string>& Pairs() const { return m_Pairs; }

  private:
    std::map<std::string, std::string> m_Pairs;
};
