/*
 * Replaces the installed game files in one pass through CFixTool::Run, which stops at the first
 * condition that rules the run out. FindInstallDir fills m_InstallDir, and CopyFiles relies on
 * that and on the m_SourceDir set by Run. Both hand their text back through a reference, so Run
 * shows one result box whatever happened. m_Replaced grows as files are copied and feeds both the
 * failure text and the caller's later queries.
 */
#include "fixtool/FixTool.h"

#include <fstream>
#include <utility>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "platform/Window.h"

namespace fixtool {

const char* const kCaption = "『ヴェルナール』不具合修正プログラム";
const char* const kGameMutex = "VELUNAR_app";
const char* const kMenuMutex = "VELUNAR_menu";
const char* const kFixMutex = "VELUNAR_fix";
const char* const kInstallPathValue = "INSTALL_PATH";

const char* const kMsgGameRunning =
    "『ヴェルナール』が実行されています、終了後に再度当プログラムを実行して下さい。";
const char* const kMsgMenuRunning =
    "『ヴェルナール』メニューが実行されています、終了後に再度当プログラムを実行して下さい。";
const char* const kMsgNotInstalled = "『ヴェルナール』がインストールされていません。";
const char* const kMsgNoInstallPath = "インストールパスの取得に失敗しました。";
const char* const kMsgNotFoundSuffix = "が見つかりません。";

// Built on the first call and kept for the life of the program, so the reference stays valid and
// CopyFiles can take iterators from it.
const std::vector<std::string>& FixFileList() {
    static const std::vector<std::string> list = {"VELUNAR.exe", "script.arc"};
    return list;
}

// The leading std::string makes each + a string concatenation; two bare literals cannot be added.
// The other message builders start the same way.
std::string ConfirmationText() {
    return std::string("『ヴェルナール』の不具合修正作業を開始します。\n") +
           "このプログラムを開始する場合は、『ヴェルナール』が、\n" +
           "お客様のパソコンにインストールされている必要があります。\n" + "\n" +
           "不具合修正作業を開始しても宜しいでしょうか？";
}

std::string CompletedText() {
    return std::string("不具合修正作業が完了しました。\n") +
           "『ヴェルナール』を起動しゲームをお楽しみ下さい。";
}

// An empty list yields a word for "none" instead of a blank. That happens when the very first file
// fails and nothing has been replaced yet.
static std::string JoinNames(const std::vector<std::string>& names) {
    if (names.empty()) return "なし";
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += "、";
        out += n;
    }
    return out;
}

std::string CopyFailedText(const std::string& failed, const std::vector<std::string>& replaced,
                           const std::vector<std::string>& notReplaced) {
    return std::string("不具合修正作業を完了できませんでした。\n") + failed +
           "のコピーに失敗したため、" + failed + "は置き換えられていません。\n" + "\n" +
           "置き換えたファイル：" + JoinNames(replaced) + "\n" + "置き換えていないファイル：" +
           JoinNames(notReplaced) + "\n" + "\n" +
           "インストール先に書き込めることを確かめて、再度当プログラムを実行して下さい。";
}

// These names end up in the trace line written by FixToolMain, so renaming one changes what a
// trace reader sees. A value outside the enumeration falls through the switch to "?".
const char* OutcomeName(FixOutcome outcome) {
    switch (outcome) {
        case FixOutcome::GameRunning:
            return "GameRunning";
        case FixOutcome::MenuRunning:
            return "MenuRunning";
        case FixOutcome::AlreadyRunning:
            return "AlreadyRunning";
        case FixOutcome::Cancelled:
            return "Cancelled";
        case FixOutcome::NotInstalled:
            return "NotInstalled";
        case FixOutcome::NoInstallPath:
            return "NoInstallPath";
        case FixOutcome::FileMissing:
            return "FileMissing";
        case FixOutcome::CopyFailed:
            return "CopyFailed";
        case FixOutcome::Completed:
            return "Completed";
    }
    return "?";
}

// Changes only the letters A to Z. Bytes of multi-byte UTF-8 characters lie outside that range and
// pass through untouched, so Japanese names still compare exactly.
static std::string AsciiLower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string ResolveNameInFolder(const std::string& folder, const std::string& name) {
    // The files were named for a system whose file names ignore case, and the
    // game folder holds "Script.arc" where the list says "script.arc".
    const std::string wanted = AsciiLower(name);
    std::string match;
    // Counting instead of stopping at the first hit is what detects ambiguity. With "Script.arc"
    // alone the count is 1 and that spelling is returned; with "SCRIPT.ARC" beside it the count is
    // 2 and the list's own spelling is used.
    int matches = 0;
    for (const auto& entry : platform::ListDirectory(folder)) {
        if (AsciiLower(entry) == wanted) {
            match = entry;
            ++matches;
        }
    }
    return matches == 1 ? match : name;
}

// The file opens for binary reading (a folder of that name does not count).
static bool OpensForReading(const std::string& path) {
    // Some standard libraries let a stream open a directory, so the test for one has to come
    // first.
    if (platform::IsDirectory(path)) return false;
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

CFixTool::CFixTool(FixToolOptions options) : m_Options(std::move(options)) {}

// Sends every box through the caller's function when one was given, else to the platform. The
// return value matters only for the confirmation, where Run compares it with IDOK.
int CFixTool::Box(const std::string& text, UINT flags) {
    if (m_Options.messageBox) return m_Options.messageBox(text, kCaption, flags);
    return platform::ShowMessageBox(text, kCaption, flags);
}

// Completed here means only that the folder was found, which Run takes as leave to go on to the
// copying. On that path message stays as it was; on the two failures it holds the text for the
// result box.
FixOutcome CFixTool::FindInstallDir(std::string& message) {
    platform::RegistryKey key;
    if (!key.Open(platform::kGameRegistryKey)) {
        message = kMsgNotInstalled;
        return FixOutcome::NotInstalled;
    }
    std::string path;
    // An empty value would send the copies into the current folder.
    if (!key.GetString(kInstallPathValue, path) || path.empty()) {
        message = kMsgNoInstallPath;
        return FixOutcome::NoInstallPath;
    }
    m_InstallDir = platform::WithSlash(path);
    return FixOutcome::Completed;
}

// Needs both folders set. Every return path leaves message and icon filled in, so Run can show
// them without looking at the outcome.
FixOutcome CFixTool::CopyFiles(std::string& message, UINT& icon) {
    const auto& list = FixFileList();
    // Everything must be present before anything is replaced.
    for (const auto& name : list) {
        std::string src = platform::JoinPath(m_SourceDir, ResolveNameInFolder(m_SourceDir, name));
        if (!OpensForReading(src)) {
            message = name + kMsgNotFoundSuffix;
            icon = MB_ICONERROR;
            return FixOutcome::FileMissing;
        }
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& name = list[i];
        std::string src = platform::JoinPath(m_SourceDir, ResolveNameInFolder(m_SourceDir, name));
        // The destination name is resolved separately from the source name, because the two
        // folders may spell it differently. An installed "Script.arc" is thus overwritten under
        // its own spelling instead of gaining a second file beside it.
        std::string dst = platform::JoinPath(m_InstallDir, ResolveNameInFolder(m_InstallDir, name));
        if (!platform::CopyFileAtomic(src, dst)) {
            // Starts at the failed file itself. If script.arc fails at i = 1, m_Replaced holds
            // VELUNAR.exe and this list holds script.arc; a failure at i = 0 puts both names here.
            std::vector<std::string> notReplaced(list.begin() + static_cast<long>(i), list.end());
            message = CopyFailedText(name, m_Replaced, notReplaced);
            icon = MB_ICONERROR;
            return FixOutcome::CopyFailed;
        }
        // Recorded only after the copy succeeded, so the list is correct at the moment a later
        // file fails.
        m_Replaced.push_back(name);
    }
    message = CompletedText();
    icon = MB_ICONINFORMATION;
    return FixOutcome::Completed;
}

FixOutcome CFixTool::Run() {
    // Clears what an earlier run on the same object left behind; otherwise its file names would
    // show up in this run's results.
    m_Replaced.clear();
    m_InstallDir.clear();
    m_SourceDir = m_Options.sourceDir.empty() ? platform::ExecutableDirectory()
                                              : platform::WithSlash(m_Options.sourceDir);

    // The order decides which box appears: with game and launcher both running, only the game's
    // message is shown.
    if (platform::NamedMutexExists(kGameMutex)) {
        Box(kMsgGameRunning, MB_OK | MB_ICONERROR);
        return FixOutcome::GameRunning;
    }
    if (platform::NamedMutexExists(kMenuMutex)) {
        Box(kMsgMenuRunning, MB_OK | MB_ICONERROR);
        return FixOutcome::MenuRunning;
    }
    if (platform::NamedMutexExists(kFixMutex)) return FixOutcome::AlreadyRunning;
    // Held until this function returns, whichever way it returns. Losing the
    // race to a copy started at the same moment counts as that copy running;
    // a lock that cannot be made at all (no writable lock folder) only costs
    // the guard against a second copy, so the run goes on without it.
    platform::NamedMutex fixMutex;
    if (!fixMutex.Create(kFixMutex) && platform::NamedMutexExists(kFixMutex))
        return FixOutcome::AlreadyRunning;

    // The wait comes after the tool's mutex has been requested, so a second copy started meanwhile
    // can already see it.
    if (m_Options.confirmDelayMs) platform::SleepMs(m_Options.confirmDelayMs);
    if (Box(ConfirmationText(), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return FixOutcome::Cancelled;

    std::string message;
    // FindInstallDir has no icon parameter and its failures are errors, hence this starting value.
    // CopyFiles overwrites it with its own choice.
    UINT icon = MB_ICONERROR;
    FixOutcome outcome = FindInstallDir(message);
    if (outcome == FixOutcome::Completed) outcome = CopyFiles(message, icon);
    Box(message, MB_OK | icon);
    return outcome;
}

}  // namespace fixtool
