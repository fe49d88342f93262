// A second start of the real program hands its command line to the running
// one over the user's private socket and ends; the running one carries the
// action out. What reaches that socket from elsewhere (a stale file, another
// user, garbage, too much, a slot cut short) leaves it running and acts on
// nothing it should not.

#include "app/InstanceChannel.h"
#include "config/Settings.h"
#include "handover/CommandLine.h"
#include "tests/support/EngineHost.h"
#include "tests/support/FreePort.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/Sipp.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextCount.h"
#include "tests/support/Unprivileged.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

class SecondInstance : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Settings s;
        s.Logging.LogToFile = true;
        s.Logging.Flush = true;
        ASSERT_EQ(s.Write(profile.file("vorn.json")), 0);
        // The tests compute the socket's name as the program does.
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        socketPath = InstanceChannel::SocketPath("Vorn");
        ASSERT_FALSE(socketPath.empty());
    }

    void TearDown() override
    {
        if (first.Running())
            first.Stop(15000);
    }

    std::vector<std::string> env() const
    {
        std::vector<std::string> all = {"XDG_RUNTIME_DIR=" + runtime.path()};
        all.insert(all.end(), extraEnv.begin(), extraEnv.end());
        return all;
    }

    void startFirst()
    {
        ASSERT_TRUE(first.Start({kProgram, "/profiledir=" + profile.path()}, env()))
            << first.Error();
        ASSERT_TRUE(PollUntil([&] {
            struct stat st;
            return lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                   log().find("Application started") != std::string::npos;
        })) << first.Output()
            << log();
        // The socket file exists from bind on; it listens right after.
        ASSERT_TRUE(PollUntil([&] { return InstanceChannel::Connection("Vorn").Connected(); }));
    }

    // Runs a second start with the arguments; its exit code.
    int second(const std::vector<std::string>& args)
    {
        Process p;
        std::vector<std::string> argv = {kProgram, "/profiledir=" + profile.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_TRUE(p.Start(argv, env())) << p.Error();
        return p.Wait(30000);
    }

    // The log file has CR LF line ends.
    std::string log() const
    {
        std::string text = ReadFileBytes(profile.file("vorn.log"));
        std::erase(text, '\r');
        return text;
    }

    bool waitForLog(const std::string& text, size_t count = 1)
    {
        return PollUntil([&] { return countOf(log(), text) >= count; });
    }

    // A marker through a real second start: everything sent before it was
    // handled once its line is in the log.
    void answerMarker(size_t count)
    {
        ASSERT_EQ(second({"/vorn=ANSWER"}), 0);
        ASSERT_TRUE(waitForLog("action = ANSWER\n", count)) << log();
    }

    // Sends raw bytes to the running instance and closes; true when it
    // answered.
    bool sendRaw(const std::string& bytes)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            close(fd);
            return false;
        }
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        char answer = 0;
        const bool answered = recv(fd, &answer, 1, 0) == 1;
        close(fd);
        return answered;
    }

    static std::string slotBytes(const std::vector<std::string>& args)
    {
        std::string bytes;
        for (const std::string& a : args) {
            std::string slot(CommandLine::kSlotSize, '\0');
            slot.replace(0, a.size(), a);
            bytes += slot;
        }
        return bytes;
    }

    TempDir profile;
    TempDir runtime;
    std::string socketPath;
    std::vector<std::string> extraEnv;
    Process first;
};

TEST_F(SecondInstance, KeywordWithCaseAndPrefixInAnyCase)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    EXPECT_EQ(second({"/VORN=HANGUP"}), 0);
    ASSERT_TRUE(waitForLog("action = HANGUP\n")) << log();
    EXPECT_NE(log().find("Handling commnand line\n"), std::string::npos);

    EXPECT_EQ(second({"/vorn=hangup"}), 0);
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
    EXPECT_EQ(countOf(log(), "action = HANGUP\n"), 1u) << log();
    // Each forwarded command line is handled; the program's own is handled
    // once the engine reports its start, before or after these.
    EXPECT_GE(countOf(log(), "Handling commnand line\n"), 3u) << log();
    EXPECT_TRUE(first.Running());
}

TEST_F(SecondInstance, CallTargetIsDecodedAndOneWithLineBreaksIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    EXPECT_EQ(second({"/vorn=sip:100%2A2@127.0.0.1"}), 0);
    ASSERT_TRUE(waitForLog("action = CALL, target = sip:100*2@127.0.0.1\n")) << log();

    EXPECT_EQ(second({"/vorn=sip:1@127.0.0.1%0D%0AX-Injected: 1"}), 0);
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
    EXPECT_EQ(countOf(log(), "action = CALL"), 1u) << log();
    EXPECT_EQ(log().find("X-Injected"), std::string::npos) << log();
    EXPECT_NE(log().find("holds a control character, dropped"), std::string::npos) << log();
}

TEST_F(SecondInstance, ShowWindowInTheUrlForm)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    EXPECT_EQ(second({"/vorn=vorn:SHOWWINDOW"}), 0);
    EXPECT_TRUE(waitForLog("action = SHOWWINDOW\n")) << log();
    EXPECT_TRUE(first.Running());
}

// A second start hands its command line over before it opens a display: one
// started where no display answers (the X platform asked for, no server
// behind the name) still reaches the first.
TEST_F(SecondInstance, HandOverNeedsNoDisplay)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    extraEnv = {"QT_QPA_PLATFORM=xcb", "DISPLAY=:65535", "WAYLAND_DISPLAY="};
    EXPECT_EQ(second({"/vorn=HANGUP"}), 0);
    EXPECT_TRUE(waitForLog("action = HANGUP\n")) << log();
    EXPECT_TRUE(first.Running());
}

// The hand-over is all a second start does: it loads the settings reader
// and the socket, never the GUI toolkit, whose loading would be most of
// its time.
TEST_F(SecondInstance, HandOverLoadsNoGuiToolkit)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    extraEnv = {"LD_DEBUG=libs"};
    Process p;
    ASSERT_TRUE(p.Start({kProgram, "/profiledir=" + profile.path(), "/vorn=HANGUP"}, env()))
        << p.Error();
    EXPECT_EQ(p.Wait(30000), 0);
    EXPECT_TRUE(waitForLog("action = HANGUP\n")) << log();
    const std::string loaded = p.Output();
    // The loader's own account of what it loaded, so the check below reads something.
    ASSERT_NE(loaded.find("libjsoncpp"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libQt6"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("vorn-program"), std::string::npos) << loaded;
}

TEST_F(SecondInstance, AppQuitEndsTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    EXPECT_EQ(second({"/vorn=vorn:APP_QUIT"}), 0);
    EXPECT_EQ(first.Wait(30000), 0) << log();
    EXPECT_NE(log().find("action = APP_QUIT\n"), std::string::npos) << log() << first.Output();
}

TEST_F(SecondInstance, SenderEndsWhenTheFirstDoesNotAnswer)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    ASSERT_EQ(kill(first.Pid(), SIGSTOP), 0);
    const int code = second({"/vorn=HANGUP"});
    kill(first.Pid(), SIGCONT);
    EXPECT_EQ(code, 0);
    // The command line still waited in the socket and is taken late.
    EXPECT_TRUE(waitForLog("action = HANGUP\n")) << log();
}

// The second start reads the settings before it hands its command line
// over: a link to an endless device or a FIFO put in the settings file's
// place after the first came up is refused at once there too, and the
// command line still reaches the first. A second start that read it would
// hang or grow without end; it is stopped before it takes the memory.
TEST_F(SecondInstance, SettingsFileThatIsNotARegularFileDoesNotHoldTheSecondStart)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    const std::string config = profile.file("vorn.json");
    const struct
    {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"link to /dev/zero", [&] { return symlink("/dev/zero", config.c_str()) == 0; }},
        {"FIFO", [&] { return mkfifo(config.c_str(), 0600) == 0; }},
    };
    size_t answers = 0;
    // Each case in a function of its own, so a failed one does not skip the next.
    for (const auto& c : cases)
        [&] {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(unlink(config.c_str()), 0);
            ASSERT_TRUE(c.make());
            Process p;
            ASSERT_TRUE(p.Start({kProgram, "/profiledir=" + profile.path(), "/vorn=ANSWER"}, env()))
                << p.Error();
            bool grew = false;
            const bool ended = PollUntil([&] {
                grew = ResidentBytes(p.Pid()) > (2LL << 30);
                return grew || !p.Running();
            });
            if (grew || !ended)
                p.Stop(0);
            ASSERT_FALSE(grew) << "the settings file was read without limit";
            ASSERT_TRUE(ended) << p.Output();
            EXPECT_EQ(p.Wait(0), 0) << p.Output();
            EXPECT_TRUE(waitForLog("action = ANSWER\n", ++answers)) << log();
        }();
}

// Resumes a stopped process whichever way the test ends.
struct Resume
{
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }
};

// A first that hangs with its listen queue full takes no connection in:
// the second start gives up within its time limit and ends, as when the
// first does not answer. Its command line is lost, and it started no
// instance of its own.
TEST_F(SecondInstance, SenderGivesUpOnAnInstanceThatTakesNoOneIn)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    ASSERT_EQ(kill(first.Pid(), SIGSTOP), 0);
    std::vector<int> queued;
    {
        Resume resume{first.Pid()};
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
        bool full = false;
        for (int i = 0; i < 256 && !full; i++) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ASSERT_GE(fd, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
                queued.push_back(fd);
                continue;
            }
            full = errno == EAGAIN;
            close(fd);
            ASSERT_TRUE(full) << strerror(errno);
        }
        ASSERT_TRUE(full) << queued.size() << " connections queued";
        EXPECT_EQ(second({"/vorn=HANGUP"}), 0);
    }
    for (const int fd : queued)
        close(fd);
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
    EXPECT_EQ(countOf(log(), "action = HANGUP\n"), 0u) << log();
    EXPECT_EQ(countOf(log(), "Application started"), 1u) << log();
    EXPECT_TRUE(first.Running());
}

TEST_F(SecondInstance, StaleSocketFileIsReplaced)
{
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        close(fd);
    }
    ASSERT_NO_FATAL_FAILURE(startFirst());
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
    struct stat st;
    ASSERT_EQ(stat(socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((runtime.path() + "/vorn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SecondInstance, GarbageTooMuchAndACutSlotActOnNothing)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    // Ten megabytes: the first 256 slots are taken, the rest dropped.
    std::string flood = slotBytes({"", "/vorn=555"});
    flood.resize(10 * 1024 * 1024, 'x');
    EXPECT_TRUE(sendRaw(flood));
    ASSERT_TRUE(waitForLog("bytes dropped")) << log();
    // Bytes that are no command line.
    std::string garbage;
    for (int i = 0; i < 4096; i++)
        garbage += static_cast<char>((i * 37) & 0xff);
    EXPECT_TRUE(sendRaw(garbage));
    // A last slot cut short is no argument.
    EXPECT_TRUE(sendRaw(slotBytes({""}) + "/vorn=HANGUP"));
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
    EXPECT_EQ(countOf(log(), "action = HANGUP\n"), 0u) << log();
    EXPECT_TRUE(first.Running());
}

TEST_F(SecondInstance, AnotherUserIsClosedUnread)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run a sender as another user";
    ASSERT_NO_FATAL_FAILURE(startFirst());
    // Opened up by the test, so that only the peer check stands in the way.
    ASSERT_EQ(chmod(runtime.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((runtime.path() + "/vorn").c_str(), 0711), 0);
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
    const std::string bytes = slotBytes({"", "/vorn=HANGUP"});
    const int result = RunUnprivileged([&] { return sendRaw(bytes) ? 1 : 0; });
    EXPECT_EQ(result, 0);
    // Closed again: a second start uses the folder only while it is ours alone.
    ASSERT_EQ(chmod((runtime.path() + "/vorn").c_str(), 0700), 0);
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
    EXPECT_EQ(countOf(log(), "action = HANGUP\n"), 0u) << log();
}

TEST_F(SecondInstance, SilentSenderIsDroppedUnreadAndBlocksNothing)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    // A sender that writes a whole command line but never ends it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const std::string bytes = slotBytes({"", "/vorn=HANGUP"});
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    // Meanwhile the first goes on with other starts.
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
    // In the end it closes the silent one without an answer.
    timeval wait{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    char answer = 0;
    EXPECT_EQ(recv(fd, &answer, 1, 0), 0);
    close(fd);
    ASSERT_NO_FATAL_FAILURE(answerMarker(2));
    EXPECT_EQ(countOf(log(), "action = HANGUP\n"), 0u) << log();
}

// The runtime folder's own folder as someone else left it.
struct FolderCase
{
    const char* name;
    bool needsRoot;
    // Makes the folder (or what stands in its place) at path.
    std::function<bool(const std::string& path, const std::string& elsewhere)> make;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

const FolderCase kBadFolders[] = {
    {"OpenToOthers", false,
     [](const std::string& path, const std::string&) {
         return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0755) == 0;
     }},
    {"LinkToAFolderOfOurs", false,
     [](const std::string& path, const std::string& elsewhere) {
         return chmod(elsewhere.c_str(), 0700) == 0 &&
                symlink(elsewhere.c_str(), path.c_str()) == 0;
     }},
    {"AnotherUsers", true,
     [](const std::string& path, const std::string&) {
         return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), 65534, 65534) == 0;
     }},
    {"AFile", false,
     [](const std::string& path, const std::string&) { return WriteFileBytes(path, "x"); }},
};

// A runtime folder whose "vorn" is not ours alone: both starts meet in the
// user's cache folder instead, so the command line is still handed over
// and no second instance runs on the profile; what was found is left alone.
class SecondInstanceFolder : public SecondInstance, public ::testing::WithParamInterface<FolderCase>
{
  protected:
    void SetUp() override
    {
        if (GetParam().needsRoot && geteuid() != 0)
            GTEST_SKIP() << "needs root to make a folder of another user";
        SecondInstance::SetUp();
        const std::string folder = runtime.file("vorn");
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(GetParam().make(folder, elsewhere.path())) << strerror(errno);
        ASSERT_EQ(lstat(folder.c_str(), &before), 0);
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        extraEnv = {"XDG_CACHE_HOME=" + cache.path()};
        socketPath = InstanceChannel::SocketPath("Vorn");
    }
    void TearDown() override
    {
        SecondInstance::TearDown();
        unsetenv("XDG_CACHE_HOME");
    }

    TempDir cache;
    TempDir elsewhere;
    struct stat before
    {
    };
};

TEST_P(SecondInstanceFolder, SocketMovesToTheCacheFolderAndTheCommandLineStillGoesOver)
{
    ASSERT_EQ(socketPath.rfind(cache.path() + "/vorn/", 0), 0u) << socketPath;
    ASSERT_NO_FATAL_FAILURE(startFirst());
    EXPECT_EQ(second({"/vorn=HANGUP"}), 0);
    ASSERT_TRUE(waitForLog("action = HANGUP\n")) << log();
    EXPECT_EQ(countOf(log(), "Application started"), 1u) << log();
    EXPECT_TRUE(first.Running());

    struct stat st;
    ASSERT_EQ(stat((cache.path() + "/vorn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    struct stat after;
    const std::string folder = runtime.file("vorn");
    ASSERT_EQ(lstat(folder.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    // Nothing was put there (nor where the link leads).
    EXPECT_TRUE(!S_ISDIR(after.st_mode) || std::filesystem::is_empty(folder));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

INSTANTIATE_TEST_SUITE_P(BadFolders, SecondInstanceFolder, ::testing::ValuesIn(kBadFolders),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return info.param.name;
                         });

// Without a runtime folder the usual place is /tmp/vorn-<uid>, which any
// user may make first. The programs run in a mount namespace of their own
// in which that folder is one open to others or another user's; both
// meet in the cache folder instead.
TEST_F(SecondInstance, TmpFolderNotOursAloneMovesTheSocketToTheCacheFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace and a folder of another user";
    const std::string usual = "/tmp/vorn-" + std::to_string(getuid());
    // Only the place to mount on: the programs never see this one.
    if (mkdir(usual.c_str(), 0700) != 0) {
        ASSERT_EQ(errno, EEXIST) << strerror(errno);
    }
    // The fixture's runtime folder again, however the test ends.
    struct RestoreEnv
    {
        std::string runtime;
        ~RestoreEnv()
        {
            unsetenv("XDG_CACHE_HOME");
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
    } restore{runtime.path()};
    for (const bool otherUser : {false, true}) {
        SCOPED_TRACE(otherUser ? "another user's" : "open to others");
        TempDir cache;
        TempDir planted;
        ASSERT_EQ(chmod(planted.path().c_str(), otherUser ? 0700 : 0755), 0);
        if (otherUser) {
            ASSERT_EQ(chown(planted.path().c_str(), 65534, 65534), 0);
        }
        // The test finds the socket where the programs will put it (its
        // own usual place is no folder at all).
        TempDir noFolder;
        ASSERT_TRUE(WriteFileBytes(noFolder.file("vorn"), ""));
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", noFolder.path().c_str(), 1);
        socketPath = InstanceChannel::SocketPath("Vorn");
        ASSERT_EQ(socketPath.rfind(cache.path() + "/vorn/", 0), 0u) << socketPath;
        const std::vector<std::string> unset = {"XDG_RUNTIME_DIR=",
                                                "XDG_CACHE_HOME=" + cache.path()};

        Process one;
        ASSERT_TRUE(one.Start({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                               "mount --bind \"$0\" \"$1\" && exec \"$2\" \"$3\"", planted.path(),
                               usual, kProgram, "/profiledir=" + profile.path()},
                              unset))
            << one.Error();
        ASSERT_TRUE(PollUntil([&] {
            return InstanceChannel::Connection("Vorn").Connected() || !one.Running();
        })) << one.Output()
            << log();
        if (!one.Running())
            GTEST_SKIP() << "no mount namespace here: " << one.Output();
        ASSERT_TRUE(waitForLog("Application started")) << log();
        Process two;
        ASSERT_TRUE(two.Start({"nsenter", "--target", std::to_string(one.Pid()), "--mount", "--",
                               kProgram, "/profiledir=" + profile.path(), "/vorn=HANGUP"},
                              unset))
            << two.Error();
        EXPECT_EQ(two.Wait(30000), 0) << two.Output();
        EXPECT_TRUE(waitForLog("action = HANGUP\n", otherUser ? 2 : 1)) << log();
        EXPECT_EQ(countOf(log(), "Application started"), otherUser ? 2u : 1u) << log();
        EXPECT_TRUE(std::filesystem::is_empty(planted.path()));
        EXPECT_EQ(one.Stop(15000), 0) << one.Output();
    }
}

// The first instance on loopback with SIPp answering its calls.
class SecondInstanceCalls : public SecondInstance
{
  protected:
    void SetUp() override
    {
        SecondInstance::SetUp();
        ASSERT_TRUE(uas.Start()) << uas.Report();
        Settings s;
        s.Logging.LogToFile = true;
        s.Logging.Flush = true;
        s.uaConf = EngineHost::LoopbackConf("alice", "", "", FreeSipPort());
        s.uaConf.accounts[0].reg_server = uas.HostPort();
        ASSERT_EQ(s.Write(profile.file("vorn.json")), 0);
    }
    Sipp uas{"uas_answer.xml"};
};

TEST_F(SecondInstanceCalls, CallFromASecondStartReachesThePeerAndHangupEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    // Line breaks in the target would add header lines to the INVITE.
    EXPECT_EQ(second({"/vorn=sip:100@" + uas.HostPort() + "%0D%0AX-Injected:%201"}), 0);
    EXPECT_EQ(second({"/vorn=sip:100@" + uas.HostPort()}), 0);
    ASSERT_TRUE(PollUntil([&] { return uas.Messages().find("ACK sip:") != std::string::npos; }))
        << uas.Report() << log();
    // The keyword's case matters: this one is no hang-up.
    EXPECT_EQ(second({"/vorn=hangup"}), 0);
    EXPECT_EQ(second({"/VORN=HANGUP"}), 0);
    EXPECT_EQ(uas.Wait(), 0) << uas.Report();
    EXPECT_EQ(countOf(uas.Messages(), "INVITE sip:"), 1u) << uas.Messages();
    EXPECT_EQ(uas.Messages().find("X-Injected"), std::string::npos) << uas.Messages();
    EXPECT_EQ(countOf(log(), "action = HANGUP\n"), 1u) << log();
    EXPECT_TRUE(first.Running());
}

// What a start without arguments does, and the switch that keeps a
// command line in the second start, by the settings the first was given.
class SecondInstanceSettings : public SecondInstance
{
  protected:
    void writeSettings(bool keepParameters)
    {
        Settings s;
        s.Logging.LogToFile = true;
        s.Logging.Flush = true;
        s.Integration.DoNotPassParametersToPreviousInstance = keepParameters;
        ASSERT_EQ(s.Write(profile.file("vorn.json")), 0);
    }
    // A start that is expected to run on as an instance of its own.
    void startAnother(Process& p, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {kProgram, "/profiledir=" + profile.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(p.Start(argv, env())) << p.Error();
    }
};

// A start without any argument takes its profile from its own folder: a
// copy of the program in a folder with its settings.
TEST_F(SecondInstanceSettings, StartWithoutArgumentsShowsTheFirstOnlyInSingleInstanceMode)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single instance" : "several instances");
        TempDir own;
        const std::string program = own.file("vorn");
        std::filesystem::copy_file(kProgram, program);
        // The program proper is the module beside the executable.
        const std::filesystem::path module =
            std::filesystem::path(kProgram).parent_path() / "vorn-program.so";
        std::filesystem::copy_file(module, own.file("vorn-program.so"));
        Settings s;
        s.Logging.LogToFile = true;
        s.Logging.Flush = true;
        s.frmMain.SingleInstance = single;
        ASSERT_EQ(s.Write(own.file("vorn.json")), 0);
        Process p;
        ASSERT_TRUE(p.Start({program}, env())) << p.Error();
        if (single) {
            EXPECT_EQ(p.Wait(30000), 0);
            EXPECT_TRUE(waitForLog("action = SHOWWINDOW\n")) << log();
        } else {
            // It runs as an instance of its own.
            EXPECT_TRUE(PollUntil([&] {
                return ReadFileBytes(own.file("vorn.log")).find("Application started") !=
                       std::string::npos;
            })) << p.Output();
            EXPECT_TRUE(p.Running());
            p.Stop(15000);
        }
    }
    EXPECT_EQ(countOf(log(), "action = SHOWWINDOW\n"), 1u) << log();
    // The instance that came and went left the first reachable.
    ASSERT_NO_FATAL_FAILURE(answerMarker(1));
}

TEST_F(SecondInstanceSettings, KeptParametersMakeTheSecondStartAnInstanceOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(writeSettings(true));
    ASSERT_NO_FATAL_FAILURE(startFirst());
    Process another;
    ASSERT_NO_FATAL_FAILURE(startAnother(another, {"/vorn=vorn:SHOWWINDOW"}));
    // It came up itself and carried the action out there.
    EXPECT_TRUE(waitForLog("Application started", 2)) << log();
    EXPECT_TRUE(waitForLog("action = SHOWWINDOW\n")) << log();
    EXPECT_TRUE(another.Running());
    another.Stop(15000);
    EXPECT_TRUE(first.Running());
}

// With a registrar: the first registers, and quitting takes the binding
// away before the program ends.
TEST_F(SecondInstance, AppQuitUnregistersThenEnds)
{
    Sipp registrar(std::string(VORN_TEST_SOURCE_DIR) +
                   "/app/scenarios/uas_register_unregister.xml");
    ASSERT_TRUE(registrar.Start()) << registrar.Report();
    Settings s;
    s.Logging.LogToFile = true;
    s.Logging.Flush = true;
    s.uaConf = EngineHost::LoopbackConf("alice", registrar.HostPort(), "", FreeSipPort());
    ASSERT_EQ(s.Write(profile.file("vorn.json")), 0);
    ASSERT_NO_FATAL_FAILURE(startFirst());
    ASSERT_TRUE(PollUntil([&] {
        return registrar.Messages().find("SIP/2.0 200 OK") != std::string::npos;
    })) << registrar.Report();
    EXPECT_EQ(second({"/vorn=vorn:APP_QUIT"}), 0);
    EXPECT_EQ(first.Wait(30000), 0) << log();
    EXPECT_EQ(registrar.Wait(), 0) << registrar.Report();
}

} // namespace
