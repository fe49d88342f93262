#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

#include "platform/AnsiString.h"

class QSocketNotifier;

// How a second start of the program hands its command line to the running
// one: a Unix stream socket in the user's runtime folder ($XDG_RUNTIME_DIR,
// else a private folder in /tmp; when that folder is not ours alone, one in
// the user's cache folder), named from the main window's class and caption.
// The folder is 0700, the socket 0600, and each side checks that the other
// runs as the same user. The payload is the command line's
// 256-byte slots; the sender closes its side when done, the receiver
// answers one byte.
namespace InstanceChannel {

constexpr int kSendTimeoutMs = 5000;
// What one sender may hand over: the rest is dropped.
constexpr size_t kMaxSlots = 256;
// A sender that sends nothing for this long is dropped.
constexpr int kSilenceTimeoutMs = 5000;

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

// The running instance's side. Reading happens from the event loop and
// never blocks it; each complete message (its slots received whole) goes
// to the handler after its sender was answered.
class Server : public QObject
{
public:
    using Handler = std::function<void(const std::vector<char>& payload)>;

    explicit Server(Handler handler, QObject* parent = nullptr);
    ~Server() override;

    // False (with a log line) when the socket cannot be made, or another
    // instance already listens on it.
    bool Listen(const AnsiString& caption);
    const AnsiString& Path() const { return path_; }

private:
    struct Client;

    void acceptClients();
    void readClient(Client* client);
    void dropClient(Client* client);

    Handler handler_;
    AnsiString path_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Client*> clients_;
};

} // namespace InstanceChannel
