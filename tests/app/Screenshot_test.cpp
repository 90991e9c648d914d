// Where screenshots go and what they are called.
#include "app/Screenshot.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Stands in for the environment and the file system. PicturesFolder gets its lookups as two
// callables, so each case describes a whole desktop in two maps and the result does not depend on
// the machine running the test.
struct Desktop {
    std::map<std::string, std::string> env;
    std::map<std::string, std::string> files;
    std::string Pictures() const {
        return screenshot::PicturesFolder(
            [this](const char* name) -> std::optional<std::string> {
                // A name that is not in the map is reported as unset, which differs from a
                // variable that is set but empty.
                auto it = env.find(name);
                if (it == env.end()) return std::nullopt;
                return it->second;
            },
            [this](const std::string& path, std::string& text) {
                auto it = files.find(path);
                if (it == files.end()) return false;
                text = it->second;
                return true;
            });
    }
};

TEST(Screenshot, PicturesFolderFromTheVariableTheUserDirsFileOrHome) {
    // The comment line and the desktop entry come before the wanted line, so the reader has to
    // pass over both to find it.
    const std::string dirs =
        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // The rows follow the order of preference: an absolute XDG_PICTURES_DIR, then the entry in
    // user-dirs.dirs, then Pictures under HOME, and an empty string when not even HOME is known. A
    // relative path is skipped in favour of the fallback. The XDG_CONFIG_HOME row also covers the
    // ${HOME} spelling and a CR LF line end.
    struct Case {
        const char* what;
        Desktop desktop;
        const char* expected;
    } cases[] = {
        {"the variable first",
         {{{"HOME", "/home/p"}, {"XDG_PICTURES_DIR", "/data/pics"}},
          {{"/home/p/.config/user-dirs.dirs", dirs}}},
         "/data/pics"},
        {"user-dirs.dirs under ~/.config",
         {{{"HOME", "/home/p"}}, {{"/home/p/.config/user-dirs.dirs", dirs}}},
         "/home/p/Bilder"},
        {"user-dirs.dirs under XDG_CONFIG_HOME",
         {{{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "/cfg"}},
          {{"/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"${HOME}/Fotos\"\r\n"}}},
         "/home/p/Fotos"},
        {"a relative variable is not used",
         {{{"HOME", "/home/p"}, {"XDG_PICTURES_DIR", "pics"}}, {}},
         "/home/p/Pictures"},
        {"a file without the line",
         {{{"HOME", "/home/p"}},
          {{"/home/p/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/M\"\n"}}},
         "/home/p/Pictures"},
        {"a relative line is not used",
         {{{"HOME", "/home/p"}},
          {{"/home/p/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"Pictures\"\n"}}},
         "/home/p/Pictures"},
        {"no file", {{{"HOME", "/home/p"}}, {}}, "/home/p/Pictures"},
        {"nothing known", {{}, {}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.desktop.Pictures(), c.expected) << c.what;
}

TEST(Screenshot, FolderIsTheGamesWhenHeadlessAndVelunarUnderPicturesOtherwise) {
    EXPECT_EQ(screenshot::Folder(true, "/games/v", "/home/p/Pictures"), "/games/v/screenshots");
    EXPECT_EQ(screenshot::Folder(false, "/games/v", "/home/p/Pictures"),
              "/home/p/Pictures/velunar");
    // Without a pictures folder the result stays empty instead of turning into "/velunar" at the
    // root.
    EXPECT_EQ(screenshot::Folder(false, "/games/v", ""), "");
}

TEST(Screenshot, TwoInOneSecondGetDifferentNames) {
    std::set<std::string> taken;
    // The set plays the part of the disk. Each name is added to it after being handed out, so the
    // next call with the same stamp finds it taken and tries the next number, starting at -2.
    auto exists = [&taken](const std::string& p) { return taken.count(p) != 0; };
    std::string names[3];
    for (auto& n : names) {
        n = screenshot::FreeName("/s", "20261215-201530", exists);
        taken.insert(n);
    }
    EXPECT_EQ(names[0], "/s/velunar-20261215-201530.png");
    EXPECT_EQ(names[1], "/s/velunar-20261215-201530-2.png");
    EXPECT_EQ(names[2], "/s/velunar-20261215-201530-3.png");
}

}  // namespace
