// The system icons of the message window and the menu panel, cut from the
// parts picture "WIN_PARTS.BMP" and laid over the game screen after the
// message-window layers. The window picture already shows the icons in their
// plain form; only hovered, held or switched-on forms and the open panel are
// drawn here.
#pragma once
#include <vector>

#include "script/GameMain.h"

class CDirectDrawSurface;

// One rectangle of the parts picture drawn at (x, y) with alpha blending.
struct PartsPiece {
    int x, y, w, h;
    int sx, sy;
    bool operator==(const PartsPiece&) const = default;
};

// The pieces for a look, in drawing order. frameShown: the current window's
// frame is shown (the icons belong to it); quickSaveExists: the quick-save
// slot holds a game (quick load is only lit then).
std::vector<PartsPiece> SystemButtonPieces(const SystemButtonLook& look, bool frameShown, bool quickSaveExists);

void DrawSystemButtons(CDirectDrawSurface& dest, const CDirectDrawSurface& parts, const SystemButtonLook& look,
                       bool frameShown, bool quickSaveExists);
