// A second start of the program (the vorn executable) handing a command
// line to the running one: from the second's fork to the action's line in
// the first one's log (the log file flushes each line). The second process
// starts the toolkit, reads the settings, finds the running instance's
// socket, sends and ends; the first takes the slots from its event loop.
// Both run on the offscreen display with a private runtime folder.
//
// Results depend heavily on machine load.

#include "config/Settings.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string makeTemp()
{
    char tmpl[] = "/tmp/vorn-bench-XXXXXX";
    return mkdtemp(tmpl);
}

size_t countIn(const std::string& file, const std::string& what)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

pid_t spawn(const std::string& runtime, const std::string& profile, const char* action)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string arg = "/profiledir=" + profile;
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(VORN_EXECUTABLE, VORN_EXECUTABLE, arg.c_str(), action, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits until the log holds count lines of text; false after 30 s.
bool waitForLines(const std::string& log, const std::string& text, size_t count)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (countIn(log, text) < count) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

void SecondStartToAction(benchmark::State& state)
{
    const std::string profile = makeTemp();
    const std::string runtime = makeTemp();
    Settings s;
    s.Logging.LogToFile = true;
    s.Logging.Flush = true;
    s.Write(profile + "/vorn.json");
    const std::string log = profile + "/vorn.log";
    const pid_t first = spawn(runtime, profile, "/vorn=NOTHING");
    if (!waitForLines(log, "Application started", 1)) {
        state.SkipWithError("first instance did not start");
        kill(first, SIGKILL);
        return;
    }
    // The socket listens right after the start line; give the first its
    // start-up timer's work before measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    size_t handled = 0;
    for (auto _ : state) {
        const auto t = Clock::now();
        const pid_t second = spawn(runtime, profile, "/vorn=ANSWER");
        if (!waitForLines(log, "action = ANSWER", ++handled)) {
            state.SkipWithError("action not logged");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t).count());
        waitpid(second, nullptr, 0);
    }
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    (void)system(("rm -rf '" + profile + "' '" + runtime + "'").c_str());
}

BENCHMARK(SecondStartToAction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
