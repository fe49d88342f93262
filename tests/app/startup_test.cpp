// The real program started on a temporary profile: it reads its settings,
// starts its engine from the start-up timer and, ended by SIGTERM as at the
// end of a session, writes its settings and history before it goes. A
// settings file that does not read must survive as "<name>.bak".

#include "config/Settings.h"
#include "contacts/History.h"
#include "tests/support/EngineHost.h"
#include "tests/support/Kamailio.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

// Far above what the program takes, also under the sanitizers; a program
// that reads an endless file passes it within seconds.
constexpr long long kMemoryLimit = 2LL << 30;

// The program's runtime folder, private to this test process: programs
// that tests run at the same time are no second start of each other.
const std::vector<std::string>& privateRuntime()
{
    static TempDir dir;
    static const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir.path()};
    return env;
}

// Ends the program as the session's end does and returns its exit code.
int endSession(Process& vorn)
{
    return vorn.Stop(15000);
}

// Settings of a program that registers alice at the registrar.
void writeAccount(const std::string& file, const std::string& registrar, bool startInTray)
{
    Settings s;
    s.uaConf = EngineHost::LoopbackConf("alice", registrar, "secret", 0);
    s.frmMain.StartMinimizedToTray = startInTray;
    ASSERT_EQ(s.Write(file), 0);
}

std::string withoutCr(std::string text)
{
    std::erase(text, '\r');
    return text;
}

TEST(Startup, SettingsFileThatDoesNotReadIsKeptBeforeItIsWrittenOver)
{
    TempDir profile;
    const std::string config = profile.file("vorn.json");
    // A hand-edited file with one value of the wrong type before the account.
    const std::string bytes =
        "{\r\n\"uaConf\" : { \"aec\" : \"two\" },\r\n"
        "\"Accounts\" : [ { \"user\" : \"1001\", \"pwd\" : \"secret\" } ]\r\n}\r\n";
    ASSERT_TRUE(WriteFileBytes(config, bytes));

    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()}, privateRuntime()))
        << vorn.Error();
    // The log names the member that keeps its default.
    ASSERT_TRUE(vorn.WaitForOutput("a value could not be taken: uaConf.aec (", 30000))
        << vorn.Output();
    EXPECT_EQ(ReadFileBytes(config + ".bak"), bytes);
    EXPECT_NE(vorn.Output().find(config + ".bak"), std::string::npos) << vorn.Output();
    ASSERT_TRUE(vorn.WaitForSignalHandler(SIGTERM, 30000)) << vorn.Output();
    EXPECT_EQ(endSession(vorn), 0) << vorn.Output();
    EXPECT_EQ(ReadFileBytes(config + ".bak"), bytes);
    // The new file is a readable settings file again, and the account after
    // the bad value was read and written back.
    EXPECT_NE(ReadFileBytes(config).find("\"uaConf\""), std::string::npos);
    Settings back;
    EXPECT_EQ(back.Read(config), 0);
    EXPECT_EQ(back.uaConf.accounts.front().user, "1001");
    EXPECT_EQ(back.uaConf.accounts.front().pwd, "secret");
}

// A link to an endless device or a FIFO in place of the settings file: the
// program refuses it at once, says so, comes up with its defaults and writes
// nothing through it. A program that read it would hang or grow without end;
// it is stopped before it takes the machine's memory.
TEST(Startup, SettingsFileThatIsNotARegularFileIsRefusedAndTheProgramComesUp)
{
    const struct
    {
        const char* name;
        std::function<bool(const std::string& path)> make;
    } cases[] = {
        {"link to /dev/zero",
         [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }},
        {"FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
    };
    // Each case in a function of its own, so a failed one does not skip the next.
    for (const auto& c : cases)
        [&] {
            SCOPED_TRACE(c.name);
            TempDir profile;
            const std::string config = profile.file("vorn.json");
            ASSERT_TRUE(c.make(config));
            struct stat before;
            ASSERT_EQ(lstat(config.c_str(), &before), 0);

            Process vorn;
            ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()}, privateRuntime()))
                << vorn.Error();
            bool grew = false;
            const bool up = PollUntil([&] {
                grew = ResidentBytes(vorn.Pid()) > kMemoryLimit;
                return grew || (vorn.Output().find(config +
                                                   " not read (cannot read: not a regular file)") !=
                                    std::string::npos &&
                                vorn.WaitForSignalHandler(SIGTERM, 0));
            });
            if (grew || !up)
                vorn.Stop(0);
            ASSERT_FALSE(grew) << "the settings file was read without limit";
            ASSERT_TRUE(up) << vorn.Output();
            EXPECT_EQ(endSession(vorn), 0) << vorn.Output();
            struct stat after;
            ASSERT_EQ(lstat(config.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            // The other stores start from their defaults beside it.
            EXPECT_NE(ReadFileBytes(profile.file("vorn_buttons.json")).find("\"btnConf\""),
                      std::string::npos);
        }();
}

TEST(Startup, GoodSettingsFileLeavesNoCopy)
{
    TempDir profile;
    const std::string config = profile.file("vorn.json");
    ASSERT_TRUE(WriteFileBytes(config, "\xEF\xBB\xBF{ \"gui\" : { \"scalingPct\" : 150 } }"));

    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()}, privateRuntime()))
        << vorn.Error();
    ASSERT_TRUE(vorn.WaitForSignalHandler(SIGTERM, 30000)) << vorn.Output();
    EXPECT_EQ(endSession(vorn), 0) << vorn.Output();
    EXPECT_EQ(ReadFileBytes(config + ".bak"), "");
    EXPECT_EQ(vorn.Output().find("not read"), std::string::npos) << vorn.Output();
    EXPECT_NE(ReadFileBytes(config).find("\"scalingPct\" : 150"), std::string::npos)
        << ReadFileBytes(config);
}

TEST(Startup, NoSettingsFileStartsWithTheDefaultsAndWritesThem)
{
    TempDir profile;
    const std::string config = profile.file("vorn.json");
    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()}, privateRuntime()))
        << vorn.Error();
    ASSERT_TRUE(vorn.WaitForSignalHandler(SIGTERM, 30000)) << vorn.Output();
    EXPECT_EQ(endSession(vorn), 0) << vorn.Output();
    Settings written;
    ASSERT_EQ(written.Read(config), 0) << ReadFileBytes(config);
    Settings defaults;
    EXPECT_EQ(written.frmMain, defaults.frmMain);
    EXPECT_EQ(written.uaConf.accounts.front().reg_server,
              defaults.uaConf.accounts.front().reg_server);
    EXPECT_EQ(ReadFileBytes(config + ".bak"), "");
}

TEST(Startup, MissingProfileFolderIsCreatedPrivate)
{
    TempDir base;
    const std::string dir = base.file("a/b");
    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + dir}, privateRuntime())) << vorn.Error();
    ASSERT_TRUE(vorn.WaitForSignalHandler(SIGTERM, 30000)) << vorn.Output();
    EXPECT_EQ(endSession(vorn), 0) << vorn.Output();
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(base.file("a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(ReadFileBytes(dir + "/vorn.json").find("\"Accounts\""), std::string::npos);
}

class StartupWithRegistrar : public ::testing::TestWithParam<bool>
{
};

TEST_P(StartupWithRegistrar, EngineStartsFromTheTimerAndRegisters)
{
    Kamailio k(KamailioOptions{{{"alice", "secret"}}, false, false});
    ASSERT_TRUE(k.Start()) << k.Error();
    TempDir profile;
    writeAccount(profile.file("vorn.json"), k.HostPort(), /*startInTray*/ GetParam());

    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()}, privateRuntime()))
        << vorn.Error();
    EXPECT_TRUE(k.WaitForOutput("vorn-peer: REGISTER sip:127.0.0.1", 30000))
        << k.Output() << vorn.Output();
    EXPECT_EQ(endSession(vorn), 0) << vorn.Output();
}

INSTANTIATE_TEST_SUITE_P(ShownOrInTray, StartupWithRegistrar, ::testing::Bool());

TEST(Startup, SigtermWritesSettingsAndHistory)
{
    TempDir profile;
    const std::string config = profile.file("vorn.json");
    const std::string historyFile = profile.file("vorn_history.json");
    // Both files as another program may leave them: LF line ends.
    ASSERT_TRUE(WriteFileBytes(config, "{\n\"frmMain\" : { \"AppPositionX\" : 77 }\n}\n"));
    {
        History h;
        h.SetFilename(historyFile);
        History::Entry e;
        e.uri = "sip:2001@example.org";
        e.timestamp.year = 2026;
        h.AddEntry(e);
        ASSERT_EQ(h.Write(), 0);
        ASSERT_TRUE(WriteFileBytes(historyFile, withoutCr(ReadFileBytes(historyFile))));
    }

    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()}, privateRuntime()))
        << vorn.Error();
    ASSERT_TRUE(vorn.WaitForSignalHandler(SIGTERM, 30000)) << vorn.Output();
    EXPECT_EQ(endSession(vorn), 0) << vorn.Output();

    const std::string settings = ReadFileBytes(config);
    EXPECT_NE(settings.find("\"AppPositionX\" : 77"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"FileVersionMS\""), std::string::npos) << settings;
    const std::string calls = ReadFileBytes(historyFile);
    EXPECT_NE(calls.find("\r\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("sip:2001@example.org"), std::string::npos) << calls;
}

TEST(Startup, RepeatedHangupSignalsFinaliseOnce)
{
    TempDir profile;
    {
        Settings s;
        s.Logging.LogToFile = true;
        s.Logging.Flush = true;
        ASSERT_EQ(s.Write(profile.file("vorn.json")), 0);
    }
    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()}, privateRuntime()))
        << vorn.Error();
    ASSERT_TRUE(vorn.WaitForSignalHandler(SIGHUP, 30000)) << vorn.Output();
    ASSERT_EQ(kill(vorn.Pid(), SIGHUP), 0);
    kill(vorn.Pid(), SIGHUP);
    kill(vorn.Pid(), SIGTERM);
    EXPECT_EQ(vorn.Wait(15000), 0) << vorn.Output();
    const std::string log = ReadFileBytes(profile.file("vorn.log"));
    const size_t first = log.find("Finalizing...");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Finalizing...", first + 1), std::string::npos) << log;
}

} // namespace
