// What an incoming call opens by itself, on the real main window fed call
// states through the real callback queue: the HTTP query on the call or on
// its answer, and the access URL the caller sent, each as the settings say,
// seen through a recording URL opener.
#include "app/CallSession.h"
#include "app/Globals.h"
#include "app/ProgramStart.h"
#include "contacts/History.h"
#include "engine/queues/CallbackQueue.h"
#include "tests/app/MainWindowFixture.h"

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using HttpMode = Settings::_HttpQuery::Mode;
using AccessMode = Settings::_SipAccessUrl::Mode;

constexpr const char* kQuery = "https://q.example/?n=200";

class CallStateOpensTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The status file lands in the current folder.
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(profile.path());
        history.entries.clear();
        create();
        drain();
        appSettings.HttpQuery.Url = "https://q.example/?n=[number]";
        ProgramStart::SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        ProgramStart::SetUrlOpener(nullptr);
        MainWindowTest::TearDown();
        history.entries.clear();
        drain();
        std::filesystem::current_path(oldDir);
    }

    // One call state through the queue, taken by the window's own poll.
    void push(Callback::ua_state_e state, const AnsiString& accessUrl = "", int accessUrlMode = -1)
    {
        CallbackQueue::Instance()->ChangeCallState(state, "sip:200@127.0.0.1", "", 0, -1, "",
                                                   accessUrl, accessUrlMode, "", "", "PCMU");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return frmMain->Session()->CurrentCall().state == state; }, 5000));
    }

    std::vector<std::string> opened;
    std::filesystem::path oldDir;
};

struct HttpQueryCase
{
    const char* name;
    HttpMode mode;
    bool incoming;
    std::vector<std::string> onRinging;  // opened when the call comes in
    std::vector<std::string> onAnswered; // opened in all once it is connected
};

class HttpQueryOnCall : public CallStateOpensTest,
                        public ::testing::WithParamInterface<HttpQueryCase>
{
};

TEST_P(HttpQueryOnCall, OpensAtTheStepTheModeNames)
{
    const HttpQueryCase& c = GetParam();
    appSettings.HttpQuery.OpenMode = c.mode;
    push(c.incoming ? Callback::CALL_STATE_INCOMING : Callback::CALL_STATE_OUTGOING);
    EXPECT_EQ(opened, c.onRinging);
    push(Callback::CALL_STATE_ESTABLISHED);
    EXPECT_EQ(opened, c.onAnswered);
    push(Callback::CALL_STATE_CLOSED);
    EXPECT_EQ(opened, c.onAnswered);
}

const HttpQueryCase kHttpQueryCases[] = {
    {"ButtonOnly", HttpMode::OPEN_MODE_BUTTON, true, {}, {}},
    {"OnIncoming", HttpMode::OPEN_MODE_INCOMING, true, {kQuery}, {kQuery}},
    {"OnAccepted", HttpMode::OPEN_MODE_ACCEPTED, true, {}, {kQuery}},
    // An outgoing call asks nothing, whatever the mode.
    {"OutgoingOnAccepted", HttpMode::OPEN_MODE_ACCEPTED, false, {}, {}},
    {"OutgoingOnIncoming", HttpMode::OPEN_MODE_INCOMING, false, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Modes, HttpQueryOnCall, ::testing::ValuesIn(kHttpQueryCases),
                         [](const ::testing::TestParamInfo<HttpQueryCase>& info) {
                             return info.param.name;
                         });

struct AccessUrlCase
{
    const char* name;
    AccessMode mode;
    const char* url;
    int urlMode; // the mode the caller gave with the URL, -1 none
    bool opens;
};

class AccessUrlOnCall : public CallStateOpensTest,
                        public ::testing::WithParamInterface<AccessUrlCase>
{
};

TEST_P(AccessUrlOnCall, OpensAsTheModesSayAndOnlyAsAWebUrl)
{
    const AccessUrlCase& c = GetParam();
    appSettings.SipAccessUrl.AccessMode = c.mode;
    push(Callback::CALL_STATE_INCOMING, c.url, c.urlMode);
    EXPECT_EQ(frmMain->Session()->CurrentCall().accessUrl, c.url);
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    push(Callback::CALL_STATE_ESTABLISHED);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
}

const AccessUrlCase kAccessUrlCases[] = {
    {"ButtonOnly", AccessMode::ACCESS_MODE_BUTTON, "https://crm.example/c?id=1", 2, false},
    {"PassiveUrlAsksActive", AccessMode::ACCESS_MODE_PASSIVE, "https://crm.example/c?id=1", 2,
     true},
    {"PassiveUrlAsksPassive", AccessMode::ACCESS_MODE_PASSIVE, "https://crm.example/c?id=1", 1,
     false},
    {"PassiveUrlWithoutMode", AccessMode::ACCESS_MODE_PASSIVE, "https://crm.example/c?id=1", -1,
     false},
    {"Always", AccessMode::ACCESS_MODE_ALWAYS, "http://crm.example/c?id=1", 1, true},
    {"AlwaysWithoutMode", AccessMode::ACCESS_MODE_ALWAYS, "https://crm.example/c?id=1", -1, true},
    // The URL comes from the caller: anything but a web URL stays shut.
    {"AlwaysButAFile", AccessMode::ACCESS_MODE_ALWAYS, "file:///etc/passwd", 2, false},
    {"AlwaysButAProgram", AccessMode::ACCESS_MODE_ALWAYS, "/usr/bin/xterm", 2, false},
    {"AlwaysButEmpty", AccessMode::ACCESS_MODE_ALWAYS, "", 2, false},
};

INSTANTIATE_TEST_SUITE_P(Modes, AccessUrlOnCall, ::testing::ValuesIn(kAccessUrlCases),
                         [](const ::testing::TestParamInfo<AccessUrlCase>& info) {
                             return info.param.name;
                         });

} // namespace
