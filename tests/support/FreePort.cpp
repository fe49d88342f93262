#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace {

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

unsigned short bindAny(int kind)
{
    int fd = socket(AF_INET, kind, 0);
    if (fd < 0)
        return 0;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sa);
    unsigned short port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    close(fd);
    return port;
}

std::mutex handedOutMutex;
std::set<unsigned short> handedOut;

bool claim(unsigned short port)
{
    std::lock_guard<std::mutex> lock(handedOutMutex);
    return port && handedOut.insert(port).second;
}

}  // namespace

unsigned short FreeLoopbackPort(int kind)
{
    for (int i = 0; i < 100; i++) {
        unsigned short port = bindAny(kind);
        if (claim(port))
            return port;
    }
    return 0;
}

unsigned short FreeSipPort()
{
    for (int i = 0; i < 100; i++) {
        unsigned short port = bindAny(SOCK_DGRAM);
        if (port && portIsFree(SOCK_STREAM, port) && claim(port))
            return port;
    }
    return 0;
}
