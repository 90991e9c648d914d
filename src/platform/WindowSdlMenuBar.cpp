// The menu bar: the window's menu model drawn as an ImGui menu bar (popups,
// separators, check marks, greyed items), and the model's updates, which also
// make sure the font has every glyph of the texts.
#include <imgui.h>

#include "platform/WindowSdl.h"

namespace platform {
namespace {

// Draws one level of the menu and calls itself for each open submenu. An item with children only
// opens its submenu, so its own id is not reported.
void DrawMenuItems(const std::vector<MenuItem>& items, void (*onCommand)(void*, int), void* user) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        // Two items with the same text would share an ImGui ID; the index on the ID stack keeps
        // them apart.
        ImGui::PushID(static_cast<int>(i));
        if (item.IsSeparator()) {
            ImGui::Separator();
        } else {
            std::string label = StripMnemonic(item.text);
            if (!item.children.empty()) {
                // EndMenu may only follow a BeginMenu that returned true.
                if (ImGui::BeginMenu(label.c_str(), item.enabled)) {
                    DrawMenuItems(item.children, onCommand, user);
                    ImGui::EndMenu();
                }
            } else if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, item.enabled)) {
                // This runs in the middle of the ImGui frame, with the loop still holding a
                // reference into items, so a handler must not change the menu's vectors from here.
                onCommand(user, item.id);
            }
        }
        ImGui::PopID();
    }
}

}  // namespace

// Hosts the bar in a borderless window as wide as the viewport, placed top pixels below its upper
// edge. A negative top moves part of the bar out of view.
void DrawImGuiMenuBar(const MenuModel& menu, float top, float height, void (*onCommand)(void*, int),
                      void* user) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + top));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##velunar_menubar", nullptr, flags)) {
        // The zero paddings are for the host window alone. Popped before the items are drawn, they
        // do not reach the popups.
        ImGui::PopStyleVar(4);
        if (ImGui::BeginMenuBar()) {
            DrawMenuItems(menu.Items(), onCommand, user);
            ImGui::EndMenuBar();
        }
    } else {
        ImGui::PopStyleVar(4);
    }
    // ImGui wants End after Begin whatever Begin returned.
    ImGui::End();
}

void SdlWindow::SetMenu(const std::vector<MenuItem>& menu) {
    // Read before Set replaces the model, so the change between bar and no bar can be seen.
    bool hadBar = !m_Menu.Empty();
    m_Menu.Set(menu);
    NeedMenuGlyphs(m_Menu.Items());
    // The bar sits above the client area: the window grows or shrinks by it.
    if (hadBar != !m_Menu.Empty()) ResizeWindow();
    m_NeedRepaint = true;
}

// Returns false, with no glyphs requested, when the model does not take the text.
bool SdlWindow::SetMenuItemText(int id, const std::string& text) {
    if (!m_Menu.SetText(id, text)) return false;
    NeedGlyphs(text);
    return true;
}

void SdlWindow::NeedMenuGlyphs(const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        NeedGlyphs(item.text);
        NeedMenuGlyphs(item.children);
    }
}

}  // namespace platform
