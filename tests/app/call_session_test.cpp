/*
 * Drives a CallSession directly: each test writes through its setters or straight into the Call
 * that CurrentCall() returns, then reads the outcome back through the getters, the written file or
 * the recorded signals. The first two tests walk a table over one session, so every row has to set
 * whatever it depends on. The global appSettings is a second input, and the status file test also
 * depends on the process's current folder, which it switches and puts back.
 */
#include "app/CallSession.h"
#include "config/Settings.h"
#include "tests/support/TempDir.h"

#include <QObject>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The call session on its own, without a main window: the peer it reports,
// when the phone counts as idle, the status file from its texts and the
// changes it signals to whoever shows them.

namespace {

class CallSessionTest : public ::testing::Test
{
  protected:
    // The settings are global to the test program. Resetting them on both sides means a test
    // starts from defaults whatever ran earlier, and leaves no changed option to later tests.
    void SetUp() override { appSettings = Settings(); }
    void TearDown() override { appSettings = Settings(); }

    // The framework builds a new fixture for each test, so the session starts fresh. The signal
    // test relies on this when it expects the audio error count to go 1, 2.
    CallSession session{nullptr};
};

TEST_F(CallSessionTest, PeerIsTheAssertedIdentityOnlyWhenWantedAndPresent)
{
    struct Case
    {
        const char* name;
        bool usePai;
        const char* paiUri;
        const char* uri;
        const char* peerName;
    };
    const Case cases[] = {
        {"asserted identity wanted and present", true, "sip:100@pbx", "sip:100@pbx", "Reception"},
        {"asserted identity wanted, none received", true, "", "sip:7@gw", "Gateway"},
        {"asserted identity present, not wanted", false, "sip:100@pbx", "sip:7@gw", "Gateway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appSettings.Display.UsePAssertedIdentity = c.usePai;
        Call& call = session.CurrentCall();
        // The same Call serves all rows, so it is cleared before the row's values go in.
        call.Reset();
        call.uri = "sip:7@gw";
        call.peerName = "Gateway";
        call.paiPeerUri = c.paiUri;
        // The asserted name comes only with an asserted URI. In the second row both are empty, so
        // the session must fall back to sip:7@gw and Gateway although the option is on.
        call.paiPeerName = *c.paiUri ? "Reception" : "";
        EXPECT_EQ(session.PeerUri(), c.uri);
        EXPECT_EQ(session.PeerName(), c.peerName);
    }
}

TEST_F(CallSessionTest, IdleOnlyWithoutCallIncomingCallOrPaging)
{
    struct Case
    {
        const char* name;
        const char* uri;
        bool incoming;
        bool paging;
        bool idle;
    };
    const Case cases[] = {
        {"nothing going on", "", false, false, true},
        {"a call", "sip:7@gw", false, false, false},
        {"an incoming call not yet named", "", true, false, false},
        {"a paging transmission", "", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call& call = session.CurrentCall();
        call.Reset();
        call.uri = c.uri;
        call.incoming = c.incoming;
        // Set in every row, false included, because resetting the Call is not relied on to end
        // paging.
        session.SetPagingTx(c.paging);
        EXPECT_EQ(session.IsPhoneIdle(), c.idle);
    }
}

// The status file needs no label: it carries the texts the session holds.
TEST_F(CallSessionTest, StatusFileCarriesTheSessionTexts)
{
    TempDir dir;
    const std::filesystem::path oldDir = std::filesystem::current_path();
    // The status file is written relative to the current folder, so the test moves into its own
    // temporary one first.
    std::filesystem::current_path(dir.path());
    session.SetPeerDisplay("200", "Front; desk");
    session.WriteStatus("Connected, 00:05");
    // A semicolon separates the three fields, so the one inside the description has to come out as
    // a comma: "Front; desk" is written as "Front, desk".
    EXPECT_EQ(ReadFileBytes(dir.file("myfile.txt")), "200;Front, desk;Connected, 00:05");
    session.ClearPeerDisplay();
    session.WriteStatus("");
    EXPECT_EQ(ReadFileBytes(dir.file("myfile.txt")), ";;");
    // The checks above are EXPECT, not ASSERT, so a mismatch still reaches this line and later
    // tests get their folder back.
    std::filesystem::current_path(oldDir);
}

TEST_F(CallSessionTest, SignalsEachChangeWithItsNewValue)
{
    std::vector<std::string> seen;
    auto note = [&](const std::string& text) { seen.push_back(text); };
    QObject::connect(&session, &CallSession::peerDisplayChanged,
                     [&](const QString& party, const QString& desc) {
                         note("peer " + party.toStdString() + "/" + desc.toStdString());
                     });
    QObject::connect(&session, &CallSession::stateTextChanged,
                     [&](const QString& text) { note("state " + text.toStdString()); });
    QObject::connect(&session, &CallSession::callStateChanged,
                     [&](int s) { note("call " + std::to_string(s)); });
    QObject::connect(&session, &CallSession::pagingTxChanged,
                     [&](bool on) { note(on ? "paging on" : "paging off"); });
    QObject::connect(&session, &CallSession::registrationChanged,
                     [&](int s) { note("registration " + std::to_string(s)); });
    QObject::connect(&session, &CallSession::recorderChanged, [&](int id, int s) {
        note("recorder " + std::to_string(id) + "," + std::to_string(s));
    });
    QObject::connect(&session, &CallSession::audioErrorCounted,
                     [&](int n) { note("audio errors " + std::to_string(n)); });

    session.SetPeerDisplay("200", "Front desk");
    session.SetStateText("Ringback");
    session.SetCallState(3);
    session.SetPagingTx(true);
    session.SetRegistrationState(2);
    session.SetRecorderState(4, 1);
    session.CountAudioError();
    session.CountAudioError();
    session.ClearPeerDisplay();

    const std::vector<std::string> expected = {
        "peer 200/Front desk", "state Ringback", "call 3",         "paging on", "registration 2",
        "recorder 4,1",        "audio errors 1", "audio errors 2", "peer /",
    };
    // The lambdas are connected without a context object, so they run inside the emitting call.
    // The list is therefore complete and in call order here without running an event loop.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(session.CurrentCall().state, 3);
    EXPECT_EQ(session.PagingTx().state, 1);
    EXPECT_EQ(session.RegistrationState(), 2);
    EXPECT_EQ(session.Recorder().id, 4);
    EXPECT_EQ(session.AudioErrorCount(), 2);
    // Clearing the peer empties the party text but leaves the state text alone, as the next line
    // shows.
    EXPECT_EQ(session.PartyText(), "");
    EXPECT_EQ(session.StateText(), "Ringback");
}

} // namespace
