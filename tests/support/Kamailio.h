#pragma once

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

// kamailio as the registrar and proxy of a test: one instance per test, in
// the foreground, on 127.0.0.1 with a free port (UDP and TCP), with its own
// work dir and everything in memory.
//
// It serves the domain "127.0.0.1" (a request URI with or without our
// port): REGISTER is answered 401 until the digest matches a configured
// user's password, then the contact is saved; new requests to a registered
// user are relayed to that user's contacts (404 when none), requests to
// other loopback addresses go there directly and any other target is
// refused (403). With callAuth new requests other than REGISTER are
// challenged with 407 as well; with presence, PUBLISH and SUBSCRIBE for our
// users (presence, dialog, message-summary) are served by kamailio itself.
struct KamailioUser
{
    std::string user;
    std::string password;
};

struct KamailioOptions
{
    std::vector<KamailioUser> users;
    bool callAuth = false;
    bool presence = false;
};

class Kamailio
{
  public:
    explicit Kamailio(KamailioOptions options = {});
    ~Kamailio();
    Kamailio(const Kamailio&) = delete;
    Kamailio& operator=(const Kamailio&) = delete;

    // Writes the configuration, starts kamailio and waits until it answers
    // an OPTIONS on its UDP port. False with Error() (and kamailio's output
    // in it) when any step fails.
    bool Start(int timeoutMs = 20000);
    // Ends kamailio (also done by the destructor).
    void Stop();

    unsigned short Port() const { return port_; }
    // "127.0.0.1"
    std::string Domain() const;
    // "127.0.0.1:<port>"
    std::string HostPort() const;
    // "sip:<user>@127.0.0.1:<port>"
    std::string Uri(const std::string& user) const;
    // Everything kamailio printed so far (each request it routes shows as a
    // line "vorn-peer: <method> <uri> from <ip>:<port> over udp|tcp").
    std::string Output() const;
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // Its log comes through a pipe, after its answers: a request it has
    // answered may not show yet. Waits until text stands count times.
    bool WaitForOutputCount(const std::string& text, size_t count, int timeoutMs);
    const std::string& WorkDir() const { return dir_.path(); }
    const std::string& Error() const { return error_; }

    // Where the modules are found, and the configuration template.
    static std::string ModuleDir();
    static std::string TemplatePath();

  private:
    bool writeConfig();
    bool waitReady(int timeoutMs);

    KamailioOptions options_;
    TempDir dir_;
    unsigned short port_ = 0;
    std::unique_ptr<Process> process_;
    std::string error_;
};

// Sends one OPTIONS over UDP to 127.0.0.1:port and waits at most timeoutMs
// for a final answer; its status code, or 0 when none came. With a user the
// request is for that user at the server, which relays it to the user's
// registered contacts (404 when there is none).
int SipOptionsPing(unsigned short port, int timeoutMs, const std::string& user = "");
