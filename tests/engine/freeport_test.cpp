#include "tests/support/FreePort.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Ports handed to parallel test programs must never collide: a child
// process picking ports while this one holds its own never gets one of them.
TEST(FreePort, DistinctWithinAndAcrossProcesses)
{
    std::set<unsigned short> mine;
    for (int i = 0; i < 50; i++) {
        unsigned short p = i % 2 ? FreeSipPort() : FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_NE(0, p);
        EXPECT_TRUE(mine.insert(p).second) << "port " << p << " handed out twice";
    }
    int pipefd[2];
    ASSERT_EQ(0, pipe(pipefd));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipefd[0]);
        for (int i = 0; i < 200; i++) {
            unsigned short p = FreeSipPort();
            if (write(pipefd[1], &p, sizeof(p)) != sizeof(p))
                _exit(2);
        }
        _exit(0);
    }
    close(pipefd[1]);
    unsigned short p;
    int clashes = 0, got = 0;
    while (read(pipefd[0], &p, sizeof(p)) == sizeof(p)) {
        got++;
        clashes += mine.count(p) ? 1 : 0;
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(200, got);
    EXPECT_EQ(0, clashes);
}
