// Message boxes of the SDL window: a modal ImGui box drawn over the last
// picture while the window keeps painting, and the system's box before the
// window exists or while another box is open. A scripted answer, when one is
// queued, takes the place of the player's.
#include <backends/imgui_impl_sdl.h>

#include <algorithm>

#include "platform/Clock.h"
#include "platform/ScriptedInput.h"
#include "platform/WindowSdl.h"

namespace platform {

// Turns any answer into one that a box with these buttons can give, for scripted answers and for
// the system's box. With MB_YESNO, IDOK becomes IDYES and IDCANCEL becomes IDNO; with MB_OK
// everything is IDOK. A zero counts as IDOK.
int MessageBoxAnswer(int answer, UINT buttons) {
    if (buttons == MB_OK) return IDOK;
    if (answer == 0) answer = IDOK;
    if (buttons == MB_YESNO) return (answer == IDOK || answer == IDYES) ? IDYES : IDNO;
    return answer == IDOK ? IDOK : IDCANCEL;
}

// Before the window exists (or inside another box): the system's box.
int SystemMessageBox(const std::string& text, const std::string& caption, UINT flags) {
    // The low four bits of the flags hold the button set, the next four the icon.
    UINT buttons = flags & 0xF;
    bool yesNo = buttons == MB_YESNO;
    // The buttons carry IDOK and IDCANCEL even when they read yes and no; MessageBoxAnswer turns
    // them into IDYES and IDNO at the end.
    SDL_MessageBoxButtonData data[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, yesNo ? "はい" : "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, yesNo ? "いいえ" : "キャンセル"},
    };
    UINT icon = flags & 0xF0;
    SDL_MessageBoxData box{};
    box.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    box.title = caption.c_str();
    box.message = text.c_str();
    // With MB_OK only the first entry of data is used.
    box.numbuttons = buttons == MB_OK ? 1 : 2;
    box.buttons = data;
    int pressed = IDOK;
    // A box that could not be shown counts as answered with its first button.
    if (SDL_ShowMessageBox(&box, &pressed) != 0) pressed = IDOK;
    return MessageBoxAnswer(pressed, buttons);
}

// Blocks until the box has an answer, running its own event loop in place of Pump. Events go to
// HandleBoxEvent, and an answer comes either from there or from a button drawn by
// DrawImGuiMessageBox; both write box.result, where 0 means still open.
int SdlWindow::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    const UINT buttons = flags & 0xF;
    if (ScriptedInput* input = GetScriptedInput()) {
        // An answer of 0 means none is scripted for this text, and the player is asked.
        if (int answer = input->TakeAnswer(FrameNumber(), text)) return MessageBoxAnswer(answer, buttons);
    }
    if (!m_Window || m_Box) return SystemMessageBox(text, caption, flags);

    SdlMessageBox box;
    box.caption = caption;
    box.flags = flags;
    // Carriage returns of "\r\n" texts would show as boxes.
    for (char c : text)
        if (c != '\r') box.text += c;
    NeedGlyphs(box.text);
    NeedGlyphs(box.caption);
    // These are the button labels of DrawImGuiMessageBox; a label changed there needs its
    // characters here too.
    NeedGlyphs("OKキャンセルはいいえ");
    // In a minimized window the box could not be seen, and the loop below would wait for an answer
    // nobody can give.
    if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(m_Window);

    // From here on a nested MessageBox call takes the system's box, as only one box can be held at
    // a time.
    m_Box = &box;
    while (box.result == 0) {
        SDL_Event e;
        // Waits at most 16 ms, so the window is redrawn about 60 times a second without events.
        // Events already waiting are handled before the next drawing, but only until one answers
        // the box; the rest stay in SDL's queue for Pump.
        if (SDL_WaitEventTimeout(&e, 16)) {
            HandleBoxEvent(e, box);
            while (box.result == 0 && SDL_PollEvent(&e)) HandleBoxEvent(e, box);
        }
        RenderFrame();
    }
    // One more frame closes the ImGui popup, then the picture alone.
    RenderFrame();
    // The box lives on this function's stack, so the pointer must be cleared before returning.
    m_Box = nullptr;
    RenderFrame();
    return box.result;
}

// Takes the place of HandleEvent while a box is open: ImGui sees every event, the box takes Enter,
// Escape and closing, and only window events and key releases can still queue messages for the
// game.
void SdlWindow::HandleBoxEvent(const SDL_Event& e, SdlMessageBox& box) {
    ImGui::SetCurrentContext(m_Imgui);
    ImGui_ImplSDL2_ProcessEvent(&e);
    const UINT buttons = box.flags & 0xF;
    const int yes = buttons == MB_YESNO ? IDYES : IDOK;
    // What Escape and the close button answer. A box with only OK has nothing to refuse, so they
    // give IDOK there.
    const int no = buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
    switch (e.type) {
        case SDL_QUIT:
            box.result = no;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                box.result = no;
            else
                HandleWindowEvent(e.window);  // activation and repaint still reach the game
            break;
        case SDL_KEYDOWN:
            // The press is the box's; its release then never reaches the game.
            if (!e.key.repeat && !(e.key.keysym.mod & KMOD_ALT)) {
                // Repeats are ignored above, so an Enter still held down from before the box
                // opened does not answer it.
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    box.result = yes;
                else if (e.key.keysym.sym == SDLK_ESCAPE)
                    box.result = no;
            }
            if (!e.key.repeat) {
                // The press is reported as not forwarded and the message is dropped; the call is
                // made for what m_Keys remembers about the key.
                KeyMessage unused;
                m_Keys.Translate(true, e.key.keysym.sym, false, false, unused);
            }
            break;
        case SDL_KEYUP: {
            // Keys the game saw pressed before the box still get their release.
            KeyMessage km;
            // Bits 30 and 31 mark a key that was down and is now released, and the low 1 is the
            // repeat count, the same layout HandleEvent builds for a release.
            if (m_Keys.Translate(false, e.key.keysym.sym, false, true, km))
                Push(km.message, km.vk, (LPARAM(3) << 30) | 1);
            break;
        }
        // Pointer moves and buttons queue nothing here, but position and button state are kept
        // current, so that MouseKeyState and ApplyStick start from the right values once the box
        // is gone.
        case SDL_MOUSEMOTION:
            m_PointerX = e.motion.x;
            m_PointerY = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
            m_PointerX = e.button.x;
            m_PointerY = e.button.y;
            m_ButtonsDown |= SDL_BUTTON(e.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            m_PointerX = e.button.x;
            m_PointerY = e.button.y;
            m_ButtonsDown &= ~SDL_BUTTON(e.button.button);
            m_ButtonsToGame &= ~SDL_BUTTON(e.button.button);
            break;
        default:
            break;
    }
}

// Draws the box centred on the picture r and stores the answer of a clicked button in box.result.
void DrawImGuiMessageBox(SdlMessageBox& box, const PictureRect& r) {
    // ImGui builds the ID only from the part starting at "###", so the popup keeps its identity
    // whatever the caption is, and the suffix is not shown.
    static const char* kPopupId = "###velunar_message_box";
    std::string title = box.caption + kPopupId;
    // OpenPopup is a one-time request, not something to repeat in each frame.
    if (!box.opened) {
        ImGui::OpenPopup(title.c_str());
        box.opened = true;
    }
    // The pivot of 0.5 puts the box's middle, not its corner, on the picture's middle, whatever
    // size the text gives it.
    ImGui::SetNextWindowPos(ImVec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, flags)) return;
    // A popup can only be closed from between its Begin and End, so an answered box needs one more
    // drawing; MessageBox does that after its loop.
    if (box.result != 0) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const UINT buttons = box.flags & 0xF;
    const UINT icon = box.flags & 0xF0;
    const float fontSize = ImGui::GetFontSize();

    // The icons are drawn from shapes sized by the font, so they scale with the text and need no
    // image.
    if (icon) {
        const float radius = fontSize * 1.0f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        ImVec2 p = ImGui::GetCursorScreenPos();
        ImVec2 c(p.x + radius, p.y + radius);
        // The strokes never get thinner than 2 pixels, so they stay visible with a small font.
        const float t = std::max(2.0f, radius * 0.22f);
        const ImU32 white = IM_COL32(255, 255, 255, 255);
        if (icon == MB_ICONERROR) {
            draw->AddCircleFilled(c, radius, IM_COL32(200, 40, 40, 255), 32);
            float d = radius * 0.42f;
            draw->AddLine(ImVec2(c.x - d, c.y - d), ImVec2(c.x + d, c.y + d), white, t);
            draw->AddLine(ImVec2(c.x - d, c.y + d), ImVec2(c.x + d, c.y - d), white, t);
        } else if (icon == MB_ICONWARNING) {
            draw->AddTriangleFilled(ImVec2(c.x, p.y), ImVec2(p.x, p.y + radius * 1.9f),
                                    ImVec2(p.x + radius * 2, p.y + radius * 1.9f),
                                    IM_COL32(240, 190, 20, 255));
            const ImU32 dark = IM_COL32(40, 40, 40, 255);
            draw->AddLine(ImVec2(c.x, p.y + radius * 0.6f), ImVec2(c.x, p.y + radius * 1.25f), dark,
                          t);
            draw->AddCircleFilled(ImVec2(c.x, p.y + radius * 1.55f), t * 0.6f, dark);
        } else if (icon == MB_ICONQUESTION) {
            draw->AddCircleFilled(c, radius, IM_COL32(40, 100, 200, 255), 32);
            ImVec2 size = ImGui::CalcTextSize("?");
            draw->AddText(ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), white, "?");
        } else {
            draw->AddCircleFilled(c, radius, IM_COL32(40, 100, 200, 255), 32);
            draw->AddCircleFilled(ImVec2(c.x, c.y - radius * 0.45f), t * 0.65f, white);
            draw->AddLine(ImVec2(c.x, c.y - radius * 0.15f), ImVec2(c.x, c.y + radius * 0.55f),
                          white, t);
        }
        // Draw list calls take up no room in the layout; this reserves the icon's square so that
        // the text starts beside it.
        ImGui::Dummy(ImVec2(radius * 2, radius * 2));
        ImGui::SameLine(0, fontSize);
    }
    // The text wraps at 70% of the picture's width, held between 10 and 32 font sizes. With a 16
    // pixel font and a 640 pixel picture that is 448, between the limits 160 and 512.
    const float wrap = std::min(fontSize * 32, std::max(fontSize * 10, r.w * 0.7f));
    ImGui::BeginGroup();
    // The wrap position counts from the window's left edge, so the cursor's place, right of the
    // icon, has to be added.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(box.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(0, fontSize * 0.5f));

    const char* labels[2] = {"OK", "キャンセル"};
    int answers[2] = {IDOK, IDCANCEL};
    int count = buttons == MB_OK ? 1 : 2;
    if (buttons == MB_YESNO) {
        labels[0] = "はい";
        labels[1] = "いいえ";
        answers[0] = IDYES;
        answers[1] = IDNO;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // Both buttons get the same width: at least 5.5 font sizes, more if the longer label needs it.
    float buttonW = fontSize * 5.5f;
    for (int i = 0; i < count; ++i)
        buttonW = std::max(buttonW, ImGui::CalcTextSize(labels[i]).x + style.FramePadding.x * 4);
    float rowW = buttonW * count + style.ItemSpacing.x * (count - 1);
    float avail = ImGui::GetContentRegionAvail().x;
    // Centres the row: 448 pixels of room and a row of 184 move it right by 132. A row that fills
    // the room stays at the left.
    if (avail > rowW) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - rowW) * 0.5f);
    for (int i = 0; i < count; ++i) {
        if (i) ImGui::SameLine();
        if (ImGui::Button(labels[i], ImVec2(buttonW, 0))) box.result = answers[i];
    }
    ImGui::EndPopup();
}

}  // namespace platform
