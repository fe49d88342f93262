#pragma once

#include "tests/support/Process.h"

#include <string>

extern "C" {
#include <re.h>
}

// A libre SIP stack of the engine's kind (eng_sip_alloc, with the trace)
// listening on UDP 127.0.0.1 at a free port, with a session socket (that
// takes no call) and the event socket behind the table of NOTIFY handlers,
// made in the user agent's order. Owns libre_init/libre_close: one at a time.
class LoopbackSipStack
{
  public:
    explicit LoopbackSipStack(bool trace);
    ~LoopbackSipStack();
    LoopbackSipStack(const LoopbackSipStack&) = delete;
    LoopbackSipStack& operator=(const LoopbackSipStack&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    unsigned short port() const { return port_; }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    struct sip* sip() const { return sip_; }

    // Runs the engine loop (eng_main) until the peer has ended; false when
    // it still ran after a minute (the peer is stopped then).
    bool RunUntilExit(Process& peer);

  private:
    std::string error_;
    unsigned short port_ = 0;
    struct sip* sip_ = nullptr;
    struct sipsess_sock* sessions_ = nullptr;
    struct sipevent_sock* events_ = nullptr;
    struct sip_lsnr* notifyListener_ = nullptr;
};

// The perl peers in tests/engine/peers/.
std::string PeerScript(const std::string& name);
