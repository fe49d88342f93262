#pragma once

#include <sys/types.h>

// What another thread of this process is waiting in, as the kernel shows
// it (/proc/self/task/<tid>/syscall): lets a test see that a thread has
// reached a wait instead of sleeping and hoping that it has.

// The calling thread's id, for BlockedSyscall.
pid_t CurrentThreadId();

// The number of the system call the thread is blocked in, with its six
// arguments in args (may be null); -1 while it runs or when it cannot be
// read.
long BlockedSyscall(pid_t tid, unsigned long long* args = nullptr);
