/*
 * Runs a kamailio process for a test, from a configuration filled in from a template. Start()
 * picks a port, writes the configuration, launches the process and probes it with SipOptionsPing()
 * until it answers 200, trying another port when the first turns out to be taken. The process
 * object is kept after Stop(), so Output() can still be read, but a further Start() is then
 * refused. Failures leave their reason in error_.
 */
#include "tests/support/Kamailio.h"

#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <re.h>
}

namespace {

// Also the realm in the digest hashes, so a client has to be challenged with this same realm for
// its password to match.
const char kDomain[] = "127.0.0.1";

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the marker
    // cannot loop forever.
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Names and passwords go into quoted strings of the script: only plain
// printable text that cannot end the string or the line.
bool plainText(const std::string& text)
{
    if (text.empty())
        return false;
    // A dollar sign is refused because it starts a variable in kamailio's strings; bytes from 0x7f
    // up are refused too, so UTF-8 names beyond ASCII do not pass.
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '$')
            return false;
    return true;
}

// The digest's HA1, MD5 of "user:realm:password" in hex: the script hands it
// to the auth module, which refuses an empty plain password.
std::string DigestHa1(const std::string& user, const std::string& realm,
                      const std::string& password)
{
    uint8_t md[16];
    const std::string text = user + ":" + realm + ":" + password;
    md5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), md);
    // 32 hex digits and the final zero; each snprintf writes two digits and a zero that the next
    // one overwrites.
    char hex[33];
    for (int i = 0; i < 16; i++)
        snprintf(hex + 2 * i, 3, "%02x", md[i]);
    return hex;
}

using Clock = std::chrono::steady_clock;

int elapsedMs(Clock::time_point since)
{
    // The steady clock keeps timeouts right when the system time is changed.
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

} // namespace

Kamailio::Kamailio(KamailioOptions options) : options_(std::move(options)) {}

Kamailio::~Kamailio()
{
    Stop();
}

std::string Kamailio::ModuleDir()
{
    if (const char* dir = getenv("VORN_KAMAILIO_MODULES"))
        return dir;
    return "/usr/lib/x86_64-linux-gnu/kamailio/modules";
}

std::string Kamailio::TemplatePath()
{
    return std::string(VORN_TEST_SOURCE_DIR) + "/support/kamailio/kamailio.cfg";
}

std::string Kamailio::Domain() const
{
    return kDomain;
}

std::string Kamailio::HostPort() const
{
    return std::string(kDomain) + ":" + std::to_string(port_);
}

std::string Kamailio::Uri(const std::string& user) const
{
    return "sip:" + user + "@" + HostPort();
}

std::string Kamailio::Output() const
{
    // Before the first Start() there is no process, and the output is simply empty.
    return process_ ? process_->Output() : std::string();
}

bool Kamailio::WaitForOutput(const std::string& text, int timeoutMs)
{
    return process_ && process_->WaitForOutput(text, timeoutMs);
}

bool Kamailio::WaitForOutputCount(const std::string& text, size_t count, int timeoutMs)
{
    return process_ && process_->WaitForOutputCount(text, count, timeoutMs);
}

bool Kamailio::writeConfig()
{
    std::string config = ReadFileBytes(TemplatePath());
    // An empty template and an unreadable one are treated alike.
    if (config.empty()) {
        error_ = "cannot read " + TemplatePath();
        return false;
    }
    std::string defines;
    // The optional features are switched by preprocessor defines, which the template has to test
    // for.
    if (options_.callAuth)
        defines += "#!define WITH_CALL_AUTH\n";
    if (options_.presence)
        defines += "#!define WITH_PRESENCE\n";
    std::string users;
    for (const KamailioUser& u : options_.users) {
        // An empty password is a password too (accounts without one).
        if (!plainText(u.user) || (!u.password.empty() && !plainText(u.password))) {
            error_ = "user or password not usable in the script: " + u.user;
            return false;
        }
        // Adds one script block per user: when the digest's user name matches, it stores the HA1
        // and returns 1. The password itself never reaches the file, and an empty one still gives
        // a 32-digit hash.
        users += "    if ($au == \"" + u.user + "\") {\n        $var(password) = \"" +
                 DigestHa1(u.user, kDomain, u.password) + "\";\n        return 1;\n    }\n";
    }
    replaceAll(config, "@DEFINES@", defines);
    replaceAll(config, "@USERS@", users);
    replaceAll(config, "@PORT@", std::to_string(port_));
    replaceAll(config, "@DOMAIN@", kDomain);
    replaceAll(config, "@MODULE_DIR@", ModuleDir());
    if (!WriteFileBytes(dir_.file("kamailio.cfg"), config)) {
        error_ = "cannot write " + dir_.file("kamailio.cfg");
        return false;
    }
    return true;
}

bool Kamailio::Start(int timeoutMs)
{
    // Set by an earlier start, even one that failed or was stopped: each object gets one Start()
    // that launches a process.
    if (process_) {
        error_ = "already started";
        return false;
    }
    // The free port may be taken by a parallel test before kamailio binds
    // it: then another one is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreeSipPort();
        if (port_ == 0) {
            error_ = "no free port";
            return false;
        }
        // Written anew on each attempt, since the port is part of the configuration.
        if (!writeConfig())
            return false;
        process_ = std::make_unique<Process>();
        // -DD: stay in the foreground; -E: log to stderr; -Y/-w: runtime
        // and work files in our own dir; small memory pools, tests send
        // little.
        std::vector<std::string> argv = {
            "kamailio", "-DD",       "-E", "-f",        dir_.file("kamailio.cfg"),
            "-Y",       dir_.path(), "-w", dir_.path(), "-m",
            "32",       "-M",        "8"};
        if (!process_->Start(argv, {}, dir_.path())) {
            error_ = "cannot start kamailio: " + process_->Error();
            return false;
        }
        if (waitReady(timeoutMs))
            return true;
        Stop();
        // Its output is complete once it has ended.
        bool portTaken = process_->WaitForOutput("Address already in use", 2000);
        // Appended to the reason waitReady() left, so the error shows both.
        error_ += "\nkamailio output:\n" + process_->Output();
        if (!portTaken)
            return false;
    }
    return false;
}

bool Kamailio::waitReady(int timeoutMs)
{
    Clock::time_point start = Clock::now();
    while (elapsedMs(start) < timeoutMs) {
        // Checked before each probe, so a kamailio that quits over its configuration is reported
        // without waiting out the whole timeout.
        if (!process_->Running()) {
            error_ = "kamailio ended before it answered";
            return false;
        }
        // Other final answers do not count as ready; probing goes on until the time is up.
        if (SipOptionsPing(port_, 200) == 200)
            return true;
    }
    error_ = "kamailio did not answer OPTIONS on port " + std::to_string(port_);
    return false;
}

void Kamailio::Stop()
{
    if (process_ && process_->Running())
        process_->Stop(3000);
}

int SipOptionsPing(unsigned short port, int timeoutMs, const std::string& user)
{
    const std::string target =
        (user.empty() ? "sip:" : "sip:" + user + "@") + "127.0.0.1:" + std::to_string(port);
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The port stays 0, so the kernel picks one; getsockname() then tells which, as the Via header
    // has to name it.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof local;
    int code = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
        unsigned localPort = ntohs(local.sin_port);
        static unsigned counter = 0;
        // Process id and counter make the branch, From tag and Call-ID differ between probes, so
        // the server does not take a new one for a retransmission.
        std::string tag = std::to_string(getpid()) + "-" + std::to_string(++counter);
        std::string request =
            "OPTIONS " + target + " SIP/2.0\r\n" +
            "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(localPort) + ";branch=z9hG4bK-probe" +
            tag + ";rport\r\n" + "Max-Forwards: 70\r\n" + "From: <sip:probe@127.0.0.1>;tag=" + tag +
            "\r\n" + "To: <" + target + ">\r\n" + "Call-ID: probe-" + tag + "@127.0.0.1\r\n" +
            "CSeq: 1 OPTIONS\r\n" + "Content-Length: 0\r\n\r\n";
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        peer.sin_port = htons(port);
        if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                   sizeof peer) == ssize_t(request.size())) {
            Clock::time_point start = Clock::now();
            int left = timeoutMs;
            // Provisional answers are read and passed over: with 200 ms allowed and a 100 arriving
            // after 50 ms, the loop polls again for the remaining 150 ms.
            while (code == 0 && left > 0) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, left) <= 0)
                    break;
                char buf[4096];
                // One byte is left free for the zero that sscanf() needs.
                ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
                // A status line up to the space after its code, as in "SIP/2.0 200 ", already
                // takes 12 bytes, so shorter datagrams are ignored.
                if (n > 12) {
                    buf[n] = 0;
                    int status = 0;
                    if (sscanf(buf, "SIP/2.0 %d", &status) == 1 && status >= 200)
                        code = status;
                }
                left = timeoutMs - elapsedMs(start);
            }
        }
    }
    close(fd);
    return code;
}
