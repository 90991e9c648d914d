#include "app/GameCheckRun.h"

#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "app/InstallPaths.h"
#include "platform/Files.h"
#include "res/ArcArchive.h"
#include "screens/MovieTask.h"
#include "script/GameCheck.h"

namespace {

// Opens an archive when its file is there; a missing one is a finding.
std::unique_ptr<ArcArchive> OpenArchive(const std::string& path, const std::string& key,
                                        const char* label, GameCheckResult& problems) {
    if (!platform::FileExists(path)) {
        problems.findings.push_back(CheckFinding{label, 0, true, "archive " + path + " not found"});
        return nullptr;
    }
    auto arc = std::make_unique<ArcArchive>();
    arc->SetKey(key.c_str());
    if (!arc->Open(path.c_str())) {
        problems.findings.push_back(
            CheckFinding{label, 0, true, "archive " + path + " cannot be read (damaged index?)"});
        return nullptr;
    }
    arc->Cache().SetLimit(0);
    return arc;
}

}  // namespace

int RunGameCheck(const CommandLine& options) {
    InstallPaths paths;
    if (!options.gameDir.empty()) {
        paths = PathsForGameDir(options.gameDir);
    } else if (!ReadInstallPaths(paths)) {
        std::fprintf(stderr, "velunar: no game installed; give --game DIR\n");
        return 1;
    }
    std::string key = kDefaultArcKey;
    if (!options.arcKey.empty()) {
        key = options.arcKey;
    } else if (!paths.arcKey.empty()) {
        key = paths.arcKey;
    }

    GameCheckResult archiveProblems;
    auto script = OpenArchive(paths.scriptArc, key, "Script.arc", archiveProblems);
    auto pict = OpenArchive(paths.pictArc, key, "Pict.arc", archiveProblems);
    auto pict2 = OpenArchive(paths.pict2Arc, key, "Pict2.arc", archiveProblems);
    auto bgm = OpenArchive(paths.bgmArc, key, "Bgm.arc", archiveProblems);
    auto se = OpenArchive(paths.seArc, key, "Se.arc", archiveProblems);
    auto voice = OpenArchive(paths.voiceArc, key, "Voice.arc", archiveProblems);

    GameCheckInput input;
    input.scripts = script.get();
    if (script) {
        for (const ArcArchive::EntryInfo& e : script->Entries()) {
            if (e.problem.empty()) {
                input.scriptNames.push_back(e.name);
            } else {
                archiveProblems.findings.push_back(
                    CheckFinding{"Script.arc", 0, true, "member " + e.name + ": " + e.problem});
            }
        }
    }
    input.pictures = pict.get();
    input.pictures2 = pict2.get();
    input.bgm = bgm.get();
    input.se = se.get();
    input.voice = voice.get();
    const std::string dir = paths.installDir;
    input.movieExists = [dir](std::string_view name) {
        return platform::FileExists(MoviePath(dir, std::string(name)));
    };

    GameCheckResult result = CheckGame(input);
    result.findings.insert(result.findings.begin(), archiveProblems.findings.begin(),
                           archiveProblems.findings.end());
    if (options.json) {
        std::printf("%s\n", result.Json().c_str());
    } else {
        for (const CheckFinding& f : result.findings) std::printf("%s\n", f.Line().c_str());
        std::printf("%s\n", result.Summary().c_str());
    }
    std::fflush(stdout);
    return result.Errors() == 0 ? 0 : 1;
}
