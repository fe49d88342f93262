#pragma once

#include "app/Application.h"
#include "app/FormMain.h"
#include "app/Forms.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScopedLock.h"
#include "config/Settings.h"
#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"
#include "tests/support/CommandDrain.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextCount.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The program's forms on a temporary profile, the dialogs answered by a
// fake and the log's lines collected.
class MainWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Paths::SetProfileDir(profile.path());
        appSettings = Settings();
        Application::ResetTerminated();
        captureLog();
    }
    void TearDown() override
    {
        DestroyForms();
        Application::ResetTerminated();
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = nullptr;
    }

    // The commands pushed so far, taken out of the queue.
    static std::vector<Command> drain() { return DrainCommands(); }

    // The forms as the entry point makes them (the main window laid out).
    void create()
    {
        CreateForms();
        captureLog();
    }

    // Points the log's output at this fixture's lines again (the log
    // window takes it over while it lives).
    void captureLog()
    {
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
    }

    // The engine's and the plugins' threads log too, under the log's lock:
    // the lines are read under it.
    std::string log() const
    {
        ScopedLock<Mutex> lock(CLog::LogMutex());
        return logged;
    }
    void clearLog()
    {
        ScopedLock<Mutex> lock(CLog::LogMutex());
        logged.clear();
    }
    int count(const std::string& text) const { return static_cast<int>(countOf(log(), text)); }

    TempDir profile;
    FakeDialogs dialogs;

  private:
    // Written by whichever thread logs, under the log's lock: read through
    // log() only.
    std::string logged;
};
