// The engine test driver: reads the settings as the program does, starts
// the engine thread as the main window's start-up does, then takes one
// command per line on standard input and prints every callback as one line
// on standard output (protocol in tests/support/EngineDriver.h).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "config/Log.h"
#include "config/ScopedLock.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "engine/queues/CallbackQueue.h"
#include "tests/support/EngineDriver.h"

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

struct Input
{
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;
};

void readInput(Input* in)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::lock_guard<std::mutex> lock(in->mutex);
        in->lines.push_back(line);
    }
    std::lock_guard<std::mutex> lock(in->mutex);
    in->ended = true;
}

int usage()
{
    fprintf(stderr,
            "usage: vorn-engine-driver --profiledir DIR [--settings FILE] [--log-stderr]\n");
    return 2;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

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

    Ua* ua = Ua::Instance();
    ua->SetPumpHandler(drainCallbacks);
    ua->Start();
    printLine("READY");

    Input input;
    std::thread reader(readInput, &input);
    reader.detach();  // blocks in getline; the process ends without it

    for (;;) {
        drainCallbacks();
        std::string line;
        bool have = false;
        bool ended = false;
        {
            std::lock_guard<std::mutex> lock(input.mutex);
            if (!input.lines.empty()) {
                line = input.lines.front();
                input.lines.pop_front();
                have = true;
            }
            ended = input.ended && input.lines.empty() && !have;
        }
        if (ended)
            break;  // end of input: as QUIT
        if (!have) {
            sleepMs(2);
            continue;
        }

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
        case EngineDriver::Action::WAIT: {
            const auto end = std::chrono::steady_clock::now() +
                             std::chrono::milliseconds(action.waitMs);
            while (std::chrono::steady_clock::now() < end) {
                drainCallbacks();
                sleepMs(2);
            }
            break;
        }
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
