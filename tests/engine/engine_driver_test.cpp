// The engine test driver program as a child process: settings from the
// profile, READY, command lines in, callback lines out, ERROR lines, the log
// on standard error and exit 0 after QUIT.

#include "config/Settings.h"
#include "tests/support/EngineHost.h"
#include "tests/support/FreePort.h"
#include "tests/support/Kamailio.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextCount.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// In milliseconds, like the timeouts of the helpers that take it.
constexpr int kWait = 15000;

// The driver with its standard input and output on pipes and its standard
// error in a file.
class Driver
{
  public:
    // Starts the program with fork and execv. The parent keeps the write end of the child's input
    // and the read end of its output, and a thread gathers the output lines so that the child does
    // not block on a full pipe.
    Driver(const std::vector<std::string>& args, const std::string& errFile)
    {
        int in[2], out[2];
        if (pipe(in) || pipe(out))
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            // If the child kept the write end of its own input, it would not see end of file when
            // the parent closes its end.
            close(in[1]);
            close(out[0]);
            // The array holds pointers into args, which stays alive until execv replaces the
            // process image, and execv needs the closing null pointer.
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(VORN_ENGINE_DRIVER));
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process; 127 then comes back from Wait.
            _exit(127);
        }
        close(in[0]);
        // With the parent's copy of the write end closed, the reader gets end of file once the
        // child's side is gone.
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        reader_ = std::thread([this] { read(); });
    }

    // Closing the input asks the child to finish; after five seconds it is killed and reaped. The
    // reader is joined after that, because its blocking read ends when the child's output closes,
    // and the descriptor is closed only when the thread no longer uses it.
    ~Driver()
    {
        if (in_ >= 0)
            close(in_);
        if (pid_ > 0 && Wait(5000) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
        if (out_ >= 0)
            close(out_);
    }

    void Send(const std::string& line)
    {
        const std::string l = line + "\n";
        ASSERT_EQ(static_cast<ssize_t>(l.size()), write(in_, l.data(), l.size()));
    }

    // The position of the first output line from `from` on that starts with
    // `prefix` and holds every text; -1 after timeoutMs.
    int WaitForLine(const std::string& prefix, const std::vector<std::string>& texts, int timeoutMs,
                    int from = 0)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        int found = -1;
        // The predicate runs before any waiting, so lines that came in earlier count and a timeout
        // of 0 is a plain look at what is there.
        changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (size_t i = from; i < lines_.size(); i++) {
                if (lines_[i].rfind(prefix, 0) != 0)
                    continue;
                bool all = true;
                // The spaces on both sides make a text match whole fields only: "regState=2" is
                // not found in "regState=20". The one added to the line lets its last field match
                // too.
                for (const auto& t : texts)
                    all = all && (lines_[i] + " ").find(" " + t + " ") != std::string::npos;
                if (all) {
                    found = static_cast<int>(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::string Output()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const auto& l : lines_)
            all += l + "\n";
        return all;
    }

    // Exit code, or -1 while it still runs after timeoutMs.
    int Wait(int timeoutMs)
    {
        int status = 0;
        // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended, which
        // also reaps it.
        if (!PollUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs))
            return -1;
        // A reaped pid may be given to another process, so it is forgotten here and the destructor
        // neither waits for it nor signals it.
        pid_ = -1;
        // Death by a signal is told apart from an exit code the way shells do it: SIGKILL, signal
        // 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    void read()
    {
        char buf[4096];
        std::string partial;
        for (;;) {
            // The qualified name is needed because the member function read hides the system call.
            const ssize_t n = ::read(out_, buf, sizeof(buf));
            if (n <= 0)
                break;
            // A read can end in the middle of a line: "REA" stays in partial until "DY\n"
            // completes it. Text without a final newline at end of file is not reported.
            partial.append(buf, n);
            size_t nl;
            // Guards lines_, which the test thread searches at the same time; partial belongs to
            // this thread alone.
            std::lock_guard<std::mutex> lock(mutex_);
            while ((nl = partial.find('\n')) != std::string::npos) {
                lines_.push_back(partial.substr(0, nl));
                partial.erase(0, nl + 1);
            }
            changed_.notify_all();
        }
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

void writeSettings(const std::string& file, const UaConf& conf)
{
    Settings s;
    s.uaConf = conf;
    ASSERT_EQ(0, s.Write(file));
}

TEST(EngineDriver, RegistersTakesCommandsAndQuits)
{
    KamailioOptions opt;
    opt.users = {{"alice", "alicepw"}};
    Kamailio kam(opt);
    ASSERT_TRUE(kam.Start()) << kam.Error();
    TempDir profile;
    // No --settings argument is given below, so the program has to find vorn.json in the profile
    // directory by itself.
    writeSettings(profile.file("vorn.json"),
                  EngineHost::LoopbackConf("alice", kam.HostPort(), "alicepw", 0));

    Driver d({"--profiledir", profile.path(), "--log-stderr"}, profile.file("stderr.txt"));
    // Position 0: nothing may be printed before READY.
    ASSERT_EQ(0, d.WaitForLine("READY", {}, kWait)) << d.Output();
    const int app = d.WaitForLine("APP_STATE", {"appState=0"}, kWait);
    ASSERT_GT(app, 0) << d.Output();
    // The space in "200 OK" arrives as %20, which keeps the value a single field for the matching
    // by spaces.
    ASSERT_GT(d.WaitForLine("REG_STATE", {"accountId=0", "regState=2", "regText=200%20OK"}, kWait),
              app)
        << d.Output();

    // Unreadable lines are answered and change nothing; the next line works.
    d.Send("DIAL 0 x -");
    d.Send("CALL 0 x");
    d.Send("SEND_CUSTOM_REQUEST 5 OPTIONS - -");
    const int e1 = d.WaitForLine("ERROR unknown command DIAL", {}, kWait);
    const int e2 = d.WaitForLine("ERROR CALL takes 3 arguments", {}, kWait);
    const int st = d.WaitForLine("CUSTOM_REQUEST_STATUS", {"requestUid=5", "scode=0"}, kWait);
    EXPECT_GE(e1, 0) << d.Output();
    // The rising positions show that the answers come in the order the lines were sent.
    EXPECT_GT(e2, e1) << d.Output();
    EXPECT_GT(st, e2) << d.Output();

    // The challenged REGISTER and the one with credentials, then the one
    // that unregisters.
    ASSERT_TRUE(kam.WaitForOutputCount("vorn-peer: REGISTER", 2, kWait)) << kam.Output();
    // Counted before QUIT, so that one REGISTER more can only come after this point.
    const size_t before = countOf(kam.Output(), "vorn-peer: REGISTER");
    d.Send("QUIT");
    EXPECT_EQ(0, d.Wait(kWait));
    EXPECT_TRUE(kam.WaitForOutputCount("vorn-peer: REGISTER", before + 1, kWait)) << kam.Output();
    // Read after the exit, when the log is complete.
    const std::string log = ReadFileBytes(profile.file("stderr.txt"));
    EXPECT_NE(log.find("Populated "), std::string::npos) << log;
    EXPECT_NE(log.find("main exit w/o error"), std::string::npos) << log;
}

TEST(EngineDriver, TakenPortIsReportedAndLogged)
{
    const unsigned short port = FreeLoopbackPort(SOCK_DGRAM);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The test holds this UDP port until the driver has exited, so the driver's own bind to it has
    // to fail.
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)));

    TempDir profile;
    writeSettings(profile.file("other.json"), EngineHost::LoopbackConf("alice", "", "pw", port));
    Driver d(
        {"--profiledir", profile.path(), "--settings", profile.file("other.json"), "--log-stderr"},
        profile.file("stderr.txt"));
    // The failed start is reported as a state and the program keeps reading commands, which is why
    // QUIT still gives exit code 0.
    EXPECT_GT(d.WaitForLine("APP_STATE", {"appState=1"}, kWait), 0) << d.Output();
    d.Send("QUIT");
    EXPECT_EQ(0, d.Wait(kWait));
    close(fd);
    const std::string log = ReadFileBytes(profile.file("stderr.txt"));
    EXPECT_NE(log.find("app_init failed (Address already in use)"), std::string::npos) << log;
}

} // namespace
