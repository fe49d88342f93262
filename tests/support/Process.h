#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A peer program started by a test (SIPp, kamailio, a perl script...).
// The program runs from an argument vector, never through a shell, in a
// process group of its own with stdin on /dev/null; its stdout and stderr
// are captured together. It is killed, with everything it forked, when the
// object goes away, and also when the thread that started it ends, so a
// crashed test leaves no peer behind: start peers from the test's own thread.
class Process
{
  public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // argv[0] is looked up in PATH unless it holds a '/'. env entries
    // ("NAME=value") are added to the test's environment, each replacing
    // the test's own of the same name; workDir, when not empty, is the
    // program's current directory. False (with Error() set) when the
    // program cannot be started; a second Start is refused.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& workDir = "");

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the program to end by itself and for what it printed to be
    // read (Output() then holds all of it); its exit code, 128 + the signal
    // that ended it, or -1 when it still runs after timeoutMs.
    int Wait(int timeoutMs);
    // SIGTERM to the program's group, SIGKILL after graceMs; returns as Wait.
    int Stop(int graceMs = 3000);

    // Waits until the program catches the signal (it installed a handler,
    // as /proc shows); false when it ended or timeoutMs passed first.
    bool WaitForSignalHandler(int signal, int timeoutMs);

    // Everything the program printed so far.
    std::string Output() const;
    // Waits until the output holds text; false when the program ended or
    // timeoutMs passed first.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // Waits until the output holds text at least count times.
    bool WaitForOutputCount(const std::string& text, size_t count, int timeoutMs);
    const std::string& Error() const { return error_; }

  private:
    void readOutput(int fd);
    bool reap(bool block);

    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::string error_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    bool outputClosed_ = false;
};
