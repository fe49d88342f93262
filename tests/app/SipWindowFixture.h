#pragma once

#include "app/CallSession.h"
#include "app/Globals.h"
#include "engine/Ua.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/EngineHost.h"
#include "tests/support/FreePort.h"
#include "tests/support/NamedChild.h"

#include <QStatusBar>
#include <QTest>
#include <string>

// The main window with the real engine on loopback: the window's own
// start-up run starts the engine, its callbacks reach the window through the
// real queue and poll, and SIPp or kamailio stand on the other side.
class SipWindowTest : public MainWindowTest
{
  protected:
    static constexpr int kWait = 15000;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        AlsaTestConfig::InstallEmpty();
        history.entries.clear();
        port = FreeSipPort();
        appSettings.uaConf = EngineHost::LoopbackConf("alice", "", "", port);
    }
    void TearDown() override
    {
        if (started)
            Ua::Instance()->Stop();
        MainWindowTest::TearDown();
    }
    void start()
    {
        create();
        // A registration's text replaces the start report's "Initialized"
        // at once: every text the status bar shows is looked at.
        QObject::connect(
            child<QStatusBar>(frmMain, "StatusBar"), &QStatusBar::messageChanged, frmMain,
            [this](const QString& text) { initializedShown |= text.startsWith("Initialized"); });
        frmMain->tmrStartupTimer();
        started = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return initializedShown; }, kWait)) << log();
    }
    // The engine's SIP address.
    std::string target() const { return "127.0.0.1:" + std::to_string(port); }
    bool waitLog(const std::string& text)
    {
        return QTest::qWaitFor([&] { return count(text) > 0; }, kWait);
    }
    static std::string scenario(const std::string& name)
    {
        return std::string(VORN_TEST_SOURCE_DIR) + "/app/scenarios/" + name;
    }

    unsigned short port = 0;
    bool started = false;
    bool initializedShown = false;
};
