// Every receiver of window messages, called in registration order until one
// consumes the message. At most 256 listeners.
//
// Dispatch may nest (a listener runs a modal message box, whose loop
// dispatches again on the same thread). Listeners whose removal was requested
// are only taken out of the list when the outermost dispatch ends, so an outer
// walk never loses the entry it stands on.
#pragma once
#include <vector>

#include "core/CriticalSection.h"
#include "core/MessageListener.h"

class ListenerList {
public:
    static constexpr int kMaxListeners = 256;
    using DefaultProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

    // 0 when full; 1 when added or when already present (a pending removal is cancelled).
    int Add(CMessageListener* listener, int keep);
    LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    int SetDisabledRange(std::uint32_t low, std::uint32_t high, int value);

    // What a message nobody consumed ends in (the window's default handling);
    // with isDialog set, such a message returns 0 instead.
    void SetDefaultProc(DefaultProc proc) { m_DefaultProc = proc; }
    void SetIsDialog(bool on) { m_IsDialog = on; }

    int Count() const { return m_Count; }
    bool IsRegistered(const CMessageListener* listener) const;

private:
    void Purge();

    CriticalSection m_Lock;
    int m_Count = 0;
    std::vector<CMessageListener*> m_List;
    int m_Depth = 0;
    DefaultProc m_DefaultProc = nullptr;
    bool m_IsDialog = false;
};
