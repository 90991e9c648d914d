/*
 * Checks that the log remembers its last message even while disabled, and that once enabled it
 * appends time-stamped lines to the file.
 */
#include "core/ErrorLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/Files.h"

TEST(ErrorLog, DisabledKeepsLastMessageOnlyEnabledAppendsStampedLines) {
    CErrorLog log;
    std::string path = ::testing::TempDir() + "errorlog_test.txt";
    std::remove(path.c_str());
    log.SetFileName(path);
    log.Printf("CDraw %d", 3);
    EXPECT_STREQ(log.LastMessage(), "CDraw 3");
    EXPECT_FALSE(platform::FileExists(path));

    log.SetEnabled(1);
    log.WriteLine("first");
    log.WriteInt(42);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    // The match covers the whole file, so it also shows that the message printed while disabled
    // was not added later.
    std::regex line(R"((\d\d/\d\d/\d\d \d\d:\d\d:\d\d) : first\n(\d\d/\d\d/\d\d \d\d:\d\d:\d\d) : 42\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;

    // Over-long texts are cut at 511 characters.
    log.Printf("%s", std::string(600, 'x').c_str());
    EXPECT_EQ(std::string(log.LastMessage()).size(), 511u);
    std::remove(path.c_str());
}
