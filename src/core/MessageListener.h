// Anything that receives window messages through the main window's
// ListenerList. A non-zero EventProc result consumes the message.
#pragma once
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class CMessageListener {
public:
    CMessageListener() = default;
    virtual ~CMessageListener() = default;
    virtual int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return 0; }

    std::string m_ListenerName = "Default Name";
    int m_RemoveRequested = 0;
    int m_Disabled = 0;
    int m_Keep = 0;
    std::uint32_t m_EventClass = 0x80000000u;
};
