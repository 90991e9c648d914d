/*
 * Compares two copies of the settings record field by field and traces the new value where they
 * differ, in a fixed order and with no state kept between calls.
 */
#include "screens/SettingsTrace.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "save/SystemData.h"

void TraceSettingChanges(const SystemData& a, const SystemData& b, int sceneSkipBefore,
                         int sceneSkipAfter) {
    // With tracing off, the string copies and comparisons below are skipped.
    if (!platform::TraceEnabled()) return;
    // Widening to 64 bits lets fields of different integer types share one format; the cast makes
    // the argument match %lld.
    auto num = [](const char* name, std::int64_t x, std::int64_t y) {
        if (x != y) platform::Trace("SETTING %s %lld", name, static_cast<long long>(y));
    };
    num("fullscreen", a.m_FullScreen, b.m_FullScreen);
    // strnlen stops at the field's end, so a face filling it without a terminator is not overrun;
    // bytes after a terminator don't count as a change.
    const std::string faceA(a.m_FontFace, strnlen(a.m_FontFace, SystemData::kFontFaceSize));
    const std::string faceB(b.m_FontFace, strnlen(b.m_FontFace, SystemData::kFontFaceSize));
    if (faceA != faceB) platform::Trace("SETTING font %s", platform::ToUtf8(faceB).c_str());
    num("antialias", a.m_AntiAlias, b.m_AntiAlias);
    num("bold", a.m_Bold, b.m_Bold);
    num("shadow", a.m_Shadow, b.m_Shadow);
    num("outline", a.m_Outline, b.m_Outline);
    num("text_speed", a.m_TextSpeed, b.m_TextSpeed);
    num("auto_wait", a.m_AutoWaitPage, b.m_AutoWaitPage);
    num("read_color", a.m_ReadTextColorOn, b.m_ReadTextColorOn);
    num("hide_frame", a.m_HideFrame, b.m_HideFrame);
    num("window_alpha", a.m_WindowAlpha, b.m_WindowAlpha);
    num("bgm", a.m_BgmVolume, b.m_BgmVolume);
    num("se", a.m_SeVolume, b.m_SeVolume);
    num("bgm_duck_volume", a.m_BgmDuckStep, b.m_BgmDuckStep);
    for (int k = 0; k < 8; ++k) {
        char name[16];
        // Numbered from 1: m_VoiceVolume[0] is traced as voice1.
        std::snprintf(name, sizeof name, "voice%d", k + 1);
        num(name, a.m_VoiceVolume[k], b.m_VoiceVolume[k]);
    }
    num("bgm_mute", a.m_BgmMute, b.m_BgmMute);
    num("se_mute", a.m_SeMute, b.m_SeMute);
    num("voice_mute", a.m_VoiceMute, b.m_VoiceMute);
    num("all_mute", a.m_AllMute, b.m_AllMute);
    num("bgm_duck", a.m_BgmDuck, b.m_BgmDuck);
    num("voice_loop", a.m_VoiceReplayLoop, b.m_VoiceReplayLoop);
    num("skip_unread", a.m_SkipUnread, b.m_SkipUnread);
    num("screen_effects", a.m_ScreenEffects, b.m_ScreenEffects);
    // Both values must be given; otherwise -1 against 1 would be traced as a change.
    if (sceneSkipBefore >= 0 && sceneSkipAfter >= 0)
        num("scene_skip", sceneSkipBefore, sceneSkipAfter);
}
