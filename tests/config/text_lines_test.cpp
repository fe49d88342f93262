/*
 * Checks that text is brought to CR LF line ends, from a string or a file, and that loading
 * returns 0 or an errno value. An unterminated last line gains CR LF, while empty text stays
 * empty.
 */
#include "config/TextLines.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

TEST(TextLines, EveryLineEndsWithCrLf)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r\nc\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"\n", "\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"\n\r", "\r\n\r\n"}, // LF then a lone CR: two empty lines
        {std::string("nul\0byte", 8), std::string("nul\0byte\r\n", 10)},
    };
    // PrintToString escapes control characters, so CR, LF and NUL stay visible in a failure
    // message.
    for (const auto& [text, want] : cases)
        EXPECT_EQ(CrLfLines(text), want) << "for " << testing::PrintToString(text);
}

TEST(TextLines, LoadsFilesAsLinesAndReportsFailures)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.file("unix.lua"), "print(1)\nprint(2)"));
    std::string text = "old";
    EXPECT_EQ(LoadTextLines(dir.file("unix.lua"), text), 0);
    EXPECT_EQ(text, "print(1)\r\nprint(2)\r\n");

    ASSERT_TRUE(WriteFileBytes(dir.file("empty.lua"), ""));
    EXPECT_EQ(LoadTextLines(dir.file("empty.lua"), text), 0);
    EXPECT_EQ(text, "");

    // Refilled so that the check below proves a failed load clears the caller's text.
    text = "old";
    EXPECT_EQ(LoadTextLines(dir.file("missing.lua"), text), ENOENT);
    EXPECT_EQ(text, "");
    EXPECT_EQ(LoadTextLines(dir.path(), text), EISDIR);
    // A plain blocking open of a FIFO waits for a writer, and none exists here, so the load must
    // refuse it without hanging.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(LoadTextLines(dir.file("fifo"), text), EINVAL);
}
