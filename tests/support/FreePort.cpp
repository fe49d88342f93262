#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Test programs run in parallel, each picking ports for the peers it
// starts. A port the kernel hands out for port 0 can be handed to the next
// process a moment later, so ports come from a range below the kernel's
// ephemeral range (and above the usual RTP ranges), and each one is claimed
// across processes with a file that names the claiming process.

namespace {

constexpr unsigned kFirst = 21000;
constexpr unsigned kLast = 32000;
const char kClaimDir[] = "/tmp/vorn-test-ports";

bool portIsFree(int kind, unsigned short port)
{
    int fd = socket(AF_INET, kind, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    close(fd);
    return ok;
}

std::string claimPath(unsigned short port)
{
    return std::string(kClaimDir) + "/" + std::to_string(port);
}

long claimOwner(const std::string& path)
{
    long owner = 0;
    if (FILE* f = fopen(path.c_str(), "r")) {
        if (fscanf(f, "%ld", &owner) != 1)
            owner = 0;
        fclose(f);
    }
    return owner;
}

bool processAlive(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// True when this process now holds the port's claim file. A claim of a
// process that has ended is taken over.
bool claimAcrossProcesses(unsigned short port)
{
    mkdir(kClaimDir, 01777);
    const std::string path = claimPath(port);
    for (int attempt = 0; attempt < 2; attempt++) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            const std::string pid = std::to_string(getpid());
            bool ok = write(fd, pid.data(), pid.size()) == (ssize_t)pid.size();
            close(fd);
            return ok;
        }
        const long owner = claimOwner(path);
        if (owner == getpid())
            return false; // claimed by this process already
        if (owner == 0 || processAlive((pid_t)owner))
            return false;
        unlink(path.c_str()); // stale claim
    }
    return false;
}

std::mutex pickMutex;

bool portsFree(bool needUdp, bool needTcp, unsigned short port)
{
    return (!needUdp || portIsFree(SOCK_DGRAM, port)) &&
           (!needTcp || portIsFree(SOCK_STREAM, port));
}

// A port that is free, and with it the one `extra` above when extra is not
// 0; both are claimed. A claim taken for the first is kept when the second
// cannot be had: claims only ever make ports rarer for the others.
unsigned short pick(bool needUdp, bool needTcp, unsigned short extra = 0)
{
    std::lock_guard<std::mutex> lock(pickMutex);
    static std::mt19937 rng(std::random_device{}() ^ (unsigned)getpid());
    std::uniform_int_distribution<unsigned> dist(kFirst, kLast - extra);
    for (int i = 0; i < 2000; i++) {
        auto port = (unsigned short)dist(rng);
        auto second = (unsigned short)(port + extra);
        if (!portsFree(needUdp, needTcp, port) || (extra && !portsFree(needUdp, needTcp, second)))
            continue;
        if (claimAcrossProcesses(port) && (!extra || claimAcrossProcesses(second)))
            return port;
    }
    return 0;
}

} // namespace

unsigned short FreeLoopbackPort(int kind)
{
    return pick(kind == SOCK_DGRAM, kind == SOCK_STREAM);
}

unsigned short FreeSipPort()
{
    return pick(true, true);
}

unsigned short FreeSippMediaPort()
{
    return pick(true, false, 2);
}

bool PortClaimed(unsigned short port)
{
    return claimOwner(claimPath(port)) == getpid();
}
