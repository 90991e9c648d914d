/*
 * Checks how CommandLine turns an argument list into fields, which lists it refuses, and that its
 * help text keeps up with the parser. Most tests go through ParseArgs, which supplies the program
 * name and passes on the result and error text. The help test instead reads the parser's source
 * from the source tree, so that tree must be present when the tests run.
 */
#include "app/CommandLine.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list is taken by value, so adding the program name leaves the caller's cases unchanged.
// Parse wants char**, hence the cast.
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
    // In order: a seed that is no number, a snapshot without a colon, one with nothing before the
    // colon, a zero scale, a missing value, an unknown option, and a text hook with its value
    // missing or empty.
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

namespace {

TEST(CommandLine, PlayerFolderAndWindowOptions) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(ParseArgs({"--data-dir", "/tmp/x", "--smooth"}, cl, error)) << error;
    EXPECT_EQ(cl.dataDir, "/tmp/x");
    EXPECT_TRUE(cl.smooth);
    // The scale reads 1 here too, so hasScale is what tells an absent option from an explicit 1.
    EXPECT_FALSE(cl.hasScale);
    EXPECT_EQ(cl.scale, 1);
    CommandLine scaled;
    ASSERT_TRUE(ParseArgs({"--scale", "3"}, scaled, error)) << error;
    EXPECT_TRUE(scaled.hasScale);
    EXPECT_FALSE(ParseArgs({"--data-dir"}, scaled, error));
}

// Every option the parser knows has a line of its own in the help: the
// parser's option names are read from its source.
TEST(CommandLine, HelpHasOneLinePerOption) {
    std::string source;
    ASSERT_TRUE(platform::ReadWholeFile(VELUNAR_SOURCE_DIR "/src/app/CommandLine.cpp", source));
    const std::string usage = CommandLine::Usage();
    int seen = 0;
    for (std::size_t at = source.find("a == \"--"); at != std::string::npos;
         at = source.find("a == \"--", at + 1)) {
        // Skips the six characters up to and including the opening quote, so the name keeps its
        // dashes: a == "--seed" gives --seed.
        const std::size_t start = at + 6, end = source.find('"', start);
        const std::string option = source.substr(start, end - start);
        ++seen;
        // The line break and indent before the name and the space after it keep a mention inside
        // another option's text, or a longer name with the same beginning, from passing.
        EXPECT_NE(usage.find("\n  " + option + " "), std::string::npos)
            << option << " has no line of its own in the help";
    }
    // Without this floor the loop would pass having checked nothing if the parser's comparisons
    // were written differently.
    EXPECT_GE(seen, 20) << "the option names were not found in the parser's source";
}

}  // namespace
