#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "config/Branding.h"
#include "config/Log.h"

namespace InstanceChannel {

namespace {

constexpr size_t kMaxBytes = kMaxSlots * CommandLine::kSlotSize;
// Senders served at once; more are closed unread.
constexpr size_t kMaxClients = 16;

// A folder of this user alone: ours, 0700 and no link. Made so when it is
// missing; one that exists in any other form is left as it is and not
// used, since another user could reach or replace what is put in it.
bool privateFolder(const AnsiString& dir)
{
    if (mkdir(dir.c_str(), 0700) == 0) {
        // The umask may have taken bits away from our own new folder.
        if (chmod(dir.c_str(), 0700) != 0)
            return false;
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 0777) == 0700;
}

AnsiString absoluteEnv(const char* name)
{
    const char* value = getenv(name);
    return value && value[0] == '/' ? AnsiString(value) : AnsiString();
}

// The usual place: the user's runtime folder, else one in /tmp named
// after the user, which anyone could have made first.
AnsiString runtimeFolder()
{
    const AnsiString xdg = absoluteEnv("XDG_RUNTIME_DIR");
    if (!xdg.empty())
        return xdg + "/" + Branding::fileName;
    return "/tmp/" + Branding::fileName + "-" + std::to_string(getuid());
}

// The place when the usual one is not ours: under the user's own cache
// folder ($XDG_CACHE_HOME, else ~/.cache, made 0700 when missing).
AnsiString cacheFolder()
{
    AnsiString base = absoluteEnv("XDG_CACHE_HOME");
    if (base.empty()) {
        AnsiString home = absoluteEnv("HOME");
        if (home.empty())
            if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
                home = pw->pw_dir;
        if (home.empty())
            return AnsiString();
        base = home + "/.cache";
    }
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return AnsiString();
    return base + "/" + Branding::fileName;
}

// The folder for the socket; empty when neither place is ours. Both
// instances choose alike, so they meet in the same one.
AnsiString socketFolder()
{
    const AnsiString usual = runtimeFolder();
    if (privateFolder(usual))
        return usual;
    const AnsiString cache = cacheFolder();
    if (!cache.empty() && privateFolder(cache))
        return cache;
    return AnsiString();
}

bool fillAddress(const AnsiString& path, sockaddr_un& addr)
{
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path))
        return false;
    memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

bool peerIsThisUser(int fd)
{
    struct ucred cred;
    socklen_t len = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A connected stream socket to path, or -1 (errno set). A listener that
// does not take connections (its queue full) is waited for until the
// deadline at most; ETIMEDOUT then.
int connectTo(const AnsiString& path, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int err = 0;
    for (;;) {
        const int left = remainingMs(deadline);
        if (left <= 0) {
            err = ETIMEDOUT;
            break;
        }
        // A stream connect waits for room in the listener's queue as long
        // as the send time-out allows (none would be for ever).
        timeval wait{left / 1000, (left % 1000) * 1000};
        if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait)) != 0) {
            err = errno;
            break;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
            break;
        err = errno;
        if (err == EAGAIN || err == EINTR) {
            err = 0;
            continue;
        }
        break;
    }
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    const timeval none{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof(none));
    return fd;
}

std::chrono::steady_clock::time_point deadlineIn(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

} // namespace

AnsiString SocketPath(const AnsiString& caption)
{
    const AnsiString dir = socketFolder();
    if (dir.empty())
        return AnsiString();
    // Hashed, so that any caption gives a name that fits a socket address.
    const QByteArray key = QByteArray("TfrmMain") + '\0' + QByteArray::fromStdString(caption);
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    const AnsiString path = dir + "/TfrmMain-" + hash.toStdString();
    sockaddr_un addr;
    return fillAddress(path, addr) ? path : AnsiString();
}

Connection::Connection(const AnsiString& caption, int timeoutMs) : deadline_(deadlineIn(timeoutMs))
{
    const AnsiString path = SocketPath(caption);
    if (path.empty())
        return;
    fd_ = connectTo(path, deadline_);
    if (fd_ < 0) {
        // Someone listens there but takes no one in: a running instance
        // that hangs.
        hung_ = errno == ETIMEDOUT;
        return;
    }
    if (!peerIsThisUser(fd_)) {
        close(fd_);
        fd_ = -1;
    }
}

Connection::~Connection()
{
    if (fd_ >= 0)
        close(fd_);
}

bool Connection::Send(const std::vector<char>& payload)
{
    if (fd_ < 0)
        return false;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    size_t sent = 0;
    while (sent < payload.size()) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, remainingMs(deadline_)) <= 0)
            return false;
        const ssize_t n = send(fd_, payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            sent += static_cast<size_t>(n);
    }
    shutdown(fd_, SHUT_WR);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, remainingMs(deadline_)) <= 0)
            return false;
        char answer = 0;
        const ssize_t n = recv(fd_, &answer, 1, 0);
        if (n == 1)
            return true;
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
    }
}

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
    while (!clients_.empty())
        dropClient(clients_.back());
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
    }
}

bool Server::Listen(const AnsiString& caption)
{
    const AnsiString path = SocketPath(caption);
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        LOG("Could not make a private folder for the instance socket\n");
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        const int other = connectTo(path, deadlineIn(kSendTimeoutMs));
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
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
        if (!peerIsThisUser(fd) || clients_.size() >= kMaxClients) {
            close(fd);
            continue;
        }
        auto* client = new Client;
        client->fd = fd;
        client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        client->silence = new QTimer(this);
        client->silence->setSingleShot(true);
        client->silence->setInterval(kSilenceTimeoutMs);
        connect(client->notifier, &QSocketNotifier::activated, this, [this, client] { readClient(client); });
        connect(client->silence, &QTimer::timeout, this, [this, client] { dropClient(client); });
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
            const size_t take = std::min(static_cast<size_t>(n), kMaxBytes - client->data.size());
            client->data.insert(client->data.end(), chunk, chunk + take);
            client->dropped += static_cast<size_t>(n) - take;
            client->silence->start();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        break;  // the sender is done (or gone)
    }
    std::vector<char> payload = std::move(client->data);
    if (client->dropped)
        LOG("Command line from another instance longer than %u payload, %u bytes dropped\n",
            static_cast<unsigned>(kMaxSlots), static_cast<unsigned>(client->dropped));
    const char answer = 1;
    send(client->fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    dropClient(client);
    // A slot cut short at the end is no argument.
    payload.resize(payload.size() - payload.size() % CommandLine::kSlotSize);
    if (payload.empty())
        return;
    // Carried out from the event loop, after this notifier's handler: the
    // action may end the program.
    QTimer::singleShot(0, this, [this, payload = std::move(payload)] { handler_(payload); });
}

void Server::dropClient(Client* client)
{
    std::erase(clients_, client);
    client->notifier->setEnabled(false);
    client->notifier->deleteLater();
    client->silence->stop();
    client->silence->deleteLater();
    close(client->fd);
    delete client;
}

} // namespace InstanceChannel
