/*
 * Owns the platform window and routes its messages: WndProc gives each one to the listener list,
 * whose fallback is DefWindowProc. A close command passes through twice, first as SC_CLOSE and
 * then as a posted WM_CLOSE, before Destroy runs.
 */
#include "app/NVXWindow.h"

#include "core/ErrorLog.h"

namespace {
// DefWindowProc is static and reaches the window through this pointer.
CNVXWindow* g_MainWindow = nullptr;
}

CNVXWindow::CNVXWindow() {
    m_ListenerName = "CNVXWindow";
    m_Listeners.SetDefaultProc(&CNVXWindow::DefWindowProc);
}

CNVXWindow::~CNVXWindow() {
    if (g_MainWindow == this) g_MainWindow = nullptr;
}

int CNVXWindow::Create(const platform::WindowOptions& options, bool headless) {
    m_Platform = headless ? platform::CreateHeadlessWindow() : platform::CreateSdlWindow();
    if (!m_Platform || !m_Platform->Create(options)) {
        m_Platform.reset();
        return 0;
    }
    m_Handle = m_Platform->Handle();
    g_MainWindow = this;
    platform::SetActiveWindow(m_Platform.get());
    m_Listeners.Add(this, 1);
    return 1;
}

void CNVXWindow::Destroy() {
    if (!m_Platform || !m_Handle) return;
    HWND h = m_Handle;
    // Sent while the handle and the platform window still exist, because a listener posts the quit
    // message through them. The platform object outlives Destroy, so that message can still be
    // fetched.
    WndProc(h, WM_DESTROY, 0, 0);
    m_Handle = nullptr;
    platform::SetActiveWindow(nullptr);
    m_Platform->Destroy();
}

LRESULT CNVXWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == m_Swallowed && m_Swallowed != 0) return 0;
    return m_Listeners.Dispatch(hwnd, message, wParam, lParam);
}

LRESULT CNVXWindow::DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CNVXWindow* w = g_MainWindow;
    if (!w) return 0;
    if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) {
        // Posted rather than destroyed directly, so listeners see WM_CLOSE before the default
        // does.
        if (w->m_Platform) w->m_Platform->PostMessage(WM_CLOSE, 0, 0);
    } else if (message == WM_CLOSE) {
        w->Destroy();
    } else if (message == WM_SYSCOMMAND && wParam == SC_MINIMIZE) {
        if (w->m_Platform) w->m_Platform->Minimize();
    }
    return 0;
}
