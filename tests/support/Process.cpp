#include "tests/support/Process.h"

#include "tests/support/TextCount.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The program's full path: argv[0] itself when it names a path, else the
// first executable of that name along PATH ("" when there is none).
std::string resolveProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st
        {
        };
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

int decodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

Process::~Process()
{
    if (pid_ > 0 && !exited_)
        Stop(1000);
    if (reader_.joinable())
        reader_.join();
}

bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& workDir)
{
    if (pid_ > 0) {
        error_ = "already started";
        return false;
    }
    if (argv.empty()) {
        error_ = "no program";
        return false;
    }
    std::string program = resolveProgram(argv[0]);
    if (program.empty()) {
        error_ = "program not found: " + argv[0];
        return false;
    }

    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls are allowed in a threaded test program.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; e++)
        envStrings.emplace_back(*e);
    // An entry of the test's own names the same variable replaces it: the
    // C library reads the first of two.
    for (const std::string& e : env) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& old) {
            return old.compare(0, name.size(), name) == 0;
        });
        envStrings.push_back(e);
    }
    std::vector<char*> envp;
    for (const std::string& e : envStrings)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + strerror(errno);
        return false;
    }
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devnull < 0) {
        error_ = std::string("/dev/null: ") + strerror(errno);
        close(out[0]);
        close(out[1]);
        return false;
    }
    pid_t parent = getpid();

    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // No descriptor of the test (sockets, CTest's pipes) reaches the peer.
        close_range(3, ~0U, 0);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(126);
        signal(SIGPIPE, SIG_DFL);
        execve(program.c_str(), args.data(), envp.data());
        _exit(127);
    }
    int forkErr = errno;
    close(out[1]);
    close(devnull);
    if (pid < 0) {
        close(out[0]);
        error_ = std::string("fork: ") + strerror(forkErr);
        return false;
    }
    // Also from here, so a kill right after Start reaches the group.
    setpgid(pid, pid);
    pid_ = pid;
    reader_ = std::thread(&Process::readOutput, this, out[0]);
    return true;
}

void Process::readOutput(int fd)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
        changed_.notify_all();
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    outputClosed_ = true;
    changed_.notify_all();
}

bool Process::reap(bool block)
{
    if (pid_ <= 0)
        return false;
    if (exited_)
        return true;
    // Look without reaping first: while the ended program is a zombie its
    // group id is still ours, so the children it left can be killed safely.
    siginfo_t info{};
    int r;
    do {
        r = waitid(P_PID, static_cast<id_t>(pid_), &info,
                   WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    } while (r < 0 && errno == EINTR);
    if (r != 0 || info.si_pid != pid_)
        return false;
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
    status_ = decodeStatus(status);
    return true;
}

bool Process::Running()
{
    return pid_ > 0 && !reap(false);
}

int Process::Wait(int timeoutMs)
{
    if (pid_ <= 0)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the program printed last may still be in the pipe when its end
    // is seen: the reader gets to the pipe's end soon after, since the
    // program's group is gone (only a descendant that left the group can
    // hold the pipe open, which the deadline covers).
    const auto readDeadline =
        std::max(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(10));
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_until(lock, readDeadline, [&] { return outputClosed_; });
    return status_;
}

int Process::Stop(int graceMs)
{
    if (pid_ <= 0)
        return -1;
    if (!reap(false)) {
        kill(-pid_, SIGTERM);
        if (Wait(graceMs) < 0) {
            kill(-pid_, SIGKILL);
            reap(true);
        }
    }
    if (reader_.joinable())
        reader_.join();
    return status_;
}

std::string Process::Output() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

bool Process::WaitForOutput(const std::string& text, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return output_.find(text) != std::string::npos || outputClosed_;
    }) && output_.find(text) != std::string::npos;
}

bool Process::WaitForOutputCount(const std::string& text, size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return countOf(output_, text) >= count || outputClosed_;
    }) && countOf(output_, text) >= count;
}

bool Process::WaitForSignalHandler(int signal, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    for (;;) {
        if (!Running())
            return false;
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("SigCgt:", 0) != 0)
                continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if (caught & (1ULL << (signal - 1)))
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // /proc offers no notification of a changed handler: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
