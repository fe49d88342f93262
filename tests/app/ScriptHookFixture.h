#pragma once

#include "app/CallSession.h"
#include "tests/app/MainWindowFixture.h"

#include <QDir>
#include <string>
#include <vector>

// The main window (Base: MainWindowTest or one of its kind) with script
// files in the profile's scripts folder. The scripts write what they see,
// one line each, into the file "seen" of the profile through Lua's io,
// which the test reads back.
template <class Base> class ScriptHookTestOn : public Base
{
  protected:
    using Base::drain;
    using Base::profile;

    void SetUp() override
    {
        Base::SetUp();
        drain();
    }
    void TearDown() override
    {
        drain();
        Base::TearDown();
    }

    // A Lua function note(text) that appends one line to the file "seen".
    std::string prelude() const
    {
        return "local function note(s) local f = assert(io.open([[" + profile.file("seen") +
               "]], 'a')) f:write(tostring(s), '\\n') f:close() end\n";
    }
    // Writes scripts/<name> (folders made) with the prelude and the body.
    void script(const std::string& name, const std::string& body) const
    {
        const std::string path = profile.path() + "/scripts/" + name;
        QDir().mkpath(QString::fromStdString(path.substr(0, path.find_last_of('/'))));
        ASSERT_TRUE(WriteFileBytes(path, prelude() + body));
    }
    // The lines noted so far.
    std::vector<std::string> seen() const
    {
        std::vector<std::string> lines;
        const std::string text = ReadFileBytes(profile.file("seen"));
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    std::string scriptPath(const std::string& name) const
    {
        return profile.path() + "/scripts/" + name;
    }
};

using ScriptHookTest = ScriptHookTestOn<MainWindowTest>;
