// The files the program keeps for the player, read from disk as at start-up:
// system.dat, kidoku.dat (against a small script archive), the registry
// file and the settings file. The first byte picks the file; the rest is
// its content. Damaged files are set aside and rebuilt, so each run starts
// from an empty folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/ResourceSource.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "res/IniFile.h"
#include "save/SystemData.h"
#include "script/ReadTextRecord.h"

namespace {

// A small fixed archive, so the read record can be loaded against known members while only the
// record's bytes vary.
class Scripts : public IResourceSource {
  public:
    Scripts() {
        m_Members["ch01.txt"] = "text<KW>\n<KW>\n#\n";
        m_Members["ch02.txt"] = "<KW><KW><KW>";
        m_Members["num.csv"] = "name,init,min,max\nG_A,0,0,1\n";
        m_Members["name.csv"] = "r,g,b,name\n255,0,0,A\n";
    }
    int GetSize(const char* name, std::uint32_t& out) override {
        auto it = m_Members.find(name);
        out = it == m_Members.end() ? 0 : static_cast<std::uint32_t>(it->second.size());
        return it != m_Members.end();
    }
    int Read(const char* name, void* buffer) override {
        auto it = m_Members.find(name);
        if (it == m_Members.end()) return 0;
        // Copies exactly the size GetSize reports, with no terminating zero.
        std::memcpy(buffer, it->second.data(), it->second.size());
        return 1;
    }
    // The map keeps its keys sorted, so the order is the same in each run: ch01.txt, ch02.txt,
    // name.csv, num.csv.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& kv : m_Members) names.push_back(kv.first);
        return names;
    }

  private:
    std::map<std::string, std::string> m_Members;
};

// Sets up the folder and headless mode on the first call only. The process number in the path
// keeps fuzzers running side by side from overwriting each other's files. The returned path ends
// in a slash, so callers append names directly.
std::string Folder() {
    static const std::string dir = [] {
        std::string d = "/tmp/velunar_fuzz_records." + std::to_string(::getpid()) + "/";
        if (!platform::MakeDirectories(d + "sys")) std::abort();
        platform::SetHeadless(true);
        return d;
    }();
    return dir;
}

void Put(const std::string& path, const std::uint8_t* data, std::size_t size) {
    (void)platform::RemoveFile(path + ".bad");  // absent unless the last input was set aside
    // A failed write would leave the previous input's file to be read in its place, so the run
    // stops here.
    if (!platform::WriteFileAtomic(path, data, size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string dir = Folder();
    Scripts scripts;
    const std::uint8_t* body = data + 1;
    // An input of one byte gives n = 0, which tests an empty file.
    const std::size_t n = size - 1;
    // The remainder gives each first byte a target: 7 leaves 3, for example, and goes to the
    // settings file.
    switch (data[0] % 4) {
        case 0: {
            Put(dir + "sys/system.dat", body, n);
            auto sys = std::make_unique<SystemData>();
            std::map<int, std::int32_t> set;
            SystemVariableAccess vars{[](int i) { return i % 7 == 0; },
                                      [&set](int i, std::int32_t v) { set[i] = v; }};
            sys->Load(dir, scripts, vars);
            break;
        }
        case 1: {
            Put(dir + "sys/kidoku.dat", body, n);
            ReadTextTracker t(dir);
            if (t.Load(scripts, scripts.Names())) {
                // The loop below visits each index of this list, so it covers key waits as well as
                // a plain text entry and the "#" entry. The second call spells the member name in
                // capitals to exercise names that differ in case.
                const std::vector<std::string> s = {"<KW>", "<KW>", "x", "<KW>", "#"};
                for (int k = 0; k < 5; ++k) {
                    t.AtKeyWait("ch01.txt", s, k);
                    t.AtKeyWait("CH02.TXT", s, k);
                }
                // Goes one step beyond the range at both ends: with 4 members r runs from -1 to 4,
                // though the valid rows would be 0 to 3.
                for (int r = -1; r <= t.MemberCount(); ++r) {
                    t.MemberName(r);
                    t.GetFlag(r, 1);
                }
            }
            break;
        }
        case 2: {
            const std::string file = dir + "velunar.reg";
            Put(file, body, n);
            // Has to be set before Open, so that the key is read from the file just written. The
            // final 1 replaces any value already in the environment.
            setenv("VELUNAR_REGISTRY", file.c_str(), 1);
            platform::RegistryKey key;
            if (key.Open(platform::kGameRegistryKey)) {
                std::string s;
                std::uint32_t d = 0;
                // Each name is asked for both as a string and as a number, so one of the two calls
                // can meet a value of the other type.
                for (const char* name : {"INSTALL_PATH", "PICT_ARC", "INSTALL_TYPE", "ARC_KEY"}) {
                    key.GetString(name, s);
                    key.GetDword(name, d);
                }
            }
            break;
        }
        default: {
            Put(dir + "sys/setting.ini", body, n);
            CIniFile ini;
            if (ini.Load(dir + "sys/setting.ini"))
                for (const auto& kv : ini.Pairs()) ini.Get(kv.first);
            break;
        }
    }
    return 0;
}
