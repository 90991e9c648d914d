// The fix tool: copies the corrected files that lie beside it into the
// installed game.
//
// One run: refuse while the game or its launcher holds its mutex, leave
// silently when another copy of the tool runs, ask for confirmation, find the
// install folder in the registry, check that every listed file is present in
// the source folder, then copy them in list order. Every exchange with the
// player is one message box with the tool's caption.
//
// Each file lands under a temporary name in the game folder and is renamed
// over the installed one, so an installed file is either the old one or the
// complete new one. Copying stops at the first file that cannot be replaced;
// the files replaced before it stay replaced (they are the corrected ones) and
// the result box names what was and was not replaced. The tool's own mutex is
// held from the confirmation to the end and released on every path.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace fixtool {

extern const char* const kCaption;
extern const char* const kGameMutex;         // "VELUNAR_app"
extern const char* const kMenuMutex;         // "VELUNAR_menu"
extern const char* const kFixMutex;          // "VELUNAR_fix"
extern const char* const kInstallPathValue;  // "INSTALL_PATH"

// The files the tool carries, in the order they are checked and copied.
const std::vector<std::string>& FixFileList();

// Fixed texts of the message boxes (UTF-8).
extern const char* const kMsgGameRunning;
extern const char* const kMsgMenuRunning;
extern const char* const kMsgNotInstalled;
extern const char* const kMsgNoInstallPath;
extern const char* const kMsgNotFoundSuffix;  // appended to the missing file's name
std::string ConfirmationText();
std::string CompletedText();
// Result box when `failed` could not be replaced; `replaced` were done before
// it and `notReplaced` (starting with `failed`) were left as they were.
std::string CopyFailedText(const std::string& failed, const std::vector<std::string>& replaced,
                           const std::vector<std::string>& notReplaced);

// How a run ended.
enum class FixOutcome {
    GameRunning,     // the game holds its mutex: refused before any question
    MenuRunning,     // the launcher holds its mutex
    AlreadyRunning,  // another copy of the tool runs: no message at all
    Cancelled,       // the confirmation was not answered with OK
    NotInstalled,    // the registry key is missing
    NoInstallPath,   // the install path value is missing or empty
    FileMissing,     // a listed file is not in the source folder; nothing copied
    CopyFailed,      // a copy failed; the files before it were replaced
    Completed,       // every file was replaced
};
const char* OutcomeName(FixOutcome outcome);

// The name under which `name` exists in `folder`: the one entry whose name
// equals it without regard to ASCII case when there is exactly one, else
// `name` itself (no entry, or several that differ only in case).
std::string ResolveNameInFolder(const std::string& folder, const std::string& name);

using MessageBoxFn =
    std::function<int(const std::string& textUtf8, const std::string& captionUtf8, UINT flags)>;

struct FixToolOptions {
    std::string sourceDir;             // folder of the corrected files; empty: the program's folder
    std::uint32_t confirmDelayMs = 0;  // wait before the confirmation box (scripted runs)
    MessageBoxFn messageBox;           // empty: platform::ShowMessageBox
};

class CFixTool {
  public:
    explicit CFixTool(FixToolOptions options);

    FixOutcome Run();

    // After Run: source and destination paths used, and the list names that
    // were replaced, in order.
    const std::string& SourceDir() const { return m_SourceDir; }
    const std::string& InstallDir() const { return m_InstallDir; }
    const std::vector<std::string>& Replaced() const { return m_Replaced; }

  private:
    int Box(const std::string& text, UINT flags);
    FixOutcome FindInstallDir(std::string& message);
    FixOutcome CopyFiles(std::string& message, UINT& icon);

    FixToolOptions m_Options;
    std::string m_SourceDir;
    std::string m_InstallDir;
    std::vector<std::string> m_Replaced;
};

}  // namespace fixtool
