// The real program ends in order when a script asks for it, and ends even
// when a script run ignores its break and keeps the GUI thread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config/Settings.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

bool onPath(const char* program)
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

// The display the program runs on: Qt's offscreen platform (no tray, no X
// display, hot keys refused) or a virtual X server.
struct Platform
{
    const char* name;
    bool xvfb;
};

class ScriptShutdown : public ::testing::TestWithParam<Platform>
{
protected:
    void SetUp() override
    {
        if (GetParam().xvfb && !onPath("xvfb-run"))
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
        ASSERT_TRUE(WriteFileBytes(profile.file("vorn.json"),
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
                std::string("QT_QPA_PLATFORM=") + (GetParam().xvfb ? "xcb" : "offscreen")};
    }
    std::vector<std::string> argv(const std::vector<std::string>& args) const
    {
        std::vector<std::string> v;
        if (GetParam().xvfb)
            v = {"xvfb-run", "-a"};
        v.push_back(kProgram);
        v.push_back("/profiledir=" + profile.path());
        v.insert(v.end(), args.begin(), args.end());
        return v;
    }
    void start()
    {
        ASSERT_TRUE(program.Start(argv({}), env())) << program.Error();
    }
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

    template <typename Condition>
    bool waitFor(Condition condition, int timeoutMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    TempDir profile;
    TempDir runtime;
    Process program;
};

// A start-up script that loops on Sleep and ignores the break keeps the
// GUI thread for good; the quit from a second start still ends the process
// once the finalisation has run and the engine has stopped.
TEST_P(ScriptShutdown, RunThatIgnoresItsBreakDoesNotKeepTheProgram)
{
    settings("\"OnStartup\":\"loop.lua\"");
    script("loop.lua", "note('looping')\nwhile true do Sleep(20) end\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return seen() == "looping\n"; })) << program.Output() << log();
    // The program listens for a second start only after its forms exist,
    // which the start-up script's run shows.
    EXPECT_EQ(second("/vorn=APP_QUIT"), 0);
    const int status = program.Wait(60000);
    EXPECT_EQ(status, 0) << program.Output() << log();
    const std::string text = log();
    EXPECT_EQ(countOf(text, "Finalizing...\n"), 1u) << text;
    EXPECT_EQ(countOf(text, "ending the process"), 1u) << text;
    // The finalisation wrote the settings in the program's own layout.
    const std::string stored = ReadFileBytes(profile.file("vorn.json"));
    EXPECT_NE(stored.find("\"OnStartup\" : \"loop.lua\""), std::string::npos) << stored;
}

INSTANTIATE_TEST_SUITE_P(Platforms, ScriptShutdown,
                         ::testing::Values(Platform{"Offscreen", false}, Platform{"Xvfb", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
