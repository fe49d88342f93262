#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

// The resident memory of a running process in bytes, as /proc tells it; 0
// when it has ended or cannot be looked at. For tests that must stop a
// program that reads without limit before it takes the machine's memory.
inline long long ResidentBytes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024; // given in kB
    }
    return 0;
}
