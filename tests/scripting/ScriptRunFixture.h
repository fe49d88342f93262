#pragma once

#include "config/Log.h"
#include "scripting/ScriptExec.h"
#include "tests/scripting/FakeScriptHost.h"
#include "tests/support/FakeDialogs.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Runs scripts through the real runner with the fake dialogs installed and
// the fake host as the window, collecting what the scripts print and what
// they log.
class ScriptRunFixture : public ::testing::Test
{
  public:
    void SetUp() override
    {
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
        PrintToOutput();
    }
    void TearDown() override
    {
        CLog::Instance()->callbackLog = nullptr;
        EXPECT_EQ(ScriptExec::LiveRuns(), 0u);
    }

    void Run(const std::string& script, ScriptSource source = SCRIPT_SRC_SCRIPT_WINDOW,
             int srcId = -1)
    {
        ScriptExec exec(source, srcId, &breakFlag, &handled, runHost);
        exec.Run(script.c_str());
        EXPECT_FALSE(exec.IsRunning());
    }

    // All printed texts joined with "|".
    std::string Printed() const
    {
        std::string all;
        for (size_t i = 0; i < output.size(); i++)
            all += (i ? "|" : "") + output[i];
        return all;
    }

    // What the host is given to print goes to `output`.
    void PrintToOutput()
    {
        host.onOutput = [this](const AnsiString& text) { output.push_back(text); };
    }

    FakeDialogs dialogs;
    FakeScriptHost host;
    // The host runs get; null for a run without a window.
    ScriptHost* runHost = &host;
    bool breakFlag = false;
    bool handled = false;
    std::vector<std::string> output;
    std::string logged;
};

// Runs scripts against the fake host; `printed`, the log and `host.got`
// are what a test compares.
class HostFunctionsTest : public ScriptRunFixture
{
  public:
    // Output goes to `output`, whatever host the test set up.
    void RunWithHost(const std::string& script)
    {
        PrintToOutput();
        Run(script);
    }

    // All texts the host was given, joined with "|".
    std::string Got() const
    {
        std::string all;
        for (size_t i = 0; i < host.got.size(); i++)
            all += (i ? "|" : "") + host.got[i];
        return all;
    }

    // One script against a fresh host: what it printed (joined with "|"),
    // what it logged, and what the host was given.
    struct Case
    {
        const char* script;
        const char* printed;
        const char* log;
        const char* got;
        std::function<void(FakeScriptHost&)> setup = nullptr;
    };

    void RunCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            host = FakeScriptHost();
            if (c.setup)
                c.setup(host);
            output.clear();
            logged.clear();
            RunWithHost(c.script);
            EXPECT_TRUE(dialogs.boxes.empty()) << c.script << ": " << dialogs.boxes[0].text;
            dialogs.boxes.clear();
            EXPECT_EQ(Printed(), c.printed) << c.script;
            EXPECT_EQ(logged, c.log) << c.script;
            EXPECT_EQ(Got(), c.got) << c.script;
        }
    }
};
