/*
 * Keeps named settings in a text file per key path, with a sorted map in memory between reading
 * and writing. Open or Create binds the object to a file and empties the map; the getters and
 * setters then work on the map alone, and Save writes the whole map back. Numbers and strings
 * share that map, told apart by a "dword:" prefix on the stored text.
 */
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Files.h"

namespace platform {

const char* const kGameRegistryKey = "Software\\QEN\\VELUNAR";

std::string RegistryKey::FileFor(const std::string& keyPath) {
    if (keyPath == kGameRegistryKey) {
        if (const char* env = std::getenv("VELUNAR_REGISTRY"); env && *env) return env;
    }
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = JoinPath(home, ".config");
    } else {
        base = "/tmp";
    }
    std::string rel;
    for (char c : keyPath) {
        // Only a dot that starts a path part is replaced, so "..\x" becomes "_./x" while "a.b"
        // stays as it is.
        if (c == '\\') {
            rel += '/';
        } else if (c == '.' && (rel.empty() || rel.back() == '/')) {
            rel += '_';  // keep "..", "." out of the path
        } else {
            rel += c;
        }
    }
    return JoinPath(JoinPath(base, "nvx-registry"), rel + ".reg");
}

void RegistryKey::Create(const std::string& keyPath) {
    m_File = FileFor(keyPath);
    m_Values.clear();
}

bool RegistryKey::Open(const std::string& keyPath) {
    // Binding comes first: after a false return the key is empty, yet a later Save still knows its
    // file.
    Create(keyPath);
    std::string text;
    const ReadStatus status = ReadFileUpTo(m_File, kMaxFileBytes, text);
    if (status == ReadStatus::TooLarge) {
        // Not something we wrote: set it aside (as damaged) and read as if absent.
        const std::string bad = m_File + ".bad";
        // Moving the file away keeps a later Save from writing over it.
        const bool kept = RenameFile(m_File, bad);
        std::fprintf(stderr, "velunar: %s is too large to be a settings file%s\n", m_File.c_str(),
                     kept ? "; kept as .bad" : "");
        return false;
    }
    if (status != ReadStatus::Ok) {
        if (status != ReadStatus::Missing)
            std::fprintf(stderr, "velunar: %s %s\n", m_File.c_str(), ReadStatusText(status));
        return false;
    }
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        // The first '=' splits the line, so a value may hold more of them. emplace keeps the first
        // of two lines with the same name.
        m_Values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return true;
}

bool RegistryKey::GetString(const std::string& name, std::string& out) const {
    auto it = m_Values.find(name);
    if (it == m_Values.end() || it->second.rfind("dword:", 0) == 0) return false;
    out = it->second;
    return true;
}

bool RegistryKey::GetDword(const std::string& name, std::uint32_t& out) const {
    auto it = m_Values.find(name);
    if (it == m_Values.end() || it->second.rfind("dword:", 0) != 0) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(it->second.c_str() + 6, &end, 16);
    // "dword:0000000a" gives 10; a prefix with no hex digit after it counts as no value, and out
    // stays untouched.
    if (end == it->second.c_str() + 6) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

void RegistryKey::SetString(const std::string& name, const std::string& value) {
    m_Values[name] = value;
}

void RegistryKey::SetDword(const std::string& name, std::uint32_t value) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "dword:%08x", value);
    m_Values[name] = buf;
}

bool RegistryKey::Save() const {
    std::string text;
    // The file is rebuilt from the map, in name order, so comment lines that Open skipped are not
    // written back.
    for (const auto& [k, v] : m_Values) text += k + "=" + v + "\n";
    size_t slash = m_File.rfind('/');
    // A bare file name, or one directly under the root, has no folder to create.
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(m_File.substr(0, slash)))
        return false;
    return WriteFileAtomic(m_File, text);
}

}  // namespace platform
