/*
 * Offers each window message to the registered listeners in order, and to the default procedure
 * when none consumes it. Removal is only a flag on the listener: Dispatch skips flagged entries,
 * and Purge drops them once m_Depth is back to 0. Until then they still count towards m_Count.
 */
#include "core/ListenerList.h"

#include <algorithm>

int ListenerList::Add(CMessageListener* listener, int keep) {
    if (m_Count >= kMaxListeners) return 0;
    if (std::find(m_List.begin(), m_List.end(), listener) != m_List.end()) {
        // Takes back a pending removal; the entry keeps its place in the order and its old m_Keep.
        listener->m_RemoveRequested = 0;
        return 1;
    }
    CriticalSectionLock lock(m_Lock);
    listener->m_Keep = keep;
    m_List.push_back(listener);
    ++m_Count;
    return 1;
}

bool ListenerList::IsRegistered(const CMessageListener* listener) const {
    return std::find(m_List.begin(), m_List.end(), listener) != m_List.end();
}

LRESULT ListenerList::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CriticalSectionLock lock(m_Lock);
    ++m_Depth;
    // Index walk: listeners added during the walk are appended and still seen.
    for (size_t i = 0; i < m_List.size(); ++i) {
        CMessageListener* l = m_List[i];
        if (l->m_RemoveRequested || l->m_Disabled) continue;
        int r = l->EventProc(hwnd, message, wParam, lParam);
        if (r != 0) {
            --m_Depth;
            Purge();
            return r;
        }
    }
    // Lowered before Purge, which does nothing while the depth is above 0.
    --m_Depth;
    Purge();
    if (m_IsDialog) return 0;
    return m_DefaultProc ? m_DefaultProc(hwnd, message, wParam, lParam) : 0;
}

void ListenerList::Purge() {
    if (m_Depth > 0) return;  // an outer dispatch is still walking
    // Compacts in place and keeps the order: A, B, C with B flagged becomes A, C, and m_Count goes
    // from 3 to 2.
    auto keepIt = m_List.begin();
    for (auto it = m_List.begin(); it != m_List.end(); ++it) {
        CMessageListener* l = *it;
        if (l->m_RemoveRequested) {
            l->m_RemoveRequested = 0;
            if (l->m_Keep != 1) l->m_Disabled = 0;
            --m_Count;
        } else {
            *keepIt++ = l;
        }
    }
    m_List.erase(keepIt, m_List.end());
}

int ListenerList::SetDisabledRange(std::uint32_t low, std::uint32_t high, int value) {
    for (CMessageListener* l : m_List)
        if (l->m_EventClass >= low && l->m_EventClass <= high && l->m_Keep != 1)
            l->m_Disabled = value;
    return 0;
}
