// The system icons of the message window and the menu panel, cut from the
// parts picture "WIN_PARTS.BMP" and laid over the game screen after the
// message-window layers. The window picture already shows the icons in their
// plain form; only hovered, held or switched-on forms and the open panel are
// drawn here.
#pragma once
#include <vector>

#include "screens/ButtonTable.h"
#include "screens/GameMain.h"

class CDirectDrawSurface;

// The six icons of the message window (voice replay, quick save, quick load,
// hide, auto, skip) and the eight buttons of the menu panel (commands 6-13):
// hit rectangles, pictures and the panel's key order, in one place.
const ButtonTable& SystemIconButtons();
const ButtonTable& PanelButtons();

// The pieces for a look, in drawing order. frameShown: the current window's
// frame is shown (the icons belong to it); quickSaveExists: the quick-save
// slot holds a game (quick load is only lit then).
std::vector<PartsPiece> SystemButtonPieces(const SystemButtonLook& look, bool frameShown, bool quickSaveExists);

void DrawSystemButtons(CDirectDrawSurface& dest, const CDirectDrawSurface& parts, const SystemButtonLook& look,
                       bool frameShown, bool quickSaveExists);
