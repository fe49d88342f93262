#pragma once

#include "platform/AnsiString.h"

#include <chrono>
#include <vector>

// How a second start of the program hands its command line to the running
// one: a Unix stream socket in the user's runtime folder ($XDG_RUNTIME_DIR,
// else a private folder in /tmp; when that folder is not ours alone, one in
// the user's cache folder), named from the main window's class and caption.
// The folder is 0700, the socket 0600, and each side checks that the other
// runs as the same user. The payload is the command line's
// 256-byte slots; the sender closes its side when done, the receiver
// answers one byte.
struct sockaddr_un;

namespace InstanceChannel {

constexpr int kSendTimeoutMs = 5000;
// What one sender may hand over: the rest is dropped.
constexpr size_t kMaxSlots = 256;
// A sender that sends nothing for this long is dropped.
constexpr int kSilenceTimeoutMs = 5000;

// What the listening side shares with the sender.
bool FillAddress(const AnsiString& path, struct sockaddr_un& addr);
// The peer of a connected socket runs as this user.
bool PeerIsThisUser(int fd);
// A connected stream socket to path, or -1 (errno set). A listener that
// does not take connections (its queue full) is waited for until the
// deadline at most; ETIMEDOUT then.
int ConnectTo(const AnsiString& path, std::chrono::steady_clock::time_point deadline);
std::chrono::steady_clock::time_point DeadlineIn(int ms);

// The socket's path for a caption; empty when the folder cannot be made
// private or the path does not fit a socket address.
AnsiString SocketPath(const AnsiString& caption);

// A connection to the running instance, when one listens and runs as this
// user; closed when the object goes. Connecting, sending and waiting for
// the answer together take at most timeoutMs from construction on.
class Connection
{
  public:
    explicit Connection(const AnsiString& caption, int timeoutMs = kSendTimeoutMs);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // An instance listens but did not take the connection in time: it
    // runs, and hangs.
    bool Hung() const { return hung_; }
    // Sends the payload and waits for the answer, until the deadline; true
    // when the running instance answered.
    bool Send(const std::vector<char>& payload);

  private:
    std::chrono::steady_clock::time_point deadline_;
    int fd_ = -1;
    bool hung_ = false;
};

} // namespace InstanceChannel
