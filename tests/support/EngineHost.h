#pragma once

#include "config/UaConf.h"
#include "engine/queues/Callback.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The engine thread started in the test's process as the main window
// starts it (settings in appSettings, profile directory, Ua::Start), with
// the test's thread in the GUI's place: it takes the callbacks from the
// queue and sends commands in the engine driver's line form
// (tests/support/EngineDriver.h). Every log line is kept. Its waits sleep
// on the callback queue's wake handler and the log, which it holds while it
// lives (so no main window's callback poll may run beside it). The
// destructor stops the engine.
class EngineHost
{
  public:
    EngineHost();
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // A configuration on loopback with the silent audio devices: one
    // account (user, registrar, password; interval 0 without registrar)
    // and the SIP port localPort (0: any).
    static UaConf LoopbackConf(const std::string& user, const std::string& registrar,
                               const std::string& password, unsigned short localPort);

    void Start(const UaConf& conf);
    // A driver line: a command, RESTART or QUIT. False (with the reason in
    // the failure message) when it cannot be read.
    bool Send(const std::string& line);
    void Stop();

    // Takes callbacks until one from position `from` on matches; its
    // position, or -1 after timeoutMs.
    int WaitFor(const std::function<bool(const Callback&)>& match, int timeoutMs, int from = 0);
    // A callback of that kind whose formatted line holds every text given.
    int WaitForLine(const std::string& kind, const std::vector<std::string>& texts, int timeoutMs,
                    int from = 0);
    bool WaitForLog(const std::string& text, int timeoutMs);

    const std::vector<Callback>& Callbacks() const { return callbacks_; }
    // Every callback taken so far, one driver line each.
    std::string Lines() const;
    std::string Log() const;
    const TempDir& Profile() const { return profile_; }

  private:
    void drain();

    TempDir profile_;
    std::vector<Callback> callbacks_;
    mutable std::mutex logMutex_;
    std::string log_;
};
