// The engine test driver: reads the settings as the program does, starts
// the engine thread as the main window's start-up does, then takes one
// command per line on standard input and prints every callback as one line
// on standard output (protocol in tests/support/EngineDriver.h).

#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScopedLock.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "engine/queues/CallbackQueue.h"
#include "tests/support/EngineDriver.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::mutex outMutex;

void printLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(outMutex);
    fwrite(line.data(), 1, line.size(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void drainCallbacks()
{
    Callback cb;
    while (CallbackQueue::Instance()->GetCallback(cb) == 0)
        printLine(EngineDriver::Format(cb));
}

// What the main loop waits for: an input line, the end of input, or a
// callback queued by the engine (CallbackQueue's wake handler).
struct Input
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;
    bool ended = false;
    bool callbacks = false;
};

Input input;

// The queue calls this under its own lock: it takes only the driver's
// short lock, which is never held while the queue is used.
void onCallbackQueued(void*)
{
    {
        std::lock_guard<std::mutex> lock(input.mutex);
        input.callbacks = true;
    }
    input.changed.notify_one();
}

void readInput()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        {
            std::lock_guard<std::mutex> lock(input.mutex);
            input.lines.push_back(line);
        }
        input.changed.notify_one();
    }
    {
        std::lock_guard<std::mutex> lock(input.mutex);
        input.ended = true;
    }
    input.changed.notify_one();
}

// Prints the callbacks as they come until `end`.
void printCallbacksUntil(std::chrono::steady_clock::time_point end)
{
    for (;;) {
        drainCallbacks();
        std::unique_lock<std::mutex> lock(input.mutex);
        if (!input.changed.wait_until(lock, end, [] { return input.callbacks; }))
            return;
        input.callbacks = false;
    }
}

int usage()
{
    fprintf(stderr,
            "usage: vorn-engine-driver --profiledir DIR [--settings FILE] [--log-stderr]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string profileDir;
    std::string settingsFile;
    bool logStderr = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--profiledir") && i + 1 < argc)
            profileDir = argv[++i];
        else if (!strcmp(argv[i], "--settings") && i + 1 < argc)
            settingsFile = argv[++i];
        else if (!strcmp(argv[i], "--log-stderr"))
            logStderr = true;
        else
            return usage();
    }
    if (profileDir.empty())
        return usage();

    Paths::SetProfileDir(profileDir);
    if (settingsFile.empty())
        settingsFile = Paths::GetProfileDir() + "/vorn.json";
    if (logStderr) {
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [](const char* text) {
            fputs(text, stderr);
            fflush(stderr);
        };
    }
    if (appSettings.Read(settingsFile) == 2)
        LOG("vorn-engine-driver: no settings in %s, using the defaults\n", settingsFile.c_str());

    CallbackQueue::Instance()->SetWakeHandler(onCallbackQueued, nullptr);
    Ua* ua = Ua::Instance();
    ua->SetPumpHandler(drainCallbacks);
    ua->Start();
    printLine("READY");

    std::thread reader(readInput);
    reader.detach(); // blocks in getline; the process ends without it

    for (;;) {
        std::string line;
        bool have = false;
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(input.mutex);
            input.changed.wait(
                lock, [] { return input.callbacks || input.ended || !input.lines.empty(); });
            input.callbacks = false;
            if (!input.lines.empty()) {
                line = input.lines.front();
                input.lines.pop_front();
                have = true;
            } else {
                ended = input.ended;
            }
        }
        drainCallbacks();
        if (ended)
            break; // end of input: as QUIT
        if (!have)
            continue; // callbacks only

        EngineDriver::Action action;
        std::string reason;
        if (!EngineDriver::Parse(line, action, reason)) {
            printLine("ERROR " + reason);
            continue;
        }
        switch (action.kind) {
        case EngineDriver::Action::COMMAND:
            EngineDriver::Queue(action.command);
            break;
        case EngineDriver::Action::RESTART:
            ua->Restart();
            break;
        case EngineDriver::Action::WAIT:
            printCallbacksUntil(std::chrono::steady_clock::now() +
                                std::chrono::milliseconds(action.waitMs));
            break;
        case EngineDriver::Action::QUIT:
            ua->Stop();
            drainCallbacks();
            fflush(stdout);
            _exit(0);
        }
    }
    ua->Stop();
    drainCallbacks();
    fflush(stdout);
    _exit(0);
}
