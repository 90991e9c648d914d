/*
 * Checks that menu items can be changed and looked up by command id, first on a bare MenuModel and
 * then through a headless window. Both tests load the same small tree, so ids nested in a popup
 * (101, 102) and an id at the top level (201) are covered. Setters answer with a bool whether the
 * id was found, and a lookup afterwards confirms the stored state.
 */
#include "platform/Menu.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Window.h"

using platform::MenuItem;
using platform::MenuModel;

namespace {

MenuItem Item(int id, const std::string& text, std::vector<MenuItem> children = {}) {
    MenuItem item;
    item.id = id;
    item.text = text;
    item.children = std::move(children);
    return item;
}

// File > (Save, separator, Quit); System (a top-level command).
std::vector<MenuItem> SampleMenu() {
    return {Item(0, "ファイル(&F)", {Item(101, "セーブ(&S)"), MenuItem{}, Item(102, "終了(&X)")}),
            Item(201, "システム(&S)")};
}

}  // namespace

TEST(MenuModel, SettersReachNestedItemsAndRefuseUnknownIds) {
    MenuModel menu;
    EXPECT_TRUE(menu.Empty());
    EXPECT_FALSE(menu.SetEnabled(101, false));  // nothing set yet

    menu.Set(SampleMenu());
    EXPECT_FALSE(menu.Empty());
    EXPECT_TRUE(menu.SetEnabled(101, false));
    EXPECT_TRUE(menu.SetChecked(201, true));
    EXPECT_TRUE(menu.SetText(102, "やめる(&X)"));
    // ASSERT, because the lines below dereference the result and a null would crash the whole test
    // program.
    ASSERT_NE(menu.Find(101), nullptr);
    EXPECT_FALSE(menu.Find(101)->enabled);
    EXPECT_TRUE(menu.Find(201)->checked);
    EXPECT_EQ(menu.Find(102)->text, "やめる(&X)");

    // Id 0 marks popups and separators: never a command.
    EXPECT_EQ(menu.Find(0), nullptr);
    EXPECT_FALSE(menu.SetEnabled(0, false));
    // Items()[0] is the popup with id 0, so a setter that matched id 0 would have disabled it.
    EXPECT_TRUE(menu.Items()[0].enabled);
    EXPECT_FALSE(menu.SetText(999, "x"));
    EXPECT_EQ(menu.Find(999), nullptr);

    // A new menu replaces the old state.
    menu.Set(SampleMenu());
    EXPECT_TRUE(menu.Find(101)->enabled);
}

TEST(MenuModel, HeadlessWindowKeepsTheSameState) {
    auto window = platform::CreateHeadlessWindow();
    platform::WindowOptions options;
    ASSERT_TRUE(window->Create(options));
    window->SetMenu(SampleMenu());
    EXPECT_TRUE(window->SetMenuItemEnabled(102, false));
    EXPECT_TRUE(window->SetMenuItemChecked(201, true));
    EXPECT_FALSE(window->SetMenuItemText(999, "x"));
    ASSERT_NE(window->FindMenuItem(102), nullptr);
    EXPECT_FALSE(window->FindMenuItem(102)->enabled);
    EXPECT_TRUE(window->FindMenuItem(201)->checked);
    EXPECT_EQ(window->FindMenuItem(0), nullptr);
}
