/*
 * Answers hit tests and key steps by scanning the buttons in the order they were added, so where
 * rectangles overlap the first enabled one wins. SetEnabled changes each button with the command,
 * while Find stops at the first.
 */
#include "screens/ButtonTable.h"

int ButtonTable::IndexOf(int command) const {
    for (std::size_t i = 0; i < m_Buttons.size(); ++i)
        if (m_Buttons[i].command == command) return static_cast<int>(i);
    return -1;
}

const Button* ButtonTable::Find(int command) const {
    const int i = IndexOf(command);
    return i < 0 ? nullptr : &m_Buttons[static_cast<std::size_t>(i)];
}

void ButtonTable::SetEnabled(int command, bool enabled) {
    for (Button& b : m_Buttons)
        if (b.command == command) b.enabled = enabled;
}

int ButtonTable::At(int x, int y) const {
    for (const Button& b : m_Buttons)
        if (b.enabled && b.hit.Contains(x, y)) return b.command;
    return 0;
}

int ButtonTable::Next(int current, int step) const {
    const int n = static_cast<int>(m_Buttons.size());
    if (n == 0) return 0;
    int i = IndexOf(current);
    // Placed so that the first step lands on the wanted end: with n = 5, step +1 goes from 4 to 0
    // and step -1 from 0 to 4.
    if (i < 0) i = step > 0 ? n - 1 : 0;
    const int dir = step > 0 ? 1 : -1;
    // n tries come back round to the start, so a lone enabled button is its own neighbour.
    for (int tries = 0; tries < n; ++tries) {
        i = ((i + dir) % n + n) % n;
        if (m_Buttons[static_cast<std::size_t>(i)].enabled) return m_Buttons[static_cast<std::size_t>(i)].command;
    }
    return 0;
}

std::pair<int, int> ButtonTable::PointerFor(int command) const {
    const Button* b = Find(command);
    return b ? std::make_pair(b->pointerX, b->pointerY) : std::make_pair(0, 0);
}

bool ButtonTable::Piece(int command, bool held, PartsPiece& out) const {
    const Button* b = Find(command);
    if (!b) return false;
    const int sx = held ? b->heldSx : b->hoverSx;
    const int sy = held ? b->heldSy : b->hoverSy;
    if (sx < 0 || sy < 0) return false;
    out = PartsPiece{b->x, b->y, b->w, b->h, sx, sy};
    return true;
}
