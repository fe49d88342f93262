/*
 * Receives command lines from later starts of the program over a local stream socket. Listen
 * claims the socket path, acceptClients gives each accepted connection a Client, and readClient
 * gathers its bytes until the sender ends the stream, which marks the end of the message. The
 * sender then gets a one-byte answer, the Client is freed and the handler is queued. Everything
 * runs from the Qt event loop, so the client list needs no lock.
 */
#include "app/InstanceChannel.h"

#include "config/Log.h"
#include "handover/CommandLine.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace InstanceChannel {

namespace {

constexpr size_t kMaxBytes = kMaxSlots * CommandLine::kSlotSize;
// Senders served at once; more are closed unread.
constexpr size_t kMaxClients = 16;

} // namespace

// One connection being read. It is created in acceptClients and freed in dropClient, which also
// closes its descriptor.
struct Server::Client
{
    int fd = -1;
    std::vector<char> data;
    size_t dropped = 0;
    QSocketNotifier* notifier = nullptr;
    QTimer* silence = nullptr;
};

Server::Server(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

Server::~Server()
{
    // dropClient takes the client out of the list, which ends this loop.
    while (!clients_.empty())
        dropClient(clients_.back());
    // The path is removed only if this server was listening, so one that was turned away leaves
    // the other instance's socket in place.
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
    }
}

bool Server::Listen(const AnsiString& caption)
{
    const AnsiString path = SocketPath(caption);
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        LOG("Could not make a private folder for the instance socket\n");
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        // A socket file alone does not prove a live instance, so a connection is tried. errno must
        // be read before another call can change it.
        const int other = ConnectTo(path, DeadlineIn(kSendTimeoutMs));
        // One that does not take us in is alive all the same.
        if (other >= 0 || errno == ETIMEDOUT) {
            if (other >= 0)
                close(other);
            LOG("Another instance already listens on %s\n", path.c_str());
            return false;
        }
        // Left by a program that ended without cleaning up.
        unlink(path.c_str());
    }
    // Non-blocking, because acceptClients accepts until nothing is waiting and would otherwise
    // hang the event loop.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind creates the file and chmod narrows it to the owner before listen, so no connection can
    // be made under wider permissions.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd_, 8) != 0) {
        LOG("Could not listen on instance socket %s: %s\n", path.c_str(), strerror(errno));
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = path;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptClients(); });
    return true;
}

void Server::acceptClients()
{
    for (;;) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!PeerIsThisUser(fd) || clients_.size() >= kMaxClients) {
            close(fd);
            continue;
        }
        auto* client = new Client;
        client->fd = fd;
        client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        client->silence = new QTimer(this);
        client->silence->setSingleShot(true);
        client->silence->setInterval(kSilenceTimeoutMs);
        connect(client->notifier, &QSocketNotifier::activated, this,
                [this, client] { readClient(client); });
        connect(client->silence, &QTimer::timeout, this, [this, client] { dropClient(client); });
        // Restarted by each chunk received. A sender that stays silent too long is dropped and its
        // data never reaches the handler.
        client->silence->start();
        clients_.push_back(client);
    }
}

void Server::readClient(Client* client)
{
    char chunk[16384];
    for (;;) {
        const ssize_t n = recv(client->fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            // With 100 bytes of room and 16384 received, 100 are kept and 16284 counted as
            // dropped. The data never exceeds kMaxBytes, so the subtraction cannot wrap. Reading
            // goes on past the limit so that the sender can finish.
            const size_t take = std::min(static_cast<size_t>(n), kMaxBytes - client->data.size());
            client->data.insert(client->data.end(), chunk, chunk + take);
            client->dropped += static_cast<size_t>(n) - take;
            client->silence->start();
            continue;
        }
        // Nothing more for now: the data stays in the client until the notifier fires again.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        break; // the sender is done (or gone)
    }
    // Moved out first, because dropClient deletes the client.
    std::vector<char> payload = std::move(client->data);
    if (client->dropped)
        LOG("Command line from another instance longer than %u payload, %u bytes dropped\n",
            static_cast<unsigned>(kMaxSlots), static_cast<unsigned>(client->dropped));
    const char answer = 1;
    // MSG_NOSIGNAL keeps a sender that has already gone from ending this program with SIGPIPE.
    send(client->fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    dropClient(client);
    // A slot cut short at the end is no argument.
    payload.resize(payload.size() - payload.size() % CommandLine::kSlotSize);
    // Two and a half slots have become two, and half a slot nothing: such a message is answered
    // but not carried out.
    if (payload.empty())
        return;
    // Carried out from the event loop, after this notifier's handler: the
    // action may end the program.
    QTimer::singleShot(0, this, [this, payload = std::move(payload)] { handler_(payload); });
}

void Server::dropClient(Client* client)
{
    std::erase(clients_, client);
    // Switched off before the descriptor is closed, since its number may be reused. The notifier
    // and timer are deleted later because this can run inside a signal of either.
    client->notifier->setEnabled(false);
    client->notifier->deleteLater();
    client->silence->stop();
    client->silence->deleteLater();
    close(client->fd);
    delete client;
}

} // namespace InstanceChannel
