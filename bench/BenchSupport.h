#pragma once

// Small helpers the benchmarks share; header-only, since every benchmark is
// one program of its own.

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

// A UDP port on 127.0.0.1 that is free now (0 when none could be had).
inline unsigned short free_udp_port()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof(addr);
    unsigned short port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// A fresh profile folder under /tmp, removed with its contents at the end.
struct Profile
{
    Profile()
    {
        char tmpl[] = "/tmp/vorn-bench-XXXXXX";
        if (mkdtemp(tmpl))
            dir = tmpl;
    }
    ~Profile()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    std::string dir;
};
