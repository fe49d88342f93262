/*
 * Checks how ProgrammableButtons stores its records as JSON and what a start does with a missing,
 * old, damaged or unwritable file. Read goes to the file named by SetFilename, falls back to the
 * old settings file beside the executable when there is none, and writes a new file; ReadFile
 * loads a given path, which the tests use to compare what was written. The fixture gives each test
 * its own profile and executable folders and collects log output in one string. Because the
 * executable path and the log callback are process-wide, TearDown has to reset both.
 */
#include "buttons/ProgrammableButtons.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kGolden =
    std::string(VORN_TEST_SOURCE_DIR) + "/buttons/data/default_buttons.json";

// A parse error is recorded without stopping the test, since the fatal gtest assertions need a
// function returning void. The caller goes on with whatever root holds.
Json::Value Parse(const std::string& text)
{
    Json::Value root;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, root)) << text;
    return root;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return static_cast<mode_t>(-1);
    // Drops the file type but keeps the permission, setuid, setgid and sticky bits, so the result
    // compares directly with values such as 0600. The -1 returned on failure equals no masked
    // mode.
    return st.st_mode & 07777;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so even a link to nowhere counts as present.
    return lstat(path.c_str(), &st) == 0;
}

// A profile folder and an executable folder of their own, with the log
// captured; the executable's path goes back to the real one afterwards.
class ButtonsFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        mkdir(tmp.file("bin").c_str(), 0700);
        mkdir(tmp.file("profile").c_str(), 0700);
        Paths::SetExecutablePath(tmp.file("bin/vorn"));
        // The callback captures this, so it must not outlive the fixture. It appends, so tests
        // that go through several cases clear logged between them.
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
    }
    void TearDown() override
    {
        CLog::Instance()->callbackLog = nullptr;
        Paths::SetExecutablePath("");
    }

    std::string ButtonsPath() const { return tmp.file("profile/vorn_buttons.json"); }
    std::string OldSettingsPath() const { return tmp.file("bin/vorn.json"); }

    TempDir tmp;
    std::string logged;
};

TEST_F(ButtonsFile, DefaultFileMatchesTheGoldenFile)
{
    const std::string golden = ReadFileBytes(kGolden);
    ASSERT_FALSE(golden.empty()) << kGolden;
    // The file is expected to have CRLF throughout. Line endings converted on the way to the test
    // machine are reported here by position, instead of as a mismatch of the whole text below. The
    // i > 0 test keeps golden[i - 1] inside the string.
    for (size_t i = 0; i < golden.size(); ++i) {
        if (golden[i] == '\n') {
            ASSERT_TRUE(i > 0 && golden[i - 1] == '\r') << "bare LF at " << i;
        }
    }

    // No Read comes first, so what gets written is what the constructor filled in.
    ProgrammableButtons b;
    b.SetFilename(ButtonsPath());
    ASSERT_EQ(b.Write(), 0);
    EXPECT_EQ(ReadFileBytes(ButtonsPath()), golden);
}

TEST_F(ButtonsFile, FirstStartWithoutAnyFileCreatesTheDefaults)
{
    ProgrammableButtons b;
    b.SetFilename(ButtonsPath());
    // A missing file is an ordinary first start: Read returns 0, leaves no backup and, as the last
    // check shows, logs nothing.
    EXPECT_EQ(b.Read(), 0);

    ASSERT_TRUE(Exists(ButtonsPath()));
    EXPECT_EQ(ModeOf(ButtonsPath()), 0600u);
    EXPECT_FALSE(Exists(ButtonsPath() + ".bak"));
    EXPECT_FALSE(Exists(OldSettingsPath()));
    const Json::Value root = Parse(ReadFileBytes(ButtonsPath()));
    const Json::Value& list = root["btnConf"];
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 195u);
    EXPECT_EQ(list[1]["type"].asInt(), 3);
    EXPECT_EQ(list[1]["caption"].asString(), "    FLASH");
    EXPECT_EQ(list[1]["number"].asString(), "R");
    EXPECT_TRUE(list[1]["noIcon"].isBool() && list[1]["noIcon"].asBool());
    EXPECT_EQ(list[100]["type"].asInt(), 0);
    EXPECT_EQ(list[100]["backgroundColor"].asInt(), -16777201);
    EXPECT_EQ(list[100]["caption"].asString(), "");
    EXPECT_EQ(logged, "");
}

// Fields of every kind away from their defaults, bytes that are not plain
// ASCII included, come back from the file as they went in.
TEST_F(ButtonsFile, RecordsRoundTripByteForByte)
{
    ProgrammableButtons b;
    b.SetFilename(ButtonsPath());
    ButtonConf& c = b.btnConf[40];
    c.type = Button::PAGING;
    c.caption = "Zo\xC3\xAB";
    c.caption2 = "caf\xE9"; // a lone Latin-1 byte, not UTF-8
    c.captionLines = 2;
    c.number = "239.0.0.1:4000";
    c.noIcon = true;
    c.height = 1000;
    c.marginTop = 2000;
    c.marginBottom = 7;
    c.backgroundColor = 0x00FF8040;
    c.imgIdle = "i d\"le\\.bmp";
    c.imgTerminated = "t.bmp";
    c.imgEarly = "e\tarly.bmp";
    // An empty string has to come back empty, not as the default a record has when the key is
    // absent.
    c.imgConfirmed = "";
    c.arg1 = "--number \"[number]\"";
    c.pagingTxWaveFile = "announce.wav";
    c.pagingTxCodec = "G722";
    // Above 2147483647, the largest signed 32-bit value, so it survives only if written and read
    // as unsigned.
    c.pagingTxPtime = 4000000000u;
    c.script = "line1\r\nline2";
    c.blfOverrideIdle = {};
    c.blfOverrideTerminated.active = true;
    c.blfOverrideEarly.active = true;
    c.blfOverrideEarly.number = "";
    // Mixes a lone byte with a valid UTF-8 pair, so the text can be neither rejected nor converted
    // as a whole.
    c.blfOverrideConfirmed.number = "\xE9t\xC3\xA9";
    c.blfActionDuringCall = ButtonConf::BLF_IN_CALL_NONE;
    c.blfDtmfPrefixDuringCall = "*#";
    // Index 194 is the last of the 195 records.
    b.btnConf[194].caption = "last";
    ASSERT_EQ(b.Write(), 0);

    const std::string text = ReadFileBytes(ButtonsPath());
    // Reading back would also succeed with escaped characters, so the raw text is searched to see
    // that both kinds of bytes stand in the file unchanged.
    EXPECT_NE(text.find("\"caption\" : \"Zo\xC3\xAB\""), std::string::npos);
    EXPECT_NE(text.find("\"caption2\" : \"caf\xE9\""), std::string::npos);

    ProgrammableButtons back;
    EXPECT_EQ(back.ReadFile(ButtonsPath()), 0);
    // Compares all records, so a value that slipped into a neighbouring record is noticed too.
    for (size_t i = 0; i < b.btnConf.size(); ++i)
        EXPECT_TRUE(back.btnConf[i] == b.btnConf[i]) << "record " << i;
    EXPECT_EQ(back.btnConf[40].caption2, "caf\xE9");
}

// The audio module and device are stored for the direction the button
// switches only; reading that file back leaves the other direction alone.
TEST_F(ButtonsFile, AudioKeysOnlyForTheSwitchTypes)
{
    const struct
    {
        Button::Type type;
        bool rx;
        bool tx;
    } cases[] = {
        {Button::SWITCH_AUDIO_SOURCE, true, false},
        {Button::SWITCH_AUDIO_OUTPUT, false, true},
        {Button::SPEED_DIAL, false, false},
        {Button::DISABLED, false, false},
        {Button::PAGING, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Button::TypeName(c.type));
        ProgrammableButtons b;
        b.SetFilename(ButtonsPath());
        ButtonConf& conf = b.btnConf[20];
        conf.type = c.type;
        // All four values are set for every type, so a key missing from the file was left out
        // because of the type and not because it was empty.
        conf.audioRxMod = "rxmod";
        conf.audioRxDev = "rxdev";
        conf.audioTxMod = "txmod";
        conf.audioTxDev = "txdev";
        ASSERT_EQ(b.Write(), 0);

        // Copied by value on purpose: the document returned by Parse is a temporary, and a
        // reference into it would dangle after this statement.
        const Json::Value object = Parse(ReadFileBytes(ButtonsPath()))["btnConf"][20];
        EXPECT_EQ(object.isMember("audioRxMod"), c.rx);
        EXPECT_EQ(object.isMember("audioRxDev"), c.rx);
        EXPECT_EQ(object.isMember("audioTxMod"), c.tx);
        EXPECT_EQ(object.isMember("audioTxDev"), c.tx);

        ProgrammableButtons back;
        EXPECT_EQ(back.ReadFile(ButtonsPath()), 0);
        const ButtonConf& r = back.btnConf[20];
        EXPECT_EQ(r.type, c.type);
        // A key that was not stored leaves the default in place: "winwave" for the module and an
        // empty device.
        EXPECT_EQ(r.audioRxMod, c.rx ? "rxmod" : "winwave");
        EXPECT_EQ(r.audioRxDev, c.rx ? "rxdev" : "");
        EXPECT_EQ(r.audioTxMod, c.tx ? "txmod" : "winwave");
        EXPECT_EQ(r.audioTxDev, c.tx ? "txdev" : "");
    }
}

// Earlier versions kept the buttons in the settings file next to the
// executable; a start without a buttons file moves them into one.
TEST_F(ButtonsFile, ButtonsOfTheOldSettingsFileMoveIntoTheirOwnFile)
{
    // Gaps in the old list are harmless: an empty object leaves its record at the defaults, and
    // record 1 changes only its caption, so its number stays "R". Record 5 is the first with a
    // type of its own.
    const std::string oldSettings =
        "{\r\n   \"Calls\" : { \"ExtraHeaderLines\" : \"\" },\r\n"
        "   \"btnConf\" : [ {}, { \"caption\" : \"Old flash\" }, {}, {}, {},\r\n"
        "      { \"type\" : 2, \"number\" : \"201\", \"caption\" : \"Anna\" } ]\r\n}\r\n";
    ASSERT_TRUE(WriteFileBytes(OldSettingsPath(), oldSettings));
    // The profile's own settings file is not where the old buttons are.
    ASSERT_TRUE(WriteFileBytes(tmp.file("profile/vorn.json"),
                               R"({"btnConf": [{"caption": "from the profile"}]})"));

    ProgrammableButtons b;
    b.SetFilename(ButtonsPath());
    EXPECT_EQ(b.Read(), 0);
    // Record 0 is empty in the old file, so the default shows. "from the profile" here would mean
    // that the wrong settings file had been read.
    EXPECT_EQ(b.btnConf[0].caption, "    Redial");
    EXPECT_EQ(b.btnConf[1].caption, "Old flash");
    EXPECT_EQ(b.btnConf[1].number, "R");
    EXPECT_EQ(b.btnConf[5].type, Button::BLF);
    EXPECT_EQ(b.btnConf[5].number, "201");
    EXPECT_EQ(b.btnConf[5].caption, "Anna");

    ProgrammableButtons written;
    EXPECT_EQ(written.ReadFile(ButtonsPath()), 0);
    EXPECT_TRUE(written.btnConf == b.btnConf);
    // The move is a copy as far as the old file goes: it stays byte for byte the same.
    EXPECT_EQ(ReadFileBytes(OldSettingsPath()), oldSettings);
    EXPECT_FALSE(Exists(ButtonsPath() + ".bak"));

    // Once the buttons file is there, the old settings file is not read again.
    ASSERT_TRUE(WriteFileBytes(OldSettingsPath(), R"({"btnConf": [{"caption": "again"}]})"));
    ProgrammableButtons next;
    next.SetFilename(ButtonsPath());
    EXPECT_EQ(next.Read(), 0);
    EXPECT_EQ(next.btnConf[0].caption, "    Redial");
}

// A file that could not be read whole is kept beside the new one, replacing
// an older copy, and the log says where.
TEST_F(ButtonsFile, DamagedFileIsKeptBesideTheNewOne)
{
    const struct
    {
        const char* name;
        // A std::string because the binary case starts with a NUL byte; it is built with an
        // explicit length of 4, where a plain C string would end at once.
        std::string bytes;
        const char* firstCaption; // record 0 after the read
    } cases[] = {
        {"not JSON", "{\"btnConf\" : [ { \"caption\" : \"cut", "    Redial"},
        {"read in part",
         "{\"btnConf\":[{\"caption\":\"kept\"},{\"caption\":5},{\"caption\":\"lost\"}]}", "kept"},
        {"empty", "", "    Redial"},
        {"binary", std::string("\0\xFF\xFE{", 4), "    Redial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        ASSERT_TRUE(WriteFileBytes(ButtonsPath(), c.bytes));
        ASSERT_TRUE(WriteFileBytes(ButtonsPath() + ".bak", "an older copy"));

        ProgrammableButtons b;
        b.SetFilename(ButtonsPath());
        EXPECT_EQ(b.Read(), 0);

        EXPECT_EQ(ReadFileBytes(ButtonsPath() + ".bak"), c.bytes);
        ProgrammableButtons written;
        EXPECT_EQ(written.ReadFile(ButtonsPath()), 0);
        EXPECT_TRUE(written.btnConf == b.btnConf);
        // In the partly readable case record 0 keeps "kept", the number used as a caption in
        // record 1 stops the reading, and "lost" never reaches record 2, which still has its
        // default "Hold".
        EXPECT_EQ(written.btnConf[0].caption, c.firstCaption);
        EXPECT_EQ(written.btnConf[2].caption, "Hold");
        // The trailing space makes this match the file's own name only, since in the backup's name
        // the same text is followed by ".bak". Both names have to be logged.
        EXPECT_NE(logged.find(ButtonsPath() + " "), std::string::npos) << logged;
        EXPECT_NE(logged.find(ButtonsPath() + ".bak"), std::string::npos) << logged;
    }
}

// What cannot be kept aside is not written over: a folder or a FIFO where
// the file should be.
TEST_F(ButtonsFile, AFileThatCannotBeKeptIsNotWrittenOver)
{
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        logged.clear();
        // An ordinary blocking open of a FIFO with no writer would wait forever, so this case also
        // shows that Read comes back.
        if (fifo) {
            ASSERT_EQ(mkfifo(ButtonsPath().c_str(), 0600), 0);
        } else {
            ASSERT_EQ(mkdir(ButtonsPath().c_str(), 0700), 0);
            // With something inside, the folder cannot be removed or replaced as an empty one
            // could.
            ASSERT_TRUE(WriteFileBytes(ButtonsPath() + "/inside", "x"));
        }
        ProgrammableButtons b;
        b.SetFilename(ButtonsPath());
        // Returns 0 even though nothing could be stored; only the log tells of it.
        EXPECT_EQ(b.Read(), 0);
        struct stat st;
        ASSERT_EQ(lstat(ButtonsPath().c_str(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        EXPECT_FALSE(Exists(ButtonsPath() + ".bak"));
        EXPECT_NE(logged.find(ButtonsPath()), std::string::npos) << logged;
        // The path has to be free again before the next round creates its FIFO there.
        std::filesystem::remove_all(ButtonsPath());
    }
}

TEST_F(ButtonsFile, FailedWriteIsReportedAndLogged)
{
    ASSERT_EQ(mkdir(ButtonsPath().c_str(), 0700), 0);
    ProgrammableButtons b;
    b.SetFilename(ButtonsPath());
    EXPECT_EQ(b.Write(), 1);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(logged.rfind(ButtonsPath() + ": ", 0), 0u) << logged;
    // The colon, the space and the line end make up 3 characters; anything longer contains a
    // reason.
    EXPECT_GT(logged.size(), ButtonsPath().size() + 3) << "no reason given";

    logged.clear();
    b.SetFilename(tmp.file("missing/vorn_buttons.json"));
    EXPECT_EQ(b.Write(), 1);
    EXPECT_EQ(logged, tmp.file("missing/vorn_buttons.json") + ": No such file or directory\n");
}

TEST_F(ButtonsFile, ExistingFileKeepsItsMode)
{
    ASSERT_TRUE(WriteFileBytes(ButtonsPath(), "{}"));
    // Set explicitly because the umask affects the mode of a newly created file. 0644 also differs
    // from the 0600 that a first start gives, so a replaced mode would show.
    ASSERT_EQ(chmod(ButtonsPath().c_str(), 0644), 0);
    ProgrammableButtons b;
    b.SetFilename(ButtonsPath());
    ASSERT_EQ(b.Write(), 0);
    EXPECT_EQ(ModeOf(ButtonsPath()), 0644u);
    EXPECT_EQ(Parse(ReadFileBytes(ButtonsPath()))["btnConf"].size(), 195u);
}

// Root is not stopped by a read-only folder, so the write is made by a child
// process that runs as "nobody" when the tests run as root.
TEST_F(ButtonsFile, WriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr)
            GTEST_SKIP() << "no user nobody to drop to";
        // Copied at once, as getpwnam returns a pointer to storage that later calls may overwrite.
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const std::string folder = tmp.file("ro");
    const std::string path = folder + "/vorn_buttons.json";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(path, "old buttons"));
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // "nobody" must be able to pass through the temporary folder. Otherwise the write would be
    // denied there, with the same message, and the read-only folder would not be tested.
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    // Last of the preparations, since the file could not be created afterwards by an ordinary
    // user. Such a user still owns the file with mode 0644, so the expected refusal has to come
    // from the folder.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: once setuid has given up root, setgroups and setgid would no longer
        // be permitted.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(10);
        std::string log;
        // Changes the callback in the child's copy of the process only; the parent goes on logging
        // into the fixture.
        CLog::Instance()->callbackLog = [&log](const char* text) { log += text; };
        ProgrammableButtons b;
        b.SetFilename(path);
        // Failures in the child would not reach the parent's gtest results, so each outcome
        // becomes an exit code. _exit also skips exit handlers and leaves the temporary folder to
        // the parent.
        const int result = b.Write();
        if (result == 0)
            _exit(11);
        if (log != path + ": Permission denied\n")
            _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes the folder writable again so that its contents can be deleted, and does so before the
    // checks on the exit status, which may end the test early.
    chmod(folder.c_str(), 0700);
    // WEXITSTATUS means something only if the child exited by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: could not drop to nobody, 11: write reported success, "
           "12: log line not \"<path>: Permission denied\"";
    EXPECT_EQ(ReadFileBytes(path), "old buttons");
    EXPECT_EQ(ModeOf(path), 0644u);
}

} // namespace
