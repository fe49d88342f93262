#include "tests/support/Sipp.h"

#include "tests/support/FreePort.h"
#include "tests/support/PollUntil.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/socket.h>

bool SocketListening(int kind, unsigned short port)
{
    std::ifstream table(kind == SOCK_STREAM ? "/proc/net/tcp" : "/proc/net/udp");
    std::string line;
    std::getline(table, line); // column titles
    while (std::getline(table, line)) {
        unsigned address = 0, localPort = 0, state = 0;
        if (sscanf(line.c_str(), " %*d: %x:%x %*x:%*x %x", &address, &localPort, &state) != 3)
            continue;
        // 0A: TCP LISTEN; UDP sockets show 07 (unconnected).
        if (localPort == port && (kind != SOCK_STREAM || state == 0x0A))
            return true;
    }
    return false;
}

Sipp::Sipp(SippOptions options) : options_(std::move(options)) {}

Sipp::Sipp(const std::string& scenario, const std::string& remote,
           const std::vector<std::string>& extra)
{
    options_.scenario = scenario;
    options_.remote = remote;
    options_.extra = extra;
}

Sipp::~Sipp()
{
    Stop();
}

std::string Sipp::ScenarioPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    return std::string(VORN_TEST_SOURCE_DIR) + "/engine/scenarios/" + name;
}

std::string Sipp::HostPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

bool Sipp::Start()
{
    if (process_) {
        error_ = "already started";
        return false;
    }
    std::string scenario = ScenarioPath(options_.scenario);
    if (ReadFileBytes(scenario).empty()) {
        error_ = "no scenario " + scenario;
        return false;
    }
    // A free port may be taken by a parallel test before SIPp binds it:
    // then another one is tried (unless the test chose the port).
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!launch(scenario))
            return false;
        // Its output is complete once it has ended.
        if (options_.localPort || process_->Running() ||
            !process_->WaitForOutput("Unable to bind", 2000))
            break;
        process_->Wait(1000);
        remove(dir_.file("messages.log").c_str());
        remove(dir_.file("errors.log").c_str());
    }
    return true;
}

bool Sipp::launch(const std::string& scenario)
{
    port_ = options_.localPort ? options_.localPort : FreeSipPort();
    std::vector<std::string> argv = {"sipp", "-sf", scenario, "-i", "127.0.0.1", "-p",
                                     std::to_string(port_), "-t", options_.transport, "-m",
                                     std::to_string(options_.calls), "-nostdin", "-trace_msg",
                                     "-message_file", dir_.file("messages.log"), "-trace_err",
                                     "-error_file", dir_.file("errors.log"),
                                     // Media ports of its own (it binds the
                                     // port and the one two above), so
                                     // parallel tests differ.
                                     "-mp", std::to_string(FreeSippMediaPort()),
                                     // Our own kill stays the limit; this one
                                     // ends a SIPp whose peer went silent.
                                     "-timeout", "60s", "-timeout_error"};
    argv.insert(argv.end(), options_.extra.begin(), options_.extra.end());
    if (!options_.remote.empty())
        argv.push_back(options_.remote);
    process_ = std::make_unique<Process>();
    if (!process_->Start(argv, {}, dir_.path())) {
        error_ = "cannot start sipp: " + process_->Error();
        return false;
    }
    // A UAS must be listening before the test sends to it: wait until its
    // socket shows in the kernel's table (probing by binding could steal
    // the port from it).
    int kind = options_.transport[0] == 't' ? SOCK_STREAM : SOCK_DGRAM;
    // A SIPp that ended is not waited for: Wait() reports how it ended.
    PollUntil([&] { return SocketListening(kind, port_) || !process_->Running(); }, 10000);
    return true;
}

int Sipp::Wait(int timeoutMs)
{
    if (!process_)
        return -2;
    result_ = process_->Wait(timeoutMs);
    if (result_ == -1) {
        error_ = "sipp did not end within " + std::to_string(timeoutMs) + " ms";
        process_->Stop(1000);
    }
    // The last of its output may still be in the pipe: a text it never
    // prints returns once the pipe is closed, so Output() is complete.
    process_->WaitForOutput(std::string(1, '\0'), 2000);
    return result_;
}

int Sipp::Run(int timeoutMs)
{
    if (!Start())
        return -2;
    return Wait(timeoutMs);
}

void Sipp::Stop()
{
    if (process_ && process_->Running())
        process_->Stop(1000);
}

std::string Sipp::Messages() const
{
    return ReadFileBytes(dir_.file("messages.log"));
}

std::string Sipp::Errors() const
{
    return ReadFileBytes(dir_.file("errors.log"));
}

std::string Sipp::Output() const
{
    return process_ ? process_->Output() : std::string();
}

std::string Sipp::Report() const
{
    return "sipp " + options_.scenario + " result " + std::to_string(result_) + " " + error_ +
           "\n--- errors:\n" + Errors() + "\n--- messages:\n" + Messages();
}
