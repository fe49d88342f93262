/*
 * Runs the logger against real files in a temporary directory: cutting, line ends, buffering,
 * rotation, reopening and printing from several threads. A printed text goes to the log file,
 * where each line break is stored as CR LF, and to the callback, which gets it with a bare line
 * feed, so many tests compare both. File content is read after Close, after a rotation or with
 * flushing on, since lines may otherwise still be buffered. The logger is one shared instance,
 * which the fixture closes and destroys around each test.
 */
#include "config/Log.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test starts from a fresh instance with no file and no callback.
class LogTest : public ::testing::Test
{
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // Close has to come first: an open file outlives Destroy, so without it the next test
        // would start with this test's file still open.
        CLog::Instance()->Close();
        CLog::Destroy();
    }

    // Fetched anew on each call, so that a test may call Destroy and go on without holding a
    // pointer to the old instance.
    static CLog* log() { return CLog::Instance(); }

    // Collects every line the callback receives.
    void installCollector()
    {
        // The callback refers to this fixture, so it must not outlive the test; reset drops it
        // together with the instance. The push_back has no lock of its own and relies on Print
        // making the call under the logger's lock.
        log()->callbackLog = [this](const char* text) { received.push_back(text); };
    }

    std::string path(const std::string& name) const { return dir.file(name); }
    bool exists(const std::string& name) const { return fs::exists(path(name)); }
    std::string content(const std::string& name) const { return ReadFileBytes(path(name)); }

    TempDir dir;
    std::vector<std::string> received;
};

// Splits at CR LF only, so a bare line feed stays inside its line. A rest without a line end is
// marked, which keeps a torn last line from comparing equal: "a\r\nb" gives "a" and
// "b<unterminated>".
std::vector<std::string> splitCrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start) + "<unterminated>");
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

TEST_F(LogTest, LongTextsAreCutTo2046CharactersInFileAndCallback)
{
    struct Case
    {
        size_t length;
        size_t kept;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2045, 2045}, {2046, 2046}, {2047, 2046}, {5000, 2046}};
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        std::string text;
        // The running alphabet makes a shifted or repeated piece visible, which a text of one
        // repeated letter would hide.
        for (size_t i = 0; i < c.length; i++)
            text += static_cast<char>('a' + i % 26);
        std::string name = "cut" + std::to_string(c.length) + ".log";
        ASSERT_EQ(0, log()->SetLogToFile(path(name)));
        received.clear();
        installCollector();
        log()->Print("%s", text.c_str());
        log()->Close();
        std::string expected = text.substr(0, c.kept);
        EXPECT_EQ(content(name), expected);
        // This holds for length 0 as well: printing an empty text still calls the callback once.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], expected);
    }
}

// A cut line keeps its line end: what is logged next starts a line of its own.
TEST_F(LogTest, CutTextKeepsItsLineEnd)
{
    installCollector();
    ASSERT_EQ(0, log()->SetLogToFile(path("end.log")));
    const std::string longLine(3000, 'x');
    log()->Print("%s\n", longLine.c_str());
    log()->Print("%s", (std::string(2046, 'y') + "\n").c_str()); // 2047 with its end
    log()->Print("next\n");
    log()->Close();
    // The line end takes one of the 2046 characters, which leaves 2045 for the text. On disk the
    // line has 2047 bytes, so the limit counts characters as printed and not bytes as stored.
    const std::string first = std::string(2045, 'x') + "\n";
    const std::string second = std::string(2045, 'y') + "\n";
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], first);
    EXPECT_EQ(received[1], second);
    EXPECT_EQ(received[2], "next\n");
    EXPECT_EQ(content("end.log"),
              std::string(2045, 'x') + "\r\n" + std::string(2045, 'y') + "\r\nnext\r\n");
}

TEST_F(LogTest, FileStoresEachLineBreakAsCrLfAndCallbackGetsTheLineAsPrinted)
{
    installCollector();
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("first %d\n", 1);
    log()->Print("two\nlines\n");
    log()->Print("%s", "no end");
    log()->Close();
    // Print adds no line end of its own, so "no end" stays unterminated in both places.
    EXPECT_EQ(content("x.log"), "first 1\r\ntwo\r\nlines\r\nno end");
    EXPECT_EQ(received, (std::vector<std::string>{"first 1\n", "two\nlines\n", "no end"}));
}

TEST_F(LogTest, NewFileIsReadableByItsOwnerOnly)
{
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("secret\n");
    struct stat st
    {
    };
    ASSERT_EQ(0, stat(path("x.log").c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The file started by rotation as well.
    log()->SetMaxFileSize(1);
    log()->SetLogRotateCnt(1);
    // This passes the limit of one byte, so the first file moves to x.log.1 and the x.log checked
    // next is a newly created one.
    log()->Print("rotate now\n");
    ASSERT_TRUE(exists("x.log.1"));
    ASSERT_EQ(0, stat(path("x.log").c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, FlushPutsEachLineOnDiskAtOnce)
{
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->SetFlush(true);
    log()->Print("one\n");
    // Read while the file is still open: without flushing, the line might not have reached the
    // disk yet.
    EXPECT_EQ(content("x.log"), "one\r\n");
    log()->Print("two\n");
    EXPECT_EQ(content("x.log"), "one\r\ntwo\r\n");
}

// The size on disk counts CR LF as two bytes; equal to the limit keeps the
// file, one byte more rotates it with the line that passed the limit.
TEST_F(LogTest, RotatesOnlyWhenTheFileGrowsPastTheLimit)
{
    struct Case
    {
        const char* line;
        bool rotated;
    };
    const Case cases[] = {
        {"1234567890", false}, // 10 bytes: equal to the limit
        {"12345678901", true}, // 11 bytes
        {"12345678\n", false}, // 8 + CR LF = 10
        {"123456789\n", true}, // 9 + CR LF = 11
        {"1234567\n\n", true}, // 9 characters, 11 bytes on disk
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string name = "size" + std::to_string(i++) + ".log";
        ASSERT_EQ(0, log()->SetLogToFile(path(name)));
        log()->SetMaxFileSize(10);
        log()->SetLogRotateCnt(1);
        log()->Print("%s", c.line);
        log()->Close();
        std::string onDisk;
        // Builds the expected bytes with each line feed counted twice: "1234567\n\n" becomes 7 + 4
        // = 11 bytes and passes the limit of 10.
        for (const char* p = c.line; *p; p++)
            onDisk += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
        if (c.rotated) {
            EXPECT_EQ(content(name + ".1"), onDisk);
            // The fresh file is there right after the rotation, without waiting for another Print.
            EXPECT_TRUE(exists(name));
            EXPECT_EQ(content(name), "");
        } else {
            EXPECT_FALSE(exists(name + ".1"));
            EXPECT_EQ(content(name), onDisk);
        }
    }
}

TEST_F(LogTest, RotationShiftsTheOldFilesAndDropsTheOldest)
{
    // The 90 bytes already present must count towards the limit. The new line has only 22, so the
    // rotation below happens only if the size of an existing file is taken into account on
    // opening.
    ASSERT_TRUE(WriteFileBytes(path("x.log"), std::string(90, 'A')));
    ASSERT_TRUE(WriteFileBytes(path("x.log.1"), "former one"));
    ASSERT_TRUE(WriteFileBytes(path("x.log.2"), "former two"));
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->SetMaxFileSize(100);
    log()->SetLogRotateCnt(2);

    log()->Print("%s\n", "this line passes 100"); // 90 + 20 + 2 bytes
    // The old files have to move from the highest number down: .1 goes to .2, replacing "former
    // two", before the current file takes .1. The other way round "former one" would be
    // overwritten.
    EXPECT_EQ(content("x.log.2"), "former one");
    EXPECT_EQ(content("x.log.1"), std::string(90, 'A') + "this line passes 100\r\n");
    EXPECT_TRUE(exists("x.log"));
    EXPECT_EQ(content("x.log"), "");
    EXPECT_FALSE(exists("x.log.3"));

    // Logging goes on in the fresh file.
    log()->Print("next\n");
    log()->Close();
    EXPECT_EQ(content("x.log"), "next\r\n");
}

TEST_F(LogTest, RepeatedRotationKeepsTheNewestFiles)
{
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->SetMaxFileSize(5);
    log()->SetLogRotateCnt(2);
    for (int i = 1; i <= 4; i++)
        log()->Print("line %d\n", i); // each one passes the limit alone
    log()->Close();
    EXPECT_EQ(content("x.log"), "");
    EXPECT_EQ(content("x.log.1"), "line 4\r\n");
    EXPECT_EQ(content("x.log.2"), "line 3\r\n");
    EXPECT_FALSE(exists("x.log.3"));
}

TEST_F(LogTest, MissingOldFilesDoNotStopRotation)
{
    ASSERT_TRUE(WriteFileBytes(path("x.log.3"), "oldest"));
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->SetMaxFileSize(5);
    log()->SetLogRotateCnt(3);
    // Neither .1 nor .2 exists at this point. Their failing moves must not keep the current file
    // from becoming .1.
    log()->Print("passes the limit\n");
    log()->Close();
    EXPECT_EQ(content("x.log.1"), "passes the limit\r\n");
    EXPECT_FALSE(exists("x.log.2"));
    // .3 was replaced by the missing .2: nothing is left of it.
    EXPECT_FALSE(exists("x.log.3"));
    EXPECT_EQ(content("x.log"), "");
}

TEST_F(LogTest, NoOldFilesKeptMeansTheFileIsEmptied)
{
    ASSERT_TRUE(WriteFileBytes(path("x.log.1"), "untouched"));
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->SetMaxFileSize(10);
    // With a count of zero no numbered file is written or shifted, so an existing x.log.1 keeps
    // its content while the log itself starts again from empty.
    log()->SetLogRotateCnt(0);
    log()->Print("0123456789\n");
    EXPECT_EQ(content("x.log"), "");
    EXPECT_EQ(content("x.log.1"), "untouched");
    log()->Print("after\n");
    log()->Close();
    EXPECT_EQ(content("x.log"), "after\r\n");
}

TEST_F(LogTest, ZeroLimitNeverRotates)
{
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    // Zero means no limit, not a limit of zero bytes: 2000 lines of 18 bytes, 36000 in all, stay
    // in one file.
    log()->SetMaxFileSize(0);
    log()->SetLogRotateCnt(2);
    std::string expected;
    for (int i = 0; i < 2000; i++) {
        log()->Print("line number %04d\n", i);
        char buf[32];
        snprintf(buf, sizeof(buf), "line number %04d\r\n", i);
        expected += buf;
    }
    log()->Close();
    EXPECT_EQ(content("x.log"), expected);
    EXPECT_FALSE(exists("x.log.1"));
}

TEST_F(LogTest, FailedReopenAfterRotationLeavesOnlyTheCallback)
{
    installCollector();
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->SetMaxFileSize(5);
    log()->SetLogRotateCnt(0);
    // The name now belongs to a directory: the file cannot be opened again.
    fs::remove(path("x.log"));
    fs::create_directory(path("x.log"));
    // The open file can still be written after its name was removed. The line passes the limit,
    // and the reopening then fails on the directory, so the next Print has no file and must still
    // reach the callback.
    log()->Print("passes the limit\n");
    log()->Print("only to the window\n");
    EXPECT_EQ(received.back(), "only to the window\n");

    // Limit and count stay set on the instance. With the limit still at 5, the 16-byte line below
    // would rotate, and a count of 0 would leave y.log empty.
    log()->SetMaxFileSize(0);
    ASSERT_EQ(0, log()->SetLogToFile(path("y.log")));
    log()->Print("back in a file\n");
    log()->Close();
    EXPECT_EQ(content("y.log"), "back in a file\r\n");
}

TEST_F(LogTest, EmptyNameClosesTheFileAndReturnsMinusOne)
{
    installCollector();
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("kept\n");
    // The -1 says that no file is open now, the same result as for a name that cannot be opened.
    EXPECT_EQ(-1, log()->SetLogToFile(""));
    // Closing wrote what was buffered.
    EXPECT_EQ(content("x.log"), "kept\r\n");
    log()->Print("not in the file\n");
    log()->Close();
    EXPECT_EQ(content("x.log"), "kept\r\n");
    EXPECT_EQ(received.back(), "not in the file\n");
}

TEST_F(LogTest, UnopenableFileReturnsMinusOneAndForgetsTheName)
{
    installCollector();
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("before\n");
    std::string bad = path("no-such-dir/x.log");
    EXPECT_EQ(-1, log()->SetLogToFile(bad));
    // There is no falling back to x.log: a failed change leaves the logger without a file and
    // without a name.
    EXPECT_EQ(log()->GetFileName(), "");
    log()->Print("after\n");
    log()->Close();
    // The old file was closed; nothing went anywhere but the callback.
    EXPECT_EQ(content("x.log"), "before\r\n");
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(received.back(), "after\n");
}

TEST_F(LogTest, FileIsAppendedAcrossRunsAndOnReopen)
{
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("run one\n");
    // Reopening the file that is open loses nothing.
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("still run one\n");
    log()->Close();
    // Stands for the end of one program run: a new instance opens the same name and must append,
    // not truncate.
    CLog::Destroy();

    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("run two\n");
    log()->Close();
    EXPECT_EQ(content("x.log"), "run one\r\nstill run one\r\nrun two\r\n");
}

TEST_F(LogTest, OpenFileSurvivesANewInstanceWhichHasNoCallback)
{
    installCollector();
    ASSERT_EQ(0, log()->SetLogToFile(path("x.log")));
    log()->Print("old instance\n");
    // Destroy without Close, on purpose: the open file carries over to the next instance, whereas
    // the callback belongs to the old one and is gone.
    CLog::Destroy();
    log()->Print("new instance\n");
    log()->Close();
    EXPECT_EQ(content("x.log"), "old instance\r\nnew instance\r\n");
    EXPECT_EQ(received, (std::vector<std::string>{"old instance\n"}));
}

// Threads printing at once: every line whole, none lost, and file and
// callback see the same order (the whole print runs under one lock).
TEST_F(LogTest, ManyThreadsPrintingLoseAndTearNothing)
{
    struct Case
    {
        unsigned int maxFileSize;
        unsigned int rotateCnt;
    };
    // Without a limit, and with rotation keeping every file.
    const Case cases[] = {{0, 0}, {4096, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.maxFileSize));
        // A directory for each case, since both log to x.log and files left by the first would mix
        // into the second.
        TempDir runDir;
        std::string file = runDir.file("x.log");
        received.clear();
        installCollector();
        ASSERT_EQ(0, log()->SetLogToFile(file));
        log()->SetMaxFileSize(c.maxFileSize);
        log()->SetLogRotateCnt(c.rotateCnt);

        const int threads = 8, lines = 400;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; t++)
            pool.emplace_back([t] {
                // Only t is captured, by value, as it changes while the threads start. The
                // constant lines can be read without a capture.
                for (int i = 0; i < lines; i++)
                    LOG("thread %d line %d %s\n", t, i, "padding-padding-padding");
            });
        for (auto& th : pool)
            th.join();
        log()->Close();

        // Oldest file first.
        std::string all;
        // The highest number is the oldest. The lines come to about 137000 bytes, or some 33
        // rotations of 4096, far below the 1000 files kept, so nothing is dropped. Most numbers
        // have no file and must read as empty. With a count of 0 the loop does not run.
        for (unsigned int n = c.rotateCnt; n >= 1; n--)
            all += ReadFileBytes(file + "." + std::to_string(n));
        all += ReadFileBytes(file);
        std::vector<std::string> fileLines = splitCrLfLines(all);

        ASSERT_EQ(received.size(), size_t(threads * lines));
        ASSERT_EQ(fileLines.size(), received.size());
        std::map<int, int> nextLine;
        for (size_t k = 0; k < received.size(); k++) {
            int t = -1, i = -1;
            char pad[64] = "";
            // The width 63 leaves room for the terminator in pad, and a result of 3 means the line
            // has its full form.
            ASSERT_EQ(3, sscanf(received[k].c_str(), "thread %d line %d %63s", &t, &i, pad))
                << received[k];
            ASSERT_EQ(std::string(pad), "padding-padding-padding");
            // Each thread's lines arrive in its own order, none missing.
            ASSERT_EQ(i, nextLine[t]) << "thread " << t;
            nextLine[t]++;
            // Splitting removed the CR LF, so a line feed is added back to match the callback's
            // form. Comparing by the same index k is what proves that the order is equal in both
            // places.
            ASSERT_EQ(fileLines[k] + "\n", received[k]) << "line " << k;
        }
        for (int t = 0; t < threads; t++)
            EXPECT_EQ(nextLine[t], lines);
        CLog::Destroy();
    }
}
