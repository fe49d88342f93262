#pragma once

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

// SIPp with a scenario from tests/engine/scenarios, as a foreground child on
// 127.0.0.1. Its message and error traces go into a temporary dir of its own.
struct SippOptions
{
    // A file name in tests/engine/scenarios ("uas_answer.xml") or a path.
    std::string scenario;
    // "127.0.0.1:<port>" for a UAC scenario; empty for a UAS.
    std::string remote;
    // Our SIP port; 0 takes a free one.
    unsigned short localPort = 0;
    // Calls after which SIPp ends (-m).
    int calls = 1;
    // "u1" (UDP, the default) or "t1" (TCP).
    std::string transport = "u1";
    // Further arguments as they stand: {"-s", "bob"}, {"-au", "alice",
    // "-ap", "secret"}, {"-key", "name", "value"}...
    std::vector<std::string> extra;
};

class Sipp
{
  public:
    explicit Sipp(SippOptions options);
    // The common case: scenario, remote ("" for a UAS) and further arguments.
    explicit Sipp(const std::string& scenario, const std::string& remote = "",
                  const std::vector<std::string>& extra = {});
    ~Sipp();
    Sipp(const Sipp&) = delete;
    Sipp& operator=(const Sipp&) = delete;

    // Starts SIPp; false with Error() when it cannot be started. A UAS is
    // listening once Start returns true.
    bool Start();
    // Waits for SIPp to end: 0 when every call passed its scenario, SIPp's
    // other exit codes (1: some call failed, ...), or -1 when it still ran
    // after timeoutMs (it is then killed).
    int Wait(int timeoutMs = 30000);
    // Start and Wait; -2 when it could not be started.
    int Run(int timeoutMs = 30000);
    // Ends SIPp now (also done by the destructor).
    void Stop();

    unsigned short Port() const { return port_; }
    // Its process id while it runs; -1 before Start.
    pid_t Pid() const { return process_ ? process_->Pid() : -1; }
    // "127.0.0.1:<port>"
    std::string HostPort() const;
    // The SIP messages SIPp sent and received, as traced so far.
    std::string Messages() const;
    // Its unexpected-message and error trace.
    std::string Errors() const;
    // Its screen output (complete once Wait has returned).
    std::string Output() const;
    // Error(), exit information and the traces, for a failure message.
    std::string Report() const;
    const std::string& Error() const { return error_; }

    static std::string ScenarioPath(const std::string& name);

  private:
    bool launch(const std::string& scenario);

    SippOptions options_;
    TempDir dir_;
    unsigned short port_ = 0;
    std::unique_ptr<Process> process_;
    std::string error_;
    int result_ = -1;
};

// Whether some process has a socket of kind (SOCK_DGRAM, or SOCK_STREAM in
// the listening state) on the port, as the kernel's table shows it.
bool SocketListening(int kind, unsigned short port);
