// The window without a display: a message queue, the last picture for
// snapshots (fetched only when one is taken), a menu model, and message boxes answered from the
// scripted input (OK when nothing is queued).
#include <cstring>
#include <deque>

#include "platform/Clock.h"
#include "platform/FrameOverlay.h"
#include "platform/ScriptedInput.h"
#include "platform/Snapshot.h"
#include "platform/Window.h"

namespace platform {
namespace {

// Keeps window state in memory behind IWindow: messages go through m_Queue, and pictures come
// either at once through Present or as a callback that PresentLater stores until SaveSnapshot
// needs it. Calls that would only affect a real screen do nothing.
class HeadlessWindow final : public IWindow {
  public:
    bool Create(const WindowOptions& options) override {
        m_Width = options.width;
        m_Height = options.height;
        // The frame is kept only once something asks for a picture of it.
        m_Frame.clear();
        m_FullScreen = options.startFullScreen;
        m_Created = true;
        return true;
    }
    // Only the handle goes away; queued messages and the last frame stay in place.
    void Destroy() override { m_Created = false; }
    HWND Handle() const override {
        // The object's own address serves as a non-null token. It is no system window, so only
        // comparing it or testing it for null makes sense.
        return m_Created ? reinterpret_cast<HWND>(const_cast<HeadlessWindow*>(this)) : nullptr;
    }
    bool IsHeadless() const override { return true; }

    bool PeekMessage(MSG* msg) override {
        if (m_Queue.empty()) return false;
        if (msg) *msg = m_Queue.front();
        return true;
    }
    // Never waits. An empty queue also gives true and leaves *msg untouched, so only PeekMessage
    // tells whether a message is there. False means WM_QUIT was taken.
    bool GetMessage(MSG* msg) override {
        if (m_Queue.empty()) return true;
        MSG m = m_Queue.front();
        m_Queue.pop_front();
        if (msg) *msg = m;
        return m.message != WM_QUIT;
    }
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_Queue.push_back(MSG{Handle(), message, wParam, lParam});
    }
    void PostQuitMessage(int exitCode) override {
        m_Queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
    }

    // Keeps just the newest callback, replacing an unused one, and runs nothing here. What the
    // callback refers to must stay valid until a Present or a snapshot.
    bool PresentLater(const std::function<void()>& presentNow) override {
        m_Later = presentNow;
        return true;
    }
    void Present(const std::uint32_t* pixels, int width, int height, int pitch) override {
        // This picture supersedes any still waiting, so a later snapshot must not run the old
        // callback over it.
        m_Later = nullptr;
        // The empty check matters after Create, which sets the size but clears the frame: a first
        // picture of that same size would otherwise be copied into no storage.
        if (width != m_Width || height != m_Height || m_Frame.empty()) {
            m_Width = width;
            m_Height = height;
            m_Frame.assign(static_cast<size_t>(width) * height, 0);
        }
        // pitch counts pixels, not bytes, and the copy is packed. With width 800 and pitch 1024,
        // row 2 is read from pixel 2048 and written at 1600.
        for (int y = 0; y < height; ++y)
            std::memcpy(&m_Frame[static_cast<size_t>(y) * width],
                        pixels + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 4);
        ComposeFrameOverlay(m_Frame.data(), width, height, width);
    }
    bool SaveSnapshot(const std::string& path) const override {
        if (m_Later) {
            // Presenting replaces m_Later: call a copy.
            const std::function<void()> presentNow = m_Later;
            // The callback is expected to call Present, which fills m_Frame and clears m_Later;
            // that is why m_Later is mutable in a const method.
            presentNow();
        }
        if (m_Frame.empty()) {
            // Nothing was presented yet: the window is black.
            const std::vector<std::uint32_t> black(static_cast<size_t>(m_Width) * m_Height, 0);
            return WritePng(path, black.data(), m_Width, m_Height, m_Width);
        }
        return WritePng(path, m_Frame.data(), m_Width, m_Height, m_Width);
    }

    void Show() override {}
    void Minimize() override {}
    void BringToFront() override {}
    void SetFullScreen(bool on) override { m_FullScreen = on; }
    bool IsFullScreen() const override { return m_FullScreen; }
    int DesktopWidth() const override { return 1920; }
    int DesktopHeight() const override { return 1080; }

    void SetCapture() override {}
    void ReleaseCapture() override {}
    // No pointer exists to move, so the move is queued as a message with x in the low 16 bits and
    // y in the high: (10, 2) gives 0x0002000A.
    void SetCursorPos(int x, int y) override { PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    void ShowCursor(bool) override {}

    void SetMenu(const std::vector<MenuItem>& menu) override { m_Menu.Set(menu); }
    bool SetMenuItemEnabled(int id, bool enabled) override {
        return m_Menu.SetEnabled(id, enabled);
    }
    bool SetMenuItemChecked(int id, bool checked) override {
        return m_Menu.SetChecked(id, checked);
    }
    bool SetMenuItemText(int id, const std::string& text) override {
        return m_Menu.SetText(id, text);
    }
    const MenuItem* FindMenuItem(int id) const override { return m_Menu.Find(id); }

    int MessageBox(const std::string& text, const std::string&, UINT flags) override {
        ScriptedInput* input = GetScriptedInput();
        // Taken before the buttons are looked at, so a box with only OK asks the script too. 0
        // stands for no answer.
        int answer = input ? input->TakeAnswer(FrameNumber(), text) : 0;
        // The low four bits select the button set; icon bits drop out, so MB_YESNO with a question
        // icon, 0x24, gives 4, MB_YESNO.
        UINT buttons = flags & 0xF;
        if (buttons == MB_OK) return IDOK;
        if (answer == 0) answer = IDOK;
        // Yes/No boxes translate the scripted IDOK to IDYES and anything else to IDNO.
        if (buttons == MB_YESNO) return answer == IDOK ? IDYES : IDNO;
        return answer;
    }

  private:
    bool m_Created = false;
    bool m_FullScreen = false;
    int m_Width = 800, m_Height = 600;
    std::vector<std::uint32_t> m_Frame;
    mutable std::function<void()> m_Later;  // presents the picture not handed over yet
    std::deque<MSG> m_Queue;
    MenuModel m_Menu;
};

}  // namespace

std::unique_ptr<IWindow> CreateHeadlessWindow() { return std::make_unique<HeadlessWindow>(); }

}  // namespace platform
