/*
 * Checks ReadSettingsFile, which loads a settings file into a Settings object and reports how that
 * went: a result, a one-line report, and mayWrite, which says whether the file may be written
 * over. The tests place a file in a temporary folder, read it and compare the settings, the report
 * and the .bak copy beside it. Result 0 stands for a whole read, 1 for a document with values that
 * could not be taken, 2 for no usable document. Files that could block the reader or fill the
 * memory are read in a forked child, which answers through a pipe.
 */
#include "config/SettingsFile.h"
#include "config/WholeFile.h"
#include "platform/Screen.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <json/json.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class SettingsFile : public ::testing::Test
{
  protected:
    // The tray notifier's default position is derived from the screen and positions are checked
    // against it, so a fixed size keeps the results the same on each machine.
    void SetUp() override { Screen::SetPrimarySizeOverride({1920, 1080}); }
    void TearDown() override { Screen::ClearPrimarySizeOverride(); }
};

bool Exists(const std::string& path)
{
    // F_OK asks for existence alone, readable or not. A link is followed, so one whose target is
    // missing counts as absent.
    return access(path.c_str(), F_OK) == 0;
}

// A member to be pasted into an object, not a document of its own; the braces around it come from
// the test.
const char kAccount[] = "\"Accounts\":[{\"user\":\"1001\",\"pwd\":\"secret\"}]";

// Every file that does not read whole is kept byte for byte before anything
// may write over it, and the report names the reason.
TEST_F(SettingsFile, FileThatDoesNotReadWholeIsKeptAside)
{
    const struct
    {
        const char* name;
        // A std::string and not a plain literal, because the binary case starts with a zero byte
        // and has to be built with its length of 5.
        std::string bytes;
        int result;
        const char* reason;
    } cases[] = {
        {"empty", "", 2, "(empty)"},
        {"cut", "{\r\n   \"uaConf\" : {\r\n      \"aec\" : 1", 2, "not a JSON document"},
        {"binary", std::string("\x00\xff\x7f\x01\x02", 5), 2, "not a JSON document"},
        {"wrong type in uaConf", std::string("{\"uaConf\":{\"aec\":\"two\"},") + kAccount + "}", 1,
         "a value could not be taken"},
        {"negative port in uaConf",
         std::string("{\"uaConf\":{\"avt\":{\"portMin\":-1}},") + kAccount + "}", 1,
         "a value could not be taken"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("vorn.json");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        // A longer copy already lies in place. The new one must replace it completely, since bytes
        // left over from the old tail would show in the comparison below.
        ASSERT_TRUE(
            WriteFileBytes(path + ".bak", "an older copy, longer than any of the new ones"));

        Settings s;
        const SettingsFileRead read = ReadSettingsFile(s, path);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_TRUE(read.mayWrite) << c.name;
        EXPECT_EQ(ReadFileBytes(path + ".bak"), c.bytes) << c.name;
        EXPECT_NE(read.report.find(path), std::string::npos) << c.name << ": " << read.report;
        EXPECT_NE(read.report.find(c.reason), std::string::npos) << c.name << ": " << read.report;
        EXPECT_NE(read.report.find(path + ".bak"), std::string::npos)
            << c.name << ": " << read.report;
        EXPECT_EQ(read.report.back(), '\n') << c.name;
        // The first line end is also the last character, so the report is a single line.
        EXPECT_EQ(read.report.find('\n'), read.report.size() - 1) << c.name << ": one line";
    }
}

TEST_F(SettingsFile, ByteOrderMarkIsSkipped)
{
    TempDir dir;
    const std::string path = dir.file("vorn.json");
    // EF BB BF is the UTF-8 byte order mark. The scaling of 150 and the account behind it show
    // that the document after the mark was read.
    ASSERT_TRUE(WriteFileBytes(path, std::string("\xEF\xBB\xBF{\"gui\":{\"scalingPct\":150},") +
                                         kAccount + "}"));
    Settings s;
    const SettingsFileRead read = ReadSettingsFile(s, path);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.report, "");
    EXPECT_EQ(s.gui.scalingPct, 150);
    ASSERT_EQ(s.uaConf.accounts.size(), 1u);
    EXPECT_EQ(s.uaConf.accounts.front().user, "1001");
    EXPECT_FALSE(Exists(path + ".bak"));
}

TEST_F(SettingsFile, GoodOrMissingFileLeavesNoCopyAndNoReport)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.file("good.json"), "{\"gui\":{\"scalingPct\":120}}"));
    // A missing file has nothing worth keeping, so it is treated like a good one here: no report,
    // no copy, and writing is allowed.
    for (const char* name : {"good.json", "missing.json"}) {
        Settings s;
        const SettingsFileRead read = ReadSettingsFile(s, dir.file(name));
        EXPECT_EQ(read.report, "") << name;
        EXPECT_TRUE(read.mayWrite) << name;
        EXPECT_FALSE(Exists(dir.file(name) + ".bak")) << name;
    }
}

// What cannot be copied must not be written over either.
TEST_F(SettingsFile, FileThatCannotBeKeptMustNotBeWrittenOver)
{
    TempDir dir;
    const std::string path = dir.file("vorn.json");
    // A directory at this path can be neither read nor copied as a file. It also works when the
    // test runs as root, whom permission bits would not stop.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    Settings s;
    const SettingsFileRead read = ReadSettingsFile(s, path);
    EXPECT_NE(read.result, 0);
    EXPECT_FALSE(read.mayWrite);
    EXPECT_NE(read.report.find("could not be kept"), std::string::npos) << read.report;
}

Json::Value ParseJson(const std::string& text)
{
    Json::Value root;
    Json::Reader reader;
    // ASSERT macros return without a value and so cannot be used in a function that returns one.
    // After a failure here the caller goes on with whatever the parser left in root.
    EXPECT_TRUE(reader.parse(text, root)) << text;
    return root;
}

// patch laid over base: objects member by member, arrays of objects element
// by element, anything else replaced.
void MergeInto(Json::Value& base, const Json::Value& patch)
{
    if (patch.isObject() && base.isObject()) {
        // Indexing base by a name it lacks creates a null member, which then takes the patch's
        // value, so a patch may also bring in new groups.
        for (auto it = patch.begin(); it != patch.end(); ++it)
            MergeInto(base[it.name()], *it);
    } else if (patch.isArray() && base.isArray() && patch.size() > 0 && patch[0].isObject()) {
        // Elements beyond the patch's length stay as they are. A patch of [{"display_name":5}]
        // thus lands in the first account beside its user and password, while [90,{}] starts with
        // a number and replaces the whole array.
        for (Json::ArrayIndex i = 0; i < patch.size(); ++i)
            MergeInto(base[i], patch[i]);
    } else {
        base = patch;
    }
}

std::string JsonText(const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, root);
}

// Settings a user has made: an account with its password, and one value in
// many groups, from the first merged to the last. None of the members that
// the cases below spoil is among them.
const char kUsersSettings[] = R"({
    "uaConf": {"autoAnswer": true, "userAgent": "ua-1"},
    "Accounts": [{"reg_server": "pbx.example:5060", "user": "1001", "pwd": "secret"}],
    "hotkeyConf": [{"keyCode": "F1", "global": true}],
    "gui": {"scalingPct": 150},
    "frmMain": {"AppPositionX": 77, "SpeedDialWidth": [90]},
    "Logging": {"LogToFile": true, "MaxUiLogLines": 7},
    "Calls": {"ExtraHeaderLines": "X-A: 1"},
    "Scripts": {"Timer": 5},
    "ScriptWindow": {"LastDir": "/tmp/s"}
})";

// One member that cannot be taken costs that member only: it keeps its
// default, the report names it by its path, every other setting of the file
// is read, and the file is still kept aside.
TEST_F(SettingsFile, MemberThatDoesNotReadKeepsItsDefaultAndTheRestIsRead)
{
    const struct
    {
        const char* name;
        const char* patch;
        // The paths as the report must spell them: groups joined by dots and array elements by an
        // index from 0, so the second speed-dial width is frmMain.SpeedDialWidth[1]. The history's
        // widths are named as a whole list, without an index.
        std::vector<const char*> keys;
    } cases[] = {
        {"text where an unsigned number belongs, first group merged",
         R"({"info":{"FileVersionMS":"two"}})",
         {"info.FileVersionMS"}},
        {"text where a number belongs", R"({"uaConf":{"aec":"two"}})", {"uaConf.aec"}},
        {"negative where unsigned", R"({"uaConf":{"avt":{"portMin":-1}}})", {"uaConf.avt.portMin"}},
        {"number where the account's text belongs",
         R"({"Accounts":[{"display_name":5}]})",
         {"Accounts[0].display_name"}},
        {"text in a hot key",
         R"({"hotkeyConf":[{"modifiers":"ctrl"}]})",
         {"hotkeyConf[0].modifiers"}},
        {"object where a number belongs", R"({"frmMain":{"AppWidth":{}}})", {"frmMain.AppWidth"}},
        {"object in the column widths",
         R"({"frmMain":{"SpeedDialWidth":[90,{}]}})",
         {"frmMain.SpeedDialWidth[1]"}},
        {"number beyond int", R"({"frmContactPopup":{"PosX":1e12}})", {"frmContactPopup.PosX"}},
        {"array where a flag belongs",
         R"({"Display":{"UserOnlyClip":[true]}})",
         {"Display.UserOnlyClip"}},
        {"array where a ring file belongs",
         R"({"Ring":{"Bellcore":[["a.wav"]]}})",
         {"Ring.Bellcore[0]"}},
        {"object among the history's widths",
         R"({"History":{"ListColumnWidths":[80,{}]}})",
         {"History.ListColumnWidths"}},
        {"number where text belongs, last group merged",
         R"({"Scripts":{"OnStartup":7}})",
         {"Scripts.OnStartup"}},
        {"two at once",
         R"({"uaConf":{"aec":"two"},"Logging":{"LogRotate":-1}})",
         {"uaConf.aec", "Logging.LogRotate"}},
    };

    TempDir dir;
    const std::string goodPath = dir.file("good.json");
    ASSERT_TRUE(WriteFileBytes(goodPath, kUsersSettings));
    // The yardstick for the cases below: the same settings read without a spoiled member. Since no
    // spoiled member is set in that file, each one stands at its default here, which is what the
    // spoiled file must give too.
    Settings expected;
    ASSERT_EQ(ReadSettingsFile(expected, goodPath).result, 0);
    // Guards the yardstick itself: had the account been lost here and in the cases alike, the two
    // objects would still compare equal.
    ASSERT_EQ(expected.uaConf.accounts.front().pwd, "secret");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value doc = ParseJson(kUsersSettings);
        MergeInto(doc, ParseJson(c.patch));
        const std::string bytes = JsonText(doc);
        const std::string path = dir.file("vorn.json");
        ASSERT_TRUE(WriteFileBytes(path, bytes));

        Settings s;
        const SettingsFileRead read = ReadSettingsFile(s, path);
        EXPECT_EQ(read.result, 1);
        EXPECT_TRUE(s == expected) << bytes;
        EXPECT_EQ(s.uaConf.accounts.front().user, "1001");
        EXPECT_EQ(s.uaConf.accounts.front().pwd, "secret");
        // The blank and bracket after the key make sure that the whole path was named:
        // "Ring.Bellcore (" would not be found in a report about "Ring.Bellcore[0] (".
        for (const char* key : c.keys)
            EXPECT_NE(read.report.find(std::string(key) + " ("), std::string::npos) << read.report;
        EXPECT_NE(read.report.find(path + ".bak"), std::string::npos) << read.report;
        EXPECT_EQ(read.report.find('\n'), read.report.size() - 1) << "one line: " << read.report;
        EXPECT_TRUE(read.mayWrite);
        // The cases share one folder, so each copy also has to replace the one left by the case
        // before.
        EXPECT_EQ(ReadFileBytes(path + ".bak"), bytes);
    }
}

// What one read in a child process gave, so that a read which blocks or never
// ends can be stopped instead of hanging the test or filling the memory.
struct ChildRead
{
    // The starting values are the opposite of what a refused file must give, so a member left
    // unset fails the checks.
    int result = -1;
    bool mayWrite = true;
    bool defaults = false;
    std::string report;
};

// Forks a child that reads the settings and sends its outcome back as text, while the parent
// collects it under a time and a memory limit. Gives no value if there is no pipe, a limit is
// passed or the answer is too short; in the first two cases why says what happened.
std::optional<ChildRead> ReadSettingsInChild(const std::string& path, std::string& why)
{
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Settings s;
        const SettingsFileRead read = ReadSettingsFile(s, path);
        Settings defaults;
        // The answer is the result, then w if writing is allowed, then d if the settings still
        // equal the defaults, then the report. "2-d" followed by text means result 2, no writing,
        // defaults kept.
        const std::string out = std::to_string(read.result) + (read.mayWrite ? "w" : "-") +
                                (s == defaults ? "d" : "-") + read.report;
        (void)!write(fds[1], out.data(), out.size());
        // Ends the child at once. A return would carry on with the tests in a second process, and
        // exit would run the handlers and flush the output buffers inherited from the parent.
        _exit(0);
    }
    // The parent's copy of the writing end has to go: while it is open, the pipe never reports its
    // end and the loop below would run into the deadline.
    close(fds[1]);
    std::string out;
    bool ended = false;
    // The steady clock is not moved when the system time is set, so the limit stays 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended) {
        if (std::chrono::steady_clock::now() > deadline) {
            why = "the read did not end";
            break;
        }
        // An endless source such as /dev/zero would make the child grow until the machine runs
        // short, long before the deadline.
        if (ResidentBytes(pid) > (1LL << 30)) {
            why = "the read took more than 1 GiB";
            break;
        }
        // Waiting in steps of 10 ms brings the loop back to both limits even if the child stays
        // silent, as it would when blocked on a FIFO. A plain read would block along with it.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            char buf[4096];
            // Zero means that the child has closed its end; an error ends the loop as well. A long
            // report may come in several pieces, which are joined in out.
            const ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n > 0)
                out.append(buf, static_cast<size_t>(n));
            else
                ended = true;
        }
    }
    close(fds[0]);
    // A child that is still reading must be killed before the wait, or waitpid could block for
    // good. The wait itself is needed in both cases, so that no zombie stays behind.
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The shortest answer that can be taken apart is one digit and two letters.
    if (!ended || out.size() < 3)
        return std::nullopt;
    ChildRead read;
    size_t digits = 0;
    // The conversion stops at the first character that is no digit and gives its position: for
    // "2-d/tmp" that is 1, so the letters stand at 1 and 2 and the report starts at 3.
    read.result = std::stoi(out, &digits);
    read.mayWrite = out[digits] == 'w';
    read.defaults = out[digits + 1] == 'd';
    read.report = out.substr(digits + 2);
    return read;
}

// A link to a device, a FIFO or a file far larger than any settings file in
// place of the settings: refused at once and named in the report, the
// defaults stay, and nothing may write through it.
TEST_F(SettingsFile, FileThatIsNotARegularFileOfBoundedSizeIsRefusedAtOnce)
{
    const struct
    {
        const char* name;
        const char* reason;
        // Creates the special file at the given path and tells whether that worked, so a failed
        // preparation is not mistaken for a wrong read.
        std::function<bool(const std::string& path)> make;
    } cases[] = {
        {"link to /dev/zero", "not a regular file",
         [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }},
        {"FIFO", "not a regular file",
         [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"link to a FIFO", "not a regular file",
         [](const std::string& path) {
             // The FIFO gets a name of its own, because the settings path has to be the link to
             // it.
             return mkfifo((path + ".fifo").c_str(), 0600) == 0 &&
                    symlink((path + ".fifo").c_str(), path.c_str()) == 0;
         }},
        {"larger than any store file", "larger than",
         [](const std::string& path) {
             // Sparse: it takes no room on the disk.
             const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             // The length is one byte above the limit. Setting it needs no data to be written.
             const bool made = fd >= 0 && ftruncate(fd, kStoreFileMaxBytes + 1) == 0;
             if (fd >= 0)
                 close(fd);
             return made;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("vorn.json");
        ASSERT_TRUE(c.make(path));
        struct stat before;
        // Unlike stat, lstat describes a link and not its target, so a link that was replaced by a
        // regular file would show in the mode or the inode below.
        ASSERT_EQ(lstat(path.c_str(), &before), 0);

        std::string why;
        const std::optional<ChildRead> read = ReadSettingsInChild(path, why);
        if (!read) {
            // The remaining kinds of file are still tried, and the empty optional is not
            // dereferenced.
            ADD_FAILURE() << why;
            continue;
        }
        EXPECT_EQ(read->result, 2);
        EXPECT_TRUE(read->defaults);
        EXPECT_FALSE(read->mayWrite);
        EXPECT_NE(read->report.find(path), std::string::npos) << read->report;
        EXPECT_NE(read->report.find(c.reason), std::string::npos) << read->report;
        // Making a copy would run into the same trouble as reading: /dev/zero has no end, and a
        // FIFO without a writer blocks.
        EXPECT_FALSE(Exists(path + ".bak"));
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

} // namespace
