// The start-up steps that open the game's files: the six archives with their
// key, the first tables, and the small settings file in "sys/".
#include <cstdio>

#include "app/GameApp.h"
#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "res/ArchivesReady.h"
#include "res/IniFile.h"

namespace {

void StartupError(const char* text) { platform::ShowMessageBox(text, "ERROR", MB_OK | MB_ICONERROR); }

}  // namespace

std::string CGameApp::ArchiveKey() const {
    if (!m_Options.arcKey.empty()) return m_Options.arcKey;
    if (!m_Paths.arcKey.empty()) return m_Paths.arcKey;
    return kDefaultArcKey;
}

int CGameApp::OpenArchivesAndTables() {
    const std::string key = ArchiveKey();
    for (auto& arc : m_Archives) {
        arc.Cache().SetLimit(0);
        arc.SetKey(key.c_str());
    }

    // The script archive must lie in the install folder under its usual name.
    const std::string expected = m_Paths.installDir + "Script.arc";
    if (!platform::FileExists(expected)) {
        char text[512];
        std::snprintf(text, sizeof(text), "%sファイルがありません", "Script.arc");
        StartupError(text);
        return 0;
    }
    struct Step {
        ArcArchive* arc;
        const std::string* path;
        const char* failure;
    };
    const Step steps[] = {
        {&ScriptArchive(), &m_Paths.scriptArc, "スクリプトのアーカイブがありません"},
        {&PictArchive(), &m_Paths.pictArc, "画像のアーカイブがありません"},
        {&Pict2Archive(), &m_Paths.pict2Arc, "画像のアーカイブ2がありません"},
        {&BgmArchive(), &m_Paths.bgmArc, "ＢＧＭのアーカイブがありません"},
        {&SeArchive(), &m_Paths.seArc, "ＳＥのアーカイブがありません"},
        {&VoiceArchive(), &m_Paths.voiceArc, "ＶＯＩＣＥのアーカイブがありません"},
    };
    for (const Step& s : steps) {
        if (!s.arc->Open(s.path->c_str())) {
            StartupError(s.failure);
            return 0;
        }
    }
    SetArchivesReady(true);

    if (!m_Scenario->LoadVariables()) return 0;  // it has shown its message

    if (!m_IconTable.Load(ScriptArchive())) {
        StartupError("アイコンリストの読み込みに失敗しました");
        return 0;
    }
    if (!m_HighlightTable.Load(ScriptArchive())) {
        // The highlight masks only dress up save thumbnails: start anyway.
        StartupError("マスクCSVデータの読み込みに失敗しました");
    }
    // A list that cannot be read has shown its message; the extras then go
    // without its records and the game starts anyway.
    if (!m_ExtrasTables.Load(ScriptArchive()))
        ErrorLog().WriteLine("CGameApp: the extras lists are incomplete");
    if (!m_Transitions->LoadInstantChangeTable(ScriptArchive())) return 0;  // message shown

    // Music on the BGM archive; effects on the SE archive with the voice
    // archive behind it; voices on the voice archive.
    m_Channels->BindArchives(&BgmArchive(), &SeArchive(), &VoiceArchive());
    return 1;
}

void CGameApp::ReadSettingsFile() {
    const std::string folder = m_Paths.PlayerDir() + "sys/";
    if (!platform::MakeDirectories(folder))
        ErrorLog().Printf("CGameApp::ReadSettingsFile %s を作れません", folder.c_str());
    const std::string path = folder + "setting.ini";
    const std::string key = Sjis("ムービーの読み飛ばし");
    CIniFile ini;
    if (platform::FileExists(path) && ini.Load(path)) {
        m_MovieSkip = ini.Get(key).rfind("ON", 0) == 0 ? 1 : 0;
        return;
    }
    m_MovieSkip = 0;
    ini.Set(key, "OFF");
    if (!ini.Save(path)) {
        // Not fatal: the default holds for this run and the next start tries again.
        ErrorLog().Printf("CGameApp::ReadSettingsFile %s を書けません", path.c_str());
        if (!ErrorLog().IsEnabled())
            std::fprintf(stderr, "velunar: cannot write %s (movie skip stays off)\n", path.c_str());
    }
}

void CGameApp::RemoveStaleWrites() {
    const std::string registry = platform::RegistryKey::FileFor(platform::kGameRegistryKey);
    const std::size_t slash = registry.rfind('/');
    const std::string folders[] = {m_Paths.PlayerDir() + "sys/", m_Paths.PlayerDir() + "save/",
                                   slash == std::string::npos ? "" : registry.substr(0, slash + 1)};
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        if (int n = platform::RemoveStaleTempFiles(folder))
            ErrorLog().Printf("CGameApp: removed %d unfinished temporary file(s) in %s", n,
                              folder.c_str());
    }
}

void CGameApp::TellSaveFailed(bool systemSaved, bool readTextSaved) {
    std::string text;
    if (!systemSaved) text += "システムデータ(sys/system.dat)";
    if (!readTextSaved) text += std::string(text.empty() ? "" : "と") + "既読情報(sys/kidoku.dat)";
    text +=
        "を保存できませんでした。\nディスクの空き容量と書き込みの権限を確かめて下さい。"
        "前回までの内容はそのまま残っています。";
    ErrorLog().Printf("CGameApp::Shutdown %s", text.c_str());
    platform::ShowMessageBox(text, kGameTitle, MB_OK | MB_ICONERROR);
}
