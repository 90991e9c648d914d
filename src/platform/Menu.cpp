/*
 * Finds menu items by command id, changes their state in place, and takes the mnemonic markers out
 * of a text. The setters and Find share one depth-first search, so an id used twice reaches the
 * first item in menu order.
 */
#include "platform/Menu.h"

namespace platform {

bool MenuModel::SetEnabled(int id, bool enabled) {
    MenuItem* item = FindMenuItemIn(m_Items, id);
    if (!item) return false;
    item->enabled = enabled;
    return true;
}

bool MenuModel::SetChecked(int id, bool checked) {
    MenuItem* item = FindMenuItemIn(m_Items, id);
    if (!item) return false;
    item->checked = checked;
    return true;
}

bool MenuModel::SetText(int id, const std::string& textUtf8) {
    MenuItem* item = FindMenuItemIn(m_Items, id);
    if (!item) return false;
    item->text = textUtf8;
    return true;
}

const MenuItem* MenuModel::Find(int id) const { return FindMenuItemIn(m_Items, id); }

MenuItem* FindMenuItemIn(std::vector<MenuItem>& items, int id) {
    for (auto& item : items) {
        // Popups and separators share id 0, so 0 matches no item.
        if (item.id == id && id != 0) return &item;
        if (MenuItem* found = FindMenuItemIn(item.children, id)) return found;
    }
    return nullptr;
}

const MenuItem* FindMenuItemIn(const std::vector<MenuItem>& items, int id) {
    // Casting const away is sound because the search itself writes nothing.
    return FindMenuItemIn(const_cast<std::vector<MenuItem>&>(items), id);
}

std::string StripMnemonic(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // "A&&B" gives "A&B"; a single marker is dropped, also at the very end.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace platform
