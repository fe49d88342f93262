// The main window's plugin handlers, driven by a real plugin loaded by the
// real host into the real main window.
#include "app/AppStatus.h"
#include "app/CallSession.h"
#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"
#include "scripting/ScriptVariables.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Fixture that loads the sample plugin into a real main window. A test sends the plugin a text
// command, the plugin calls back into the host, and the effect is read from the dial box, from the
// queued engine commands (drain) or from the trace file in the profile folder.
class PhonePluginMainWindow : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The window comes first, so the plugin is loaded into a host that already has one. The
        // drain drops whatever start-up queued, so a test counts only the commands its own keys
        // cause.
        create();
        drain();
        const std::string dir = profile.file("phone");
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(std::string(VORN_TEST_PLUGIN_DIR) + "/sample.so",
                                   dir + "/sample.so");
        std::filesystem::permissions(dir + "/sample.so", std::filesystem::perms(0755));
        // The folder is enumerated and the profile folder set before the config is applied,
        // because the config names the plugin by its bare file name.
        PhoneInterface::EnumerateDlls(dir);
        PhoneInterface::UpdateProfileDir(profile.path());
        PhoneInterface::ApplyConfig({PhoneConf{"sample.so"}});
        // A fatal failure here keeps the test body from running without a plugin; TearDown still
        // runs.
        ASSERT_EQ(PhoneInterface::LoadedNames().size(), 1u);
    }
    void TearDown() override
    {
        // The plugin is closed before the base fixture takes down what it set up.
        PhoneInterface::CloseAll();
        MainWindowTest::TearDown();
    }

    int Send(const std::string& text)
    {
        return PhoneInterface::SendMessageBuffer("sample.so", text);
    }
    std::string Dial() const
    {
        return child<QComboBox>(frmMain, "cbCallURI")->currentText().toStdString();
    }
    // Compares whole lines and reads the file afresh on each call. A line from any earlier moment
    // of the test matches too, and a file that cannot be opened counts as no match.
    bool TraceHas(const std::string& line)
    {
        std::ifstream in(profile.file("trace_sample.so.txt"));
        for (std::string l; std::getline(in, l);)
            if (l == line)
                return true;
        return false;
    }
};

} // namespace

// A command reads "key code state". Codes 10 and 11 dial * and #; state 0 is a release and is
// dropped, while state 2 still counts as a press. Of the eight keys 5, 15 and -1 add nothing,
// which leaves "12*#3".
TEST_F(PhonePluginMainWindow, DigitKeysDialAndReleasedKeysAndUnknownCodesAreIgnored)
{
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("");
    for (const char* k : {"key 1 1", "key 2 1", "key 5 0", "key 10 1", "key 11 2", "key 15 1",
                          "key -1 1", "key 3 1"})
        Send(k);
    EXPECT_EQ(Dial(), "12*#3");
    EXPECT_TRUE(TraceHas("SetCallState 1 12*#3"));
    Send("key 14 1");
    EXPECT_EQ(Dial(), "12*#");
    Send("cleardial");
    EXPECT_EQ(Dial(), "");
}

TEST_F(PhonePluginMainWindow, KeyThirteenCallsTheTrimmedDialTextOnlyWhenIdle)
{
    child<QComboBox>(frmMain, "cbCallURI")->setEditText(" 123 ");
    Send("key 13 1");
    auto commands = drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].type, Command::CALL);
    // Only the digits and the absence of blanks are checked, so the target may carry more than the
    // number.
    EXPECT_NE(commands[0].target.find("123"), std::string::npos);
    EXPECT_EQ(commands[0].target.find(' '), std::string::npos);

    // Now a call is in progress: a second key 13 does nothing.
    Send("key 13 1");
    EXPECT_TRUE(drain().empty());

    // Without the reset the next key would be ignored because of the earlier call, and the blank
    // text would not be what is tested.
    frmMain->Session()->CurrentCall().Reset();
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("   ");
    Send("key 13 1");
    EXPECT_TRUE(drain().empty());
}

// Keys sent with "t:" come from the plugin's own thread and reach the window through its event
// loop, so the box fills only while qWaitFor runs events. Three different digits make a swapped
// order show as another text.
TEST_F(PhonePluginMainWindow, KeysFromThePluginsThreadDialInOrder)
{
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("");
    for (const char* k : {"t:key 7 1", "t:key 8 1", "t:key 9 1"})
        Send(k);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dial() == "789"; }, 5000)) << Dial();
}

TEST_F(PhonePluginMainWindow, PagingUsesTwentyMillisecondsAndIsRefusedInACall)
{
    EXPECT_EQ(Send("paging 127.0.0.1:4000 tone.wav PCMU"), 0);
    auto commands = drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].type, Command::PAGING_TX);
    EXPECT_EQ(commands[0].target, "127.0.0.1:4000");
    EXPECT_EQ(commands[0].pagingTxWaveFile, "tone.wav");
    EXPECT_EQ(commands[0].pagingTxCodec, "PCMU");
    // The command text names no packet time; the 20 ms are filled in on the host's side.
    EXPECT_EQ(commands[0].pagingTxPtime, 20);

    // A call is put in place by hand through its uri; no engine takes part.
    frmMain->Session()->CurrentCall().uri = "sip:200@127.0.0.1";
    EXPECT_EQ(Send("paging 127.0.0.1:4000 tone.wav PCMU"), -1);
    EXPECT_NE(log().find("Could not start streaming - call or streaming already running\n"),
              std::string::npos);
    EXPECT_TRUE(drain().empty());
}

// Incoming but not connected is what ringing means here. In that state the key hangs up, whereas
// otherwise it deletes the last character of the dial text.
TEST_F(PhonePluginMainWindow, KeyFourteenRejectsARingingCall)
{
    frmMain->Session()->CurrentCall().incoming = true;
    frmMain->Session()->CurrentCall().uri = "sip:300@127.0.0.1";
    Send("key 14 1");
    auto commands = drain();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].type, Command::HANGUP);
}

TEST_F(PhonePluginMainWindow, NumberDescriptionFollowsTheBufferRules)
{
    // No contact: the empty text; size 1 only the NUL; size 0 untouched.
    EXPECT_EQ(Send("desc 999 8"), 0);
    EXPECT_TRUE(TraceHas("Desc 0 []"));
    // With size 0 not even a NUL may be written: the 63 x's are what the plugin's buffer held
    // before the call.
    EXPECT_EQ(Send("desc 999 0"), 0);
    EXPECT_TRUE(TraceHas("Desc 0 [" + std::string(63, 'x') + "]"));
}

TEST_F(PhonePluginMainWindow, SharedStoresAreTheScriptsStores)
{
    EXPECT_EQ(Send("push mwq fromplugin"), 0);
    EXPECT_EQ(Send("qsize mwq"), 1);
    // The pop takes out the one entry that qsize counted; 32 is the size of the buffer offered for
    // it.
    EXPECT_EQ(Send("pop mwq 32"), 0);
    EXPECT_TRUE(TraceHas("Pop 0 [fromplugin]"));
    EXPECT_EQ(Send("qclear mwq"), 0);
    EXPECT_EQ(Send("var mwv 1"), 0);
    EXPECT_EQ(Send("clearvar mwv"), 0);
}

// Each row sets the call and paging state from scratch, sends one key and compares the complete
// list of queued commands, so an extra command fails as well as a missing one. For key 12, state 1
// is on hook, while 0 and 2 both count as off hook.
TEST_F(PhonePluginMainWindow, HookAndClearKeysFollowTheCallsState)
{
    struct Case
    {
        const char* name;
        bool incoming, connected, paging;
        const char* key;
        std::vector<Command::type_e> commands;
        const char* dial; // the dial text afterwards, from "12"
    } const cases[] = {
        {"off hook answers a ringing call",
         true,
         false,
         false,
         "key 12 0",
         {Command::ANSWER},
         "12"},
        {"state 2 answers too", true, false, false, "key 12 2", {Command::ANSWER}, "12"},
        {"on hook hangs up", true, false, false, "key 12 1", {Command::HANGUP}, "12"},
        {"clear in a connected incoming call deletes", true, true, false, "key 14 1", {}, "1"},
        {"call key while ringing does nothing", true, false, false, "key 13 1", {}, "12"},
        {"call key while paging does nothing", false, false, true, "key 13 1", {}, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call& call = frmMain->Session()->CurrentCall();
        // Reset clears what the previous row left, including its uri, which is set again only for
        // incoming calls.
        call.Reset();
        call.incoming = c.incoming;
        call.connected = c.connected;
        if (c.incoming)
            call.uri = "sip:300@127.0.0.1";
        frmMain->Session()->SetPagingTx(c.paging);
        child<QComboBox>(frmMain, "cbCallURI")->setEditText("12");
        Send(c.key);
        std::vector<Command::type_e> types;
        for (const Command& cmd : drain())
            types.push_back(cmd.type);
        EXPECT_EQ(types, c.commands);
        EXPECT_EQ(Dial(), c.dial);
    }
    // Clearing the last character tells the plugin the box is empty.
    frmMain->Session()->CurrentCall().Reset();
    frmMain->Session()->SetPagingTx(false);
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("1");
    Send("key 14 1");
    EXPECT_EQ(Dial(), "");
    // The line ends in a blank because the text after the state is empty; TraceHas needs that
    // blank to match.
    EXPECT_TRUE(TraceHas("SetCallState 0 "));
}

// A key that a plugin reports from inside a broadcast runs the making-call
// script at once, and the script disables both plugins while the host is
// still walking them: the plugin whose call is running stays loaded until
// it has returned, and the one not yet reached is not called at all.
TEST_F(PhonePluginMainWindow, ScriptOfAKeyReportedInABroadcastMayDisableThePlugins)
{
    const std::string dir = profile.file("phone");
    // The same library under a second name acts as a second plugin with a trace file of its own.
    // It stands after sample.so in the config, so a broadcast reaches it last.
    std::filesystem::copy_file(dir + "/sample.so", dir + "/tail.so");
    // The settings are filled as well as the host, because the script's PluginEnable takes the
    // entries out of them, which is checked below.
    appSettings.phoneConf = {PhoneConf{"sample.so"}, PhoneConf{"tail.so"}};
    PhoneInterface::ApplyConfig(appSettings.phoneConf);
    ASSERT_EQ(PhoneInterface::LoadedNames(), (std::vector<AnsiString>{"sample.so", "tail.so"}));
    std::filesystem::create_directory(profile.file("scripts"));
    {
        std::ofstream(profile.file("scripts/off.lua"))
            << "PluginEnable('sample.so', 0)\nPluginEnable('tail.so', 0)\n";
    }
    appSettings.Scripts.OnMakeCall = "off.lua";
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("123");
    // This only arms the plugin: it keeps the key command and runs it when the next broadcast
    // calls it.
    ASSERT_EQ(Send("onbroadcast key 13 1"), 0);

    PhoneInterface::UpdateRing(1);

    EXPECT_TRUE(TraceHas("Ring 1"));
    // Written after the key call returned, so the plugin's code was still loaded although the
    // script had already disabled it.
    EXPECT_TRUE(TraceHas("Broadcast runs key 13 1 -> 0"));
    EXPECT_TRUE(PhoneInterface::LoadedNames().empty());
    EXPECT_TRUE(appSettings.phoneConf.empty());
    std::ifstream tail(profile.file("trace_tail.so.txt"));
    std::string last;
    for (std::string l; std::getline(tail, l);) {
        EXPECT_NE(l, "Ring 1");
        last = l;
    }
    // The second plugin was closed in the regular way without hearing of the ring. A missing trace
    // file would fail here too, as last would stay empty.
    EXPECT_EQ(last, "Disconnect");
    std::vector<Command::type_e> types;
    for (const Command& cmd : drain())
        types.push_back(cmd.type);
    // Disabling the plugins from the script does not stop the call: it is queued exactly once.
    EXPECT_EQ(types, (std::vector<Command::type_e>{Command::CALL}));
}

// Status texts a plugin queued reach the window through the plugin poll,
// in order; the poll stops once nothing is pending.
TEST_F(PhonePluginMainWindow, QueuedStatusTextsArriveAndThePluginPollStops)
{
    QTimer* pluginPoll = frmMain->findChild<QTimer*>("tmrPluginPoll");
    ASSERT_NE(pluginPoll, nullptr);
    EXPECT_FALSE(pluginPoll->isActive());
    // The hint is held outside the window, so texts from earlier must go before the joined result
    // is compared.
    AppStatus::Clear();
    for (const char* s : {"status a 1 one", "status b 2 two", "status c 3 three"})
        EXPECT_EQ(Send(s), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return !PhoneInterface::HasPending(); }, 5000));
    EXPECT_EQ(AppStatus::Hint(), "one\r\ntwo\r\nthree");
    // The queue can be empty before the timer has stopped, so the stop is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pluginPoll->isActive(); }, 5000));
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrCallbackPoll")->isActive());
    AppStatus::Clear();
}

// The plugin host reaches the window only while the window lives: once it
// is destroyed, a plugin loaded afterwards gets the results of a host
// without a window, and its keys reach nothing.
TEST_F(PhonePluginMainWindow, NothingOfTheWindowOutlivesIt)
{
    // The variable store does not belong to the window, so a leftover value could pass for a
    // result of this test.
    ScriptVariables::Clear("seam");
    EXPECT_EQ(Send("var seam window"), 0);
    bool isSet = false;
    EXPECT_EQ(ScriptVariables::Get("seam", isSet), "window");
    PhoneInterface::CloseAll();
    DestroyForms();

    PhoneInterface::ApplyConfig({PhoneConf{"sample.so"}});
    ASSERT_EQ(PhoneInterface::LoadedNames().size(), 1u);
    // Without a window the call returns -2 and writes nothing, so the value set earlier is still
    // there.
    EXPECT_EQ(Send("var seam gone"), -2);
    EXPECT_EQ(ScriptVariables::Get("seam", isSet), "window");
    EXPECT_EQ(Send("desc 123 8"), -2);
    // Must not reach the destroyed window (ASan).
    Send("key 1 1");
    Send("cleardial");
    ScriptVariables::Clear("seam");
}
