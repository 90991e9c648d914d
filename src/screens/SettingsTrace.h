// One trace line for every setting that changed between two copies of the
// system data (and the scene-skip system variable), written when a screen or
// the option dialog stores its settings.
//
// Trace (--trace):
//     F<frame> SETTING <name> <value>
//
// Names and the values written (the stored values of the record):
//     fullscreen 0|1, font <face, UTF-8>, antialias, bold, shadow, outline,
//     text_speed 0-10, auto_wait 0-10, read_color 0|1, hide_frame 0|1,
//     window_alpha 0-255, bgm, se, bgm_duck_volume, voice1 ... voice8 (the
//     attenuation steps 0-100, 0 loudest), bgm_mute, se_mute, voice_mute,
//     all_mute, bgm_duck, voice_loop, skip_unread, screen_effects 0-2,
//     scene_skip 0|1.
#pragma once

struct SystemData;

// sceneSkip values below 0: the variable is not part of the comparison.
void TraceSettingChanges(const SystemData& before, const SystemData& after,
                         int sceneSkipBefore = -1, int sceneSkipAfter = -1);
