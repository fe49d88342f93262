#pragma once

#include "config/Log.h"
#include "config/ScopedLock.h"
#include "plugins/PhoneInterface.h"
#include "tests/plugins/FakePhoneHost.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// A profile folder with a "phone" folder of test plugins (copies of the
// plugins the test build makes), the host's log captured, a fake window
// that UseHost registers, and the host emptied again afterwards.
class PluginFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::filesystem::create_directory(PhoneDir());
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [this](const char* text) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_ += text;
        };
        PhoneInterface::UpdateProfileDir(profile.path());
    }

    void TearDown() override
    {
        PhoneInterface::CloseAll();
        while (PhoneInterface::HasPending())
            PhoneInterface::Poll();
        registration_.reset();
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = nullptr;
    }

    // The fake window is the plugin host's side until the test ends.
    void UseHost() { registration_ = std::make_unique<PhoneInterface::HostRegistration>(host); }

    std::string PhoneDir() const { return profile.file("phone"); }

    // Copies the built plugin <variant>.so into the phone folder as `as`.
    void AddPlugin(const std::string& variant, std::string as = "")
    {
        if (as.empty())
            as = variant + ".so";
        const std::string to = PhoneDir() + "/" + as;
        std::filesystem::copy_file(std::string(VORN_TEST_PLUGIN_DIR) + "/" + variant + ".so", to,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(to, std::filesystem::perms(0755));
    }

    void Scan() { PhoneInterface::EnumerateDlls(PhoneDir()); }

    void Apply(const std::vector<std::string>& names)
    {
        std::list<PhoneConf> conf;
        for (const auto& n : names)
            conf.push_back(PhoneConf{n});
        PhoneInterface::ApplyConfig(conf);
    }

    // The host calls the plugin saved as `file` wrote down, one per line.
    std::vector<std::string> Trace(const std::string& file) const
    {
        std::vector<std::string> lines;
        std::ifstream in(profile.file("trace_" + file + ".txt"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    bool TraceHas(const std::string& file, const std::string& line) const
    {
        for (const auto& l : Trace(file))
            if (l == line)
                return true;
        return false;
    }

    std::string Log()
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.clear();
    }
    bool Logged(const std::string& part) { return Log().find(part) != std::string::npos; }

    int Send(const std::string& text, const std::string& dll = "sample.so")
    {
        return PhoneInterface::SendMessageBuffer(dll, text);
    }

    TempDir profile;
    FakePhoneHost host;

  private:
    std::unique_ptr<PhoneInterface::HostRegistration> registration_;
    std::mutex logMutex_;
    std::string log_;
};
