/*
 * Starts a child with its output on a pipe, collects that output until end of file, then reaps the
 * child; one deadline covers both waits. RunProgram calls spawn, closes its own write end, then
 * runs readAll and waitExit in that order. If either fails, the child's whole process group is
 * killed and the child reaped.
 */
#include "platform/RunProgram.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t kOutputLimit = 64 * 1024;

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped to 0, which makes poll return at once; a negative time-out would make it wait for
    // ever.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int spawn(const std::vector<std::string>& argv, int outFd, pid_t& pid)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates on 1 and 2 lack close-on-exec, so they survive into the program while both
    // original pipe ends close there.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    // The program starts with default signal handling and nothing blocked,
    // whatever this process does with its signals.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group 0 makes the child leader of a new group whose id is its own pid, which the kill(-pid)
    // in RunProgram relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    const int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// Reads until the program and everything it started closed the pipe; false
// when the time ran out first.
bool readAll(int fd, Clock::time_point deadline, std::string& output)
{
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        // Past the limit, reading goes on and the data is dropped, so a talkative program never
        // blocks on a full pipe. With 65000 bytes kept, a read of 4096 adds only 536.
        if (output.size() < kOutputLimit)
            output.append(buf, std::min(static_cast<size_t>(n), kOutputLimit - output.size()));
    }
}

// Waits for the program itself; false when the time ran out first.
bool waitExit(pid_t pid, Clock::time_point deadline, int& status)
{
    // By number: the C library's header of this call lacks C linkage.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // A pidfd turns readable when the process exits, so poll can hold this wait to the deadline,
    // which waitpid cannot.
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int ready;
        do
            ready = poll(&p, 1, remainingMs(deadline));
        while (ready < 0 && errno == EINTR);
        close(pidfd);
        if (ready <= 0)
            return false;
    }
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

int RunProgram(const std::vector<std::string>& argv, int timeoutMs, std::string& output,
               std::string& error)
{
    output.clear();
    error.clear();
    if (argv.empty() || argv[0].empty()) {
        error = "no program given";
        return -1;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + strerror(errno);
        return -1;
    }
    pid_t pid = -1;
    const int err = spawn(argv, fds[1], pid);
    // Must come before readAll: while this process holds a write end, the pipe never reports end
    // of file.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        error = "cannot start " + argv[0] + ": " + strerror(err);
        return -1;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    const bool finished = readAll(fds[0], deadline, output) && waitExit(pid, deadline, status);
    close(fds[0]);
    if (!finished) {
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        error = argv[0] + " did not finish within " + std::to_string(timeoutMs) + " ms";
        return -1;
    }
    if (WIFSIGNALED(status)) {
        error = argv[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
        return -1;
    }
    return WEXITSTATUS(status);
}
