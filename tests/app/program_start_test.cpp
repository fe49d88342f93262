// Programs started by buttons and commands get their parameters as words
// of their own, a number's shell characters inside one of them; URLs open
// only when they are http or https, with the number encoded and never cut
// inside an escape.

#include "app/ProgramStart.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> words(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& w : list)
        out.push_back(w.toStdString());
    return out;
}

// Quotes group but do not end a word, so x"y z"w is the single word "xy zw". An empty pair of
// quotes still gives one empty word, while empty text gives none.
TEST(ProgramStart, ParametersSplitAtBlanksWithQuotesGrouping)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  a   b ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"a\tb", {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(ProgramStart::SplitArguments(c.text)), c.words) << c.text;
}

// The text is split before the number goes in, so the blank in "1 2;3" does not start a new word.
TEST(ProgramStart, NumberIsReplacedInsideItsWord)
{
    EXPECT_EQ(words(ProgramStart::BuildArguments("--to=[number] \"[number] x\" [number]", "1 2;3")),
              (std::vector<std::string>{"--to=1 2;3", "1 2;3 x", "1 2;3"}));
}

TEST(ProgramStart, ProgramGetsShellCharactersInOneArgument)
{
    TempDir dir;
    const std::string out = dir.file("args");
    const std::string script = dir.file("print-args");
    // A program that writes each argument on a line of its own.
    ASSERT_TRUE(
        WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                   out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    // If a shell ever read this number, its touch command would create the file that is looked for
    // at the end.
    const std::string number = "1;touch " + dir.file("pwned") + " $(id) `id` | &";
    ASSERT_TRUE(
        ProgramStart::Start(script, ProgramStart::BuildArguments("-n [number] \"a b\"", number)));
    // Start does not wait for the program to finish. The script moves its output into place only
    // once it is complete, so a file with content is never a partial one.
    PollUntil([&] { return !ReadFileBytes(out).empty(); }, 30000);
    EXPECT_EQ(ReadFileBytes(out), "-n\n" + number + "\na b\n");
    struct stat st;
    EXPECT_NE(stat(dir.file("pwned").c_str(), &st), 0);
}

// Replaces the opener with one that records each URL in encoded form and reports success, so no
// real browser starts. TearDown removes it because the lambda holds a pointer to the fixture.
class UrlOpening : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ProgramStart::SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            return true;
        });
    }
    void TearDown() override { ProgramStart::SetUrlOpener(nullptr); }
    std::vector<std::string> opened;
};

TEST_F(UrlOpening, OnlyHttpAndHttpsOpen)
{
    const char* refused[] = {
        "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://h/x", "",
        "smb://h/share"};
    for (const char* url : refused)
        EXPECT_FALSE(ProgramStart::OpenWebUrl(url)) << url;
    EXPECT_TRUE(ProgramStart::OpenWebUrl("http://example.com/a"));
    EXPECT_TRUE(ProgramStart::OpenWebUrl("HTTPS://example.com/b"));
    // Two entries in all show that the refused URLs never reached the opener. QUrl puts the scheme
    // in lower case, hence "https" for the second.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/a", "https://example.com/b"}));
}

TEST_F(UrlOpening, HttpQueryEncodesTheNumberEverywhere)
{
    // The plus becomes %2B and the blank %20, in both places.
    EXPECT_EQ(ProgramStart::HttpQueryUrl("https://q/?a=[number]&b=[number]", "+49 1"),
              "https://q/?a=%2B49%201&b=%2B49%201");
    // A number holding the placeholder itself is not replaced again.
    EXPECT_EQ(ProgramStart::HttpQueryUrl("http://q/[number]", "[number]"), "http://q/%5Bnumber%5D");
}

TEST_F(UrlOpening, LongNumberStopsBeforeAnEscapeThatNoLongerFits)
{
    // 1 + 340 escapes = 1021 characters; the next escape would pass 1023.
    const std::string url = ProgramStart::HttpQueryUrl("[number]", "a" + std::string(400, '+'));
    EXPECT_EQ(url.size(), 1021u);
    // The text ends with a whole escape, not with a part of one.
    EXPECT_EQ(url.substr(url.size() - 3), "%2B");
    // Exactly 341 escapes fit.
    EXPECT_EQ(ProgramStart::HttpQueryUrl("[number]", std::string(400, '+')).size(), 1023u);
}

// note.txt and run.sh lie in the same folder and differ in the execute permission that decides
// here. An accepted document goes through the same opener as a file URL, a scheme OpenWebUrl
// refuses.
TEST_F(UrlOpening, DocumentsOpenOnlyAsRegularNonExecutableFiles)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.file("note.txt"), "x"));
    ASSERT_TRUE(WriteFileBytes(dir.file("run.sh"), "#!/bin/sh\n"));
    ASSERT_EQ(chmod(dir.file("run.sh").c_str(), 0700), 0);
    EXPECT_TRUE(ProgramStart::OpenDocument(dir.file("note.txt")));
    EXPECT_FALSE(ProgramStart::OpenDocument(dir.file("run.sh")));
    EXPECT_FALSE(ProgramStart::OpenDocument(dir.path()));
    EXPECT_FALSE(ProgramStart::OpenDocument(dir.file("missing")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + dir.file("note.txt"));
}

} // namespace
