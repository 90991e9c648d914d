// The menu bar's model, kept by both windows: the items with their enabled,
// checked and text state, looked up by command id. The SDL window draws it;
// the headless window only keeps it, so the game's menu updates can be
// checked without a display.
//
// Results: the setters return true when an item has the id, false (nothing
// changed) when none has.
#pragma once
#include <string>
#include <vector>

namespace platform {

// One entry of the menu bar. Texts are UTF-8 and may carry a "&" mnemonic
// marker, which is not drawn.
struct MenuItem {
    int id = 0;        // command id sent as WM_COMMAND; 0 for popups and separators
    std::string text;  // empty for a separator
    bool enabled = true;
    bool checked = false;
    std::vector<MenuItem> children;  // non-empty: a popup
    bool IsSeparator() const { return text.empty() && id == 0 && children.empty(); }
};

class MenuModel {
  public:
    void Set(const std::vector<MenuItem>& items) { m_Items = items; }
    const std::vector<MenuItem>& Items() const { return m_Items; }
    bool Empty() const { return m_Items.empty(); }

    [[nodiscard]] bool SetEnabled(int id, bool enabled);
    [[nodiscard]] bool SetChecked(int id, bool checked);
    [[nodiscard]] bool SetText(int id, const std::string& textUtf8);
    // The item with the command id (searched through the popups), or null.
    const MenuItem* Find(int id) const;

  private:
    std::vector<MenuItem> m_Items;
};

MenuItem* FindMenuItemIn(std::vector<MenuItem>& items, int id);
const MenuItem* FindMenuItemIn(const std::vector<MenuItem>& items, int id);
// "セーブ(&S)" -> "セーブ(S)"; "&&" -> "&".
std::string StripMnemonic(const std::string& text);

}  // namespace platform
