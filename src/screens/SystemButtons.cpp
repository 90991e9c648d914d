/*
 * Turns the hover, held and mode flags of a SystemButtonLook into rectangles copied from the parts
 * picture to the screen. Two tables, each built on first use, hold the hit areas, screen positions
 * and source positions of the buttons. SystemButtonPieces picks from them what has to be shown,
 * and DrawSystemButtons blits the result in order. The panel goes in ahead of its lit button
 * because later pieces cover earlier ones.
 */
#include "screens/SystemButtons.h"

#include "gfx/DirectDrawSurface.h"

namespace {

constexpr int kIconHoverRow = 0;
constexpr int kIconOnRow = 34;  // held or switched on
constexpr int kPanelHoverRow = 68;
constexpr int kPanelHeldRow = 115;

// The hit area is passed separately from the picture and starts one pixel further right and down:
// voice replay is drawn at 528, 447 but reacts from 529, 448. The pointer target is the middle of
// the picture, here 528 + 96 / 2 = 576.
Button Icon(int command, int left, int top, int right, int bottom, int x, int y, int w, int sx) {
    Button b;
    b.command = command;
    b.hit = {left, top, right, bottom};
    b.x = x, b.y = y, b.w = w, b.h = 34;
    b.hoverSx = b.heldSx = sx;
    b.hoverSy = kIconHoverRow;
    b.heldSy = kIconOnRow;
    b.pointerX = x + w / 2, b.pointerY = y + 17;
    return b;
}

ButtonTable MakeIcons() {
    ButtonTable t;
    t.Add(Icon(CGameMain::kCmdVoiceReplay, 529, 448, 624, 481, 528, 447, 96, 0));
    t.Add(Icon(CGameMain::kCmdQuickSave, 625, 448, 704, 481, 624, 447, 80, 96));
    t.Add(Icon(CGameMain::kCmdQuickLoad, 705, 448, 800, 481, 704, 447, 96, 176));
    t.Add(Icon(CGameMain::kCmdHideWindow, 705, 489, 800, 522, 704, 488, 96, 272));
    t.Add(Icon(CGameMain::kCmdAuto, 705, 523, 800, 556, 704, 522, 96, 368));
    t.Add(Icon(CGameMain::kCmdSkip, 705, 557, 800, 590, 704, 556, 96, 464));
    return t;
}

ButtonTable MakePanel() {
    // The hit bands overlap by a line here and there; the upper button wins.
    static const int kBands[][2] = {{32, 80},   {80, 127},  {126, 174}, {173, 221},
                                    {220, 268}, {267, 315}, {314, 361}, {361, 409}};
    ButtonTable t;
    // Both kBands and the picture columns are indexed by command minus kCmdSave, so the panel
    // commands must stay consecutive and in the order of the bands.
    for (int k = CGameMain::kCmdSave; k <= CGameMain::kCmdQuit; ++k) {
        const int i = k - CGameMain::kCmdSave;
        Button b;
        b.command = k;
        b.hit = {680, kBands[i][0], 775, kBands[i][1]};
        b.x = 679, b.y = CGameMain::PanelButtonTop(k), b.w = 96, b.h = 47;
        b.hoverSx = b.heldSx = 96 * i;
        b.hoverSy = kPanelHoverRow;
        b.heldSy = kPanelHeldRow;
        b.pointerX = 727, b.pointerY = b.y + 23;
        t.Add(b);
    }
    return t;
}

// Decides the highlight only; the hit areas stay as they are. The default also lets through a
// hover that is not on the panel, which leaves the lookup by Piece to decide.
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

const ButtonTable& SystemIconButtons() {
    static const ButtonTable table = MakeIcons();
    return table;
}

const ButtonTable& PanelButtons() {
    static const ButtonTable table = MakePanel();
    return table;
}

std::vector<PartsPiece> SystemButtonPieces(const SystemButtonLook& look, bool frameShown, bool quickSaveExists) {
    std::vector<PartsPiece> pieces;
    if (look.panelOpen) {
        pieces.push_back({648, 5, 152, 432, 768, 0});
        const int k = look.hover;
        PartsPiece piece;
        if (PanelButtonLit(look, k) && PanelButtons().Piece(k, look.held, piece)) pieces.push_back(piece);
    }
    if (!frameShown) return pieces;
    for (const Button& icon : SystemIconButtons().Buttons()) {
        bool on = false;
        // An open panel takes the hover away from the icons, but a mode that is switched on stays
        // visible.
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
        PartsPiece piece;
        // An icon that is on uses the held row without any pointer. look.held matters only for the
        // hovered icon, as the others were skipped above.
        if (SystemIconButtons().Piece(icon.command, on || look.held, piece)) pieces.push_back(piece);
    }
    return pieces;
}

void DrawSystemButtons(CDirectDrawSurface& dest, const CDirectDrawSurface& parts, const SystemButtonLook& look,
                       bool frameShown, bool quickSaveExists) {
    if (!parts.HasPixels()) return;
    for (const PartsPiece& p : SystemButtonPieces(look, frameShown, quickSaveExists))
        dest.Blit(p.x, p.y, p.w, p.h, parts, p.sx, p.sy, 2);
}
