// The question every screen asks before the game leaves for the title (or,
// during a replay, for the extras menu).
#pragma once

// True when the player answers OK.
bool AskReturnToTitle(bool toMenu = false);
