// The last pointer position in client coordinates, and the capture that keeps
// a button-up coming to the window when the pointer left it with a button held.
#pragma once
#include "core/MessageListener.h"

class CMouse : public CMessageListener {
public:
    CMouse() { m_ListenerName = "CMouse"; }
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    POINT Position() const { return POINT{m_X, m_Y}; }
    // Moves the pointer (the title and choices place it on an item).
    void SetPosition(int x, int y);

private:
    int m_X = 0;
    int m_Y = 0;
};

CMouse& Mouse();
