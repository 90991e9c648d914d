/*
 * Turns the buttons' state into rectangles to copy from the parts picture, then blends them onto
 * the screen. SystemButtonPieces makes the choices without touching a surface, and
 * DrawSystemButtons blits its list in order. Later pieces cover earlier ones, so the panel comes
 * before its lit button.
 */
#include "app/SystemButtons.h"

#include "gfx/DirectDrawSurface.h"

namespace {

constexpr int kIconHoverRow = 0;
constexpr int kIconOnRow = 34;  // held or switched on
// Rows are stacked by piece height: two icon rows of 34 put the panel's hover row at 68, and its
// 47-high buttons put the held row at 115.
constexpr int kPanelHoverRow = 68;
constexpr int kPanelHeldRow = 115;

struct IconPlace {
    int command;
    int x, y, w;
    int sx;
};

// sx is the running sum of the widths before it, e.g. 96 + 80 = 176 for quick load, so changing
// one width shifts the entries after it.
constexpr IconPlace kIcons[] = {
    {CGameMain::kCmdVoiceReplay, 528, 447, 96, 0}, {CGameMain::kCmdQuickSave, 624, 447, 80, 96},
    {CGameMain::kCmdQuickLoad, 704, 447, 96, 176}, {CGameMain::kCmdHideWindow, 704, 488, 96, 272},
    {CGameMain::kCmdAuto, 704, 522, 96, 368},      {CGameMain::kCmdSkip, 704, 556, 96, 464},
};

bool PanelButtonLit(const SystemButtonLook& look, int command) {
    switch (command) {
        case CGameMain::kCmdSave:
        case CGameMain::kCmdLoad:
            return !look.replay;
        case CGameMain::kCmdBacklog:
            return look.backlogHasPages;
        case CGameMain::kCmdBackToChoice:
            return look.previousChoice && !look.choiceOpen;
        default:
            return true;
    }
}

}  // namespace

std::vector<PartsPiece> SystemButtonPieces(const SystemButtonLook& look, bool frameShown, bool quickSaveExists) {
    std::vector<PartsPiece> pieces;
    if (look.panelOpen) {
        pieces.push_back({648, 5, 152, 432, 768, 0});
        const int k = look.hover;
        // The range check comes first because hover may hold an icon's command, and the source
        // column is counted from kCmdSave: the next id reads from x = 96.
        if (k >= CGameMain::kCmdSave && k <= CGameMain::kCmdQuit && PanelButtonLit(look, k))
            pieces.push_back({679, CGameMain::PanelButtonTop(k), 96, 47, 96 * (k - CGameMain::kCmdSave),
                              look.held ? kPanelHeldRow : kPanelHoverRow});
    }
    // The icons go with the frame, but an open panel is still drawn without it.
    if (!frameShown) return pieces;
    for (const IconPlace& icon : kIcons) {
        bool on = false;
        // An open panel takes the hover away from the icons; those switched on stay lit.
        bool hovered = !look.panelOpen && look.hover == icon.command;
        switch (icon.command) {
            case CGameMain::kCmdVoiceReplay:
                on = look.voiceReplaying;
                hovered = hovered && look.pageHasVoices;
                break;
            case CGameMain::kCmdQuickLoad:
                hovered = hovered && quickSaveExists;
                break;
            case CGameMain::kCmdAuto:
                on = look.autoMode;
                break;
            case CGameMain::kCmdSkip:
                on = look.skipping;
                break;
            default:
                break;
        }
        if (!on && !hovered) continue;
        const int row = on || look.held ? kIconOnRow : kIconHoverRow;
        pieces.push_back({icon.x, icon.y, icon.w, 34, icon.sx, row});
    }
    return pieces;
}

void DrawSystemButtons(CDirectDrawSurface& dest, const CDirectDrawSurface& parts, const SystemButtonLook& look,
                       bool frameShown, bool quickSaveExists) {
    if (!parts.HasPixels()) return;
    for (const PartsPiece& p : SystemButtonPieces(look, frameShown, quickSaveExists))
        dest.Blit(p.x, p.y, p.w, p.h, parts, p.sx, p.sy, 2);
}
