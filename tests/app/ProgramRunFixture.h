#pragma once

// The real program started on a temporary profile with a runtime folder of
// its own, on Qt's offscreen platform or a virtual X server.
#include "app/InstanceChannel.h"
#include "config/Settings.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

inline bool onPath(const char* program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

class ProgramRun : public ::testing::Test
{
  protected:
    virtual bool xvfb() const = 0;

    void SetUp() override
    {
        // A second start finds the first through this folder.
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        if (xvfb() && !onPath("xvfb-run"))
            GTEST_SKIP() << "xvfb-run is not installed";
        ASSERT_EQ(mkdir(profile.file("scripts").c_str(), 0700), 0);
    }
    void TearDown() override
    {
        if (program.Running())
            program.Stop(15000);
    }

    // The settings file as a compact hand-written text: after a finalisation
    // it holds the program's own layout.
    void settings(const std::string& scripts) const
    {
        ASSERT_TRUE(WriteFileBytes(
            profile.file("vorn.json"),
            "{\"Logging\":{\"LogToFile\":true,\"Flush\":true},\"Scripts\":{" + scripts + "}}"));
    }
    void script(const std::string& name, const std::string& body) const
    {
        ASSERT_TRUE(WriteFileBytes(profile.file("scripts/" + name), prelude() + body));
    }
    std::string prelude() const
    {
        return "local function note(s) local f = assert(io.open([[" + profile.file("seen") +
               "]], 'a')) f:write(s, '\\n') f:close() end\n";
    }

    std::vector<std::string> env() const
    {
        return {"XDG_RUNTIME_DIR=" + runtime.path(),
                std::string("QT_QPA_PLATFORM=") + (xvfb() ? "xcb" : "offscreen")};
    }
    std::vector<std::string> argv(const std::vector<std::string>& args) const
    {
        std::vector<std::string> v;
        if (xvfb())
            v = {"xvfb-run", "-a"};
        v.push_back(kProgram);
        v.push_back("/profiledir=" + profile.path());
        v.insert(v.end(), args.begin(), args.end());
        return v;
    }
    void start() { ASSERT_TRUE(program.Start(argv({}), env())) << program.Error(); }
    // A second start that hands its command line over; its exit code.
    int second(const std::string& arg)
    {
        Process p;
        EXPECT_TRUE(p.Start({kProgram, "/profiledir=" + profile.path(), arg},
                            {"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen"}))
            << p.Error();
        return p.Wait(30000);
    }

    std::string log() const
    {
        std::string text = ReadFileBytes(profile.file("vorn.log"));
        std::erase(text, '\r');
        return text;
    }
    std::string seen() const { return ReadFileBytes(profile.file("seen")); }

    // Waits until the running program takes second starts.
    bool listening()
    {
        const std::string socket = InstanceChannel::SocketPath("Vorn");
        return PollUntil([&] {
            struct stat st;
            return lstat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                   InstanceChannel::Connection("Vorn").Connected();
        });
    }

    TempDir profile;
    TempDir runtime;
    Process program;
};
