// The main window object: the platform window, its listener list and the
// window procedure that hands every message to the listeners.
#pragma once
#include <memory>

#include "core/ListenerList.h"
#include "core/MessageListener.h"
#include "platform/Window.h"

class CNVXWindow : public CMessageListener {
public:
    CNVXWindow();
    ~CNVXWindow() override;

    // Makes the platform window (headless or SDL). 1 on success, 0 on failure.
    int Create(const platform::WindowOptions& options, bool headless);
    // Sends WM_DESTROY to the listeners and closes the platform window.
    void Destroy();
    bool Exists() const { return m_Platform && m_Handle; }

    // The window procedure: swallowed message -> 0, else the listeners.
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void SetSwallowedMessage(UINT message) { m_Swallowed = message; }
    UINT SwallowedMessage() const { return m_Swallowed; }

    ListenerList& Listeners() { return m_Listeners; }
    HWND Handle() const { return m_Handle; }
    platform::IWindow* Platform() { return m_Platform.get(); }

    // Default handling of a message nobody consumed: the close command asks the
    // window to close, and closing destroys it.
    static LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    UINT m_Swallowed = 0;
    ListenerList m_Listeners;
    std::unique_ptr<platform::IWindow> m_Platform;
    HWND m_Handle = nullptr;
};
