#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Log.h"
#include "scripting/ScriptExec.h"
#include "tests/support/FakeDialogs.h"

// Runs scripts through the real runner with the fake dialogs installed,
// collecting what the scripts print and what they log.
class ScriptRunFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
        callbacks.onAddOutputText = [this](const AnsiString& text) { output.push_back(text); };
    }
    void TearDown() override
    {
        CLog::Instance()->callbackLog = nullptr;
        EXPECT_EQ(ScriptExec::LiveRuns(), 0u);
    }

    void Run(const std::string& script, ScriptSource source = SCRIPT_SRC_SCRIPT_WINDOW, int srcId = -1)
    {
        ScriptExec exec(source, srcId, &breakFlag, &handled, callbacks);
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

    FakeDialogs dialogs;
    ScriptCallbacks callbacks;
    bool breakFlag = false;
    bool handled = false;
    std::vector<std::string> output;
    std::string logged;
};
