/*
 * Runs the data check from the command line and turns its result into output and an exit status.
 * RunGameCheck settles the folder and the archive key, opens the six archives and hands CheckGame
 * raw pointers to them, along with callbacks for movie files, page layout and picture colours. An
 * archive that cannot be opened becomes a finding and a null pointer, and the run goes on. The
 * archives are owned by RunGameCheck until it returns, so the pointers and callbacks stay valid
 * during the check.
 */
#include "app/GameCheckRun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/InstallPaths.h"
#include "core/ResourceSource.h"
#include "gfx/DIB.h"
#include "platform/Files.h"
#include "res/ArcArchive.h"
#include "screens/MovieTask.h"
#include "script/GameCheck.h"
#include "text/MessageLayout.h"

namespace {

// Opens an archive when its file is there; a missing one is a finding.
std::unique_ptr<ArcArchive> OpenArchive(const std::string& path, const std::string& key,
                                        const char* label, GameCheckResult& problems) {
    // Tested before Open so that a missing file and an unreadable one give different findings.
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

PageLayout MessageWindowPageLayout() {
    // The lambda keeps the record alive after this function returns and reuses it on each call.
    // Copies of the lambda share it, so calls must not overlap.
    auto rec = std::make_shared<WindowTextRecord>();
    return [rec](const std::vector<std::string>& pieces, int cellWidth, int cellHeight) {
        // Clears the previous call's text; otherwise charCount would go on from there and the ends
        // below would be wrong.
        std::memset(rec.get(), 0, sizeof(WindowTextRecord));
        rec->speakerIndex = -1;
        WindowStyle style{};
        style.r = style.g = style.b = 255;
        style.cellWidth = cellWidth;
        style.cellHeight = cellHeight;
        // ends[k] is the character count after piece k. Pieces adding 3, 0 and 2 characters give
        // 3, 3, 5, so the second owns no characters and keeps its default PieceFit.
        std::vector<int> ends;
        ends.reserve(pieces.size());
        for (const std::string& p : pieces) {
            text::AppendChars(*rec, style, p, nullptr, nullptr);
            ends.push_back(rec->charCount);
        }
        // Done once, after the last piece is in, because where a piece lands depends on the text
        // before it.
        text::LayoutPage(*rec, style, text::kLineGapWindow);
        std::vector<PieceFit> fits(pieces.size());
        int c = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            for (; c < ends[k]; ++c) {
                const CharEntry& e = rec->chars[c];
                // A character off the page only sets the flag; its x does not count towards the
                // right edge. That edge is exclusive: x 40 with width 20 gives 60.
                if (e.y >= text::kOffPage) {
                    fits[k].offPage = true;
                } else if (e.width > 0) {
                    fits[k].right = std::max(fits[k].right, e.x + e.width);
                }
            }
        }
        return fits;
    };
}

bool PictureColours(IResourceSource* pictures, IResourceSource* pictures2, std::string_view name,
                    std::vector<std::uint32_t>& colours) {
    colours.clear();
    const std::string n(name);
    std::vector<std::uint8_t> bytes;
    // The second archive is asked when the first is null or cannot deliver the name, not when the
    // first one's picture fails to decode.
    if (!(pictures && pictures->ReadAll(n.c_str(), bytes)) &&
        !(pictures2 && pictures2->ReadAll(n.c_str(), bytes)))
        return false;
    CDIB dib;
    if (dib.CreateFromImage(bytes.data(), bytes.size()) != 0) return false;
    for (int y = 0; y < dib.DibHeight(); ++y) {
        const std::uint8_t* row = dib.Row(y);
        for (int x = 0; x < dib.DibWidth(); ++x) {
            const std::uint8_t* p = row + 3 * x;
            // Pixels are stored blue, green, red: the bytes 10 20 30 (hex) become 0x302010.
            const std::uint32_t rgb =
                (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            // Dropping runs of one colour keeps the list short on flat areas; repeats further
            // apart stay until the end.
            if (colours.empty() || colours.back() != rgb) colours.push_back(rgb);
        }
    }
    // unique removes only neighbouring equals, so the sort must come first: A B A becomes A A B,
    // then A B.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return true;
}

int RunGameCheck(const CommandLine& options) {
    InstallPaths paths;
    if (!options.gameDir.empty()) {
        paths = PathsForGameDir(options.gameDir);
    } else if (!ReadInstallPaths(paths)) {
        std::fprintf(stderr, "velunar: no game installed; give --game DIR\n");
        return 1;
    }
    // The command line's key wins over the installation's, and the default serves when both are
    // empty.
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
            // A member with a problem is reported here and kept out of the names to check.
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

    input.layoutPage = MessageWindowPageLayout();
    IResourceSource* p1 = pict.get();
    IResourceSource* p2 = pict2.get();
    input.pictureColours = [p1, p2](std::string_view name, std::vector<std::uint32_t>& colours) {
        return PictureColours(p1, p2, name, colours);
    };

    GameCheckResult result = CheckGame(input);
    // Merged before Json, Summary and Errors are called, so those work on the complete list.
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
