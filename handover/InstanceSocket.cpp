#include "handover/InstanceSocket.h"

#include "config/Branding.h"
#include "config/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace InstanceChannel {

namespace {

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

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The first 32 hexadecimal digits of the text's SHA-256.
AnsiString hashedName(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1 ||
        size < 16)
        return AnsiString();
    static const char digits[] = "0123456789abcdef";
    AnsiString hex;
    for (unsigned int i = 0; i < 16; i++) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

} // namespace

bool FillAddress(const AnsiString& path, sockaddr_un& addr)
{
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path))
        return false;
    memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

bool PeerIsThisUser(int fd)
{
    struct ucred cred;
    socklen_t len = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// A connected stream socket to path, or -1 (errno set). A listener that
// does not take connections (its queue full) is waited for until the
// deadline at most; ETIMEDOUT then.
int ConnectTo(const AnsiString& path, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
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

std::chrono::steady_clock::time_point DeadlineIn(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

AnsiString SocketPath(const AnsiString& caption)
{
    const AnsiString dir = socketFolder();
    if (dir.empty())
        return AnsiString();
    // Hashed, so that any caption gives a name that fits a socket address.
    const AnsiString hash = hashedName(std::string("TfrmMain") + '\0' + caption);
    if (hash.empty())
        return AnsiString();
    const AnsiString path = dir + "/TfrmMain-" + hash;
    sockaddr_un addr;
    return FillAddress(path, addr) ? path : AnsiString();
}

Connection::Connection(const AnsiString& caption, int timeoutMs) : deadline_(DeadlineIn(timeoutMs))
{
    const AnsiString path = SocketPath(caption);
    if (path.empty())
        return;
    fd_ = ConnectTo(path, deadline_);
    if (fd_ < 0) {
        // Someone listens there but takes no one in: a running instance
        // that hangs.
        hung_ = errno == ETIMEDOUT;
        return;
    }
    if (!PeerIsThisUser(fd_)) {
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

} // namespace InstanceChannel
