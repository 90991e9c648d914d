// A screen's buttons: where each one is hit, where it is drawn and from which
// part of its parts picture in each look, what it does, and the order in
// which the cursor keys walk them (the pointer follows a key's choice).
// Title menu, system icons, menu panel and the coming screens share it, so a
// button's place is written once for the hit test and the drawing.
#pragma once
#include <utility>
#include <vector>

// Half-open: left <= x < right, top <= y < bottom.
struct ButtonRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Button {
    int command = 0;        // what it does; never 0 (0 means "no button")
    ButtonRect hit;         // where the pointer finds it
    int x = 0, y = 0;       // where its pictures are drawn
    int w = 0, h = 0;
    int hoverSx = -1, hoverSy = -1;  // source of the hovered look in the parts picture
    int heldSx = -1, heldSy = -1;    // pressed (or switched on)
    int pointerX = 0, pointerY = 0;  // where the pointer goes when a key picks it
    bool enabled = true;             // a disabled button is neither hit nor walked
};

// One rectangle of the parts picture drawn at (x, y).
struct PartsPiece {
    int x, y, w, h;
    int sx, sy;
    bool operator==(const PartsPiece&) const = default;
};

class ButtonTable {
public:
    void Add(const Button& button) { m_Buttons.push_back(button); }
    const std::vector<Button>& Buttons() const { return m_Buttons; }
    const Button* Find(int command) const;
    void SetEnabled(int command, bool enabled);

    // The command of the first enabled button whose hit rectangle holds
    // (x, y); 0 when none does.
    int At(int x, int y) const;
    // The cursor keys: the next enabled button after `current` in table
    // order (step +1) or before it (step -1), wrapping around; `current`
    // itself may be disabled. From no button: the first (+1) or the last
    // (-1). 0 when none is enabled.
    int Next(int current, int step) const;
    // Where the pointer goes for a button picked by a key.
    std::pair<int, int> PointerFor(int command) const;
    // The piece showing the button hovered (held: pressed); nothing when the
    // button has no such look.
    bool Piece(int command, bool held, PartsPiece& out) const;

private:
    int IndexOf(int command) const;
    std::vector<Button> m_Buttons;
};
