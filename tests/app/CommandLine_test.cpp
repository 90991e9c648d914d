#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool ParseArgs(std::vector<const char*> args, CommandLine& cl, std::string& error) {
    args.insert(args.begin(), "velunar");
    return cl.Parse(static_cast<int>(args.size()), const_cast<char**>(args.data()), error);
}

TEST(CommandLine, DibSwitchIsCaseSensitiveSubstringAnywhere) {
    struct {
        std::vector<const char*> args;
        bool dib;
    } cases[] = {
        {{"/USEDIB"}, true},          {{"-USEDIB"}, true}, {{"x-USEDIBy"}, true},
        {{"/usedib"}, false},         {{}, false},         {{"--headless", "/USESYSTEM"}, false},
    };
    for (const auto& c : cases) {
        CommandLine cl;
        std::string error;
        EXPECT_TRUE(ParseArgs(c.args, cl, error)) << error;
        EXPECT_EQ(cl.useDib, c.dib);
    }
}

TEST(CommandLine, HarnessOptions) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(ParseArgs({"--game", "demo", "--headless", "--virtual-clock", "--seed", "7",
                           "--snapshot", "10:a.png", "--snapshot", "20:b.png", "--quit-after",
                           "30", "--scale", "2", "--start", "main.txt"},
                          cl, error))
        << error;
    EXPECT_EQ(cl.gameDir, "demo");
    EXPECT_TRUE(cl.headless && cl.virtualClock && cl.hasSeed && cl.hasQuitAfter);
    EXPECT_EQ(cl.seed, 7u);
    ASSERT_EQ(cl.snapshots.size(), 2u);
    EXPECT_EQ(cl.snapshots[1].first, 20u);
    EXPECT_EQ(cl.snapshots[1].second, "b.png");
    EXPECT_EQ(cl.quitAfter, 30u);
    EXPECT_EQ(cl.scale, 2);
    EXPECT_EQ(cl.startScript, "main.txt");
    EXPECT_TRUE(cl.textHook.empty());  // off unless asked for
    CommandLine hooked;
    ASSERT_TRUE(ParseArgs({"--text-hook", "stdout"}, hooked, error)) << error;
    EXPECT_EQ(hooked.textHook, "stdout");
}

TEST(CommandLine, BadValuesAreRejected) {
    std::vector<std::vector<const char*>> bad = {
        {"--seed", "x"}, {"--snapshot", "10"}, {"--snapshot", ":a.png"}, {"--scale", "0"},
        {"--quit-after"}, {"--bogus"}, {"--text-hook"}, {"--text-hook", ""}};
    for (const auto& args : bad) {
        CommandLine cl;
        std::string error;
        EXPECT_FALSE(ParseArgs(args, cl, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
