// The asset families. Each writes its files below the output root:
// pict/ (picture archive), pict2/ (second picture archive), bgm/, se/,
// voice/ and Movie/.
#pragma once

#include "Image.h"
#include "Output.h"

namespace demo {

// Scenes drawn procedurally at 800 x 600, opaque.
enum class Scene { Room, StreetDusk, NightSky, Corridor, Town, Park, Title };
Image DrawScene(Scene s);
Image DrawPanorama();  // 1600 x 600 night sky for scrolling

// Characters: 0 Hiyori, 1 Ren, 2 Mio. Expressions: 0 normal, 1 smile,
// 2 surprised, 3 sad. The figure is drawn to fill a w x h box with a soft
// alpha edge; `bust` frames only head and shoulders.
constexpr int kCharacterCount = 3;
Image DrawCharacter(int who, int expr, int w, int h, bool bust = false);

void WriteBackgrounds(Output& out);  // backgrounds, CGs, thumbnails, maps
void WriteCharacters(Output& out);   // standing pictures in pict2/
void WriteEffects(Output& out);      // weather, rule/pattern/mask pictures, flip book
void WriteGameUi(Output& out);       // message window, choices, backlog, icons
void WriteScreens(Output& out);      // title, save/load, system, extras, training
void WriteMusic(Output& out);        // bgm/
void WriteSounds(Output& out);       // se/ and voice/
void WriteMovie(Output& out);        // Movie/velunar_OP.mpg
void WriteIcon(Output& out);         // icon/velunar.png (the installed program's icon)

}  // namespace demo
