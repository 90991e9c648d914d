/*
 * Keeps key=value pairs in a map, filled from a file on disk or an archive member, and writes them
 * back as CR LF lines. Both Load forms end in Parse, which replaces all pairs; when reading fails
 * Parse is not called and the earlier pairs remain. Save writes the pairs alone, so "//" lines of
 * a loaded file do not come back.
 */
#include "res/IniFile.h"

#include <vector>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Files.h"

int CIniFile::Load(const std::string& path) {
    std::string text;
    const platform::ReadStatus status = platform::ReadFileUpTo(path, kMaxFileBytes, text);
    if (status == platform::ReadStatus::TooLarge) {
        const bool kept = platform::RenameFile(path, path + ".bad");
        // The size is asked for under the name the file has after the rename attempt.
        ErrorLog().Printf("CIniFile::Load %s is too large (%lld bytes)%s", path.c_str(),
                          static_cast<long long>(platform::FileSize(kept ? path + ".bad" : path)),
                          kept ? ", kept as .bad" : ", could not be set aside");
        return 0;
    }
    if (status != platform::ReadStatus::Ok) {
        // A missing file returns 0 without a log line; other read failures are logged.
        if (status != platform::ReadStatus::Missing)
            ErrorLog().Printf("CIniFile::Load %s %s", path.c_str(),
                              platform::ReadStatusText(status));
        return 0;
    }
    Parse(text);
    return 1;
}

int CIniFile::Load(IResourceSource& source, const char* name) {
    std::vector<std::uint8_t> data;
    if (!source.ReadAll(name, data)) return 0;
    Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return 1;
}

void CIniFile::Parse(std::string_view text) {
    m_Pairs.clear();
    auto takeLine = [this](const std::string& line) {
        if (line.empty()) return;
        if (line.size() >= 2 && line[0] == '/' && line[1] == '/') return;
        std::size_t eq = line.find('=');
        // The value must have at least one character, so "key=" is skipped. Only the first "="
        // splits: "a=b=c" stores "b=c" under "a".
        if (eq == std::string::npos || eq + 1 >= line.size()) return;
        // emplace keeps an existing key: the first occurrence wins.
        m_Pairs.emplace(line.substr(0, eq), line.substr(eq + 1));
    };
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Blanks go before the line is looked at, inside values too: "title = My Game" is stored
        // as "MyGame".
        if (c == ' ' || c == '\t') continue;
        // CR LF is the form these files are written in; a CR or an LF alone
        // also ends a line, so a table saved by a Unix editor reads the same.
        if (c == '\r' || c == '\n') {
            takeLine(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        line += c;
    }
    // The last line may lack a line end; after a final line end this passes an empty line, which
    // is ignored.
    takeLine(line);
}

std::string CIniFile::Get(const std::string& key) const {
    auto it = m_Pairs.find(key);
    return it == m_Pairs.end() ? std::string() : it->second;
}

// Unlike Parse, this overwrites an existing key. A value with blanks, or an empty one, does not
// survive Save and a new Parse unchanged.
void CIniFile::Set(const std::string& key, const std::string& value) { m_Pairs[key] = value; }

int CIniFile::Save(const std::string& path) const {
    std::string out;
    for (const auto& [key, value] : m_Pairs) {
        out += key;
        out += '=';
        out += value;
        out += "\r\n";
    }
    if (!platform::WriteFileAtomic(path, out)) {
        ErrorLog().Printf("CIniFile::Save %s cannot be written", path.c_str());
        return 0;
    }
    return 1;
}
