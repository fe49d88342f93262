/*
 * Lets one thread see which system call another has stopped in, by parsing that thread's proc
 * entry.
 */
#include "tests/support/ThreadWait.h"

#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

long BlockedSyscall(pid_t tid, unsigned long long* args)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long nr = -1;
    // A running thread's entry holds the word "running", which fails the number parse; a negative
    // number means blocked outside a system call.
    if (!(f >> nr) || nr < 0)
        return -1;
    unsigned long long a[6] = {};
    for (auto& v : a)
        f >> std::hex >> v;
    if (!f)
        return -1;
    if (args) {
        for (int i = 0; i < 6; i++)
            args[i] = a[i];
    }
    return nr;
}
