#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "buttons/ButtonConf.h"
#include "config/Log.h"
#include "engine/queues/Call.h"
#include "scripting/ScriptCallbacks.h"
#include "scripting/ScriptExec.h"
#include "tests/scripting/ScriptRunFixture.h"

// Stands in for the main window behind a run: every callback writes what it
// was given to `got` ("onCall 456", one entry a call) and answers from the
// fields below, which a test sets before the run. Where the main window's
// answer has rules of its own (the received-key list, the subscription
// list's bounds, the plugin list), the fake keeps them, so a test sees the
// script function pass those answers on.
class FakeScriptHost
{
public:
    std::vector<std::string> got;

    // What the callbacks answer.
    Call call;
    bool haveCall = true;
    AnsiString dial = "typed";
    ScriptRecorderState recorder{3, 0xfe};
    std::map<AnsiString, AnsiString> contactNames;
    int streamingState = 0;
    unsigned audioErrorCount = 0;
    int registrationState = 0;
    std::set<int> buttonsDown;
    std::map<int, ButtonConf> buttons;
    struct Subscription
    {
        AnsiString uri;
        int dialogInfoState;
    };
    std::vector<Subscription> subscriptions;
    int recordStartResult = 0;
    AnsiString userName;
    int updateSettingsResult = 0;
    int pluginSendResult = 5;  // the plugin's own answer, not for the script
    std::set<AnsiString> enabledPlugins;

    ScriptCallbacks Callbacks()
    {
        ScriptCallbacks cb;
        cb.onCall = [this](const AnsiString& t) { Got("onCall " + t); };
        cb.onHangup = [this] { Got("onHangup"); };
        cb.onAnswer = [this] { Got("onAnswer"); };
        cb.onGetDial = [this] { return dial; };
        cb.onSetDial = [this](const AnsiString& t) { Got("onSetDial " + t); };
        cb.onSwitchAudioSource = [this](const AnsiString& m, const AnsiString& d) {
            Got("onSwitchAudioSource " + m + "," + d);
        };
        cb.onSendDtmf = [this](const AnsiString& d) { Got("onSendDtmf " + d); };
        cb.onBlindTransfer = [this](const AnsiString& t) { Got("onBlindTransfer " + t); };
        cb.onGetCall = [this]() -> Call* { return haveCall ? &call : nullptr; };
        cb.onGetRecorderState = [this](int id) -> ScriptRecorderState* {
            return id == recorder.id ? &recorder : nullptr;
        };
        cb.onGetContactName = [this](const AnsiString& n) {
            auto it = contactNames.find(n);
            return it == contactNames.end() ? AnsiString() : it->second;
        };
        cb.onGetStreamingState = [this] { return streamingState; };
        cb.onGetAudioErrorCount = [this] { return audioErrorCount; };
        cb.onSetTrayIcon = [this](const AnsiString& f) { Got("onSetTrayIcon " + f); };
        cb.onGetRegistrationState = [this] { return registrationState; };
        cb.onSetButtonCaption = [this](int id, const AnsiString& t) { Got(Id("onSetButtonCaption", id) + t); };
        cb.onSetButtonCaption2 = [this](int id, const AnsiString& t) { Got(Id("onSetButtonCaption2", id) + t); };
        cb.onSetButtonDown = [this](int id, bool down) { Got(Id("onSetButtonDown", id) + (down ? "1" : "0")); };
        cb.onGetButtonDown = [this](int id) { return buttonsDown.count(id) > 0; };
        cb.onSetButtonImage = [this](int id, const AnsiString& f) { Got(Id("onSetButtonImage", id) + f); };
        cb.onPluginSendMessageText = [this](const AnsiString& dll, const AnsiString& t) {
            Got("onPluginSendMessageText " + dll + "," + t);
            return pluginSendResult;
        };
        cb.onPluginEnable = [this](const AnsiString& dll, bool enable) {
            Got("onPluginEnable " + dll + (enable ? ",1" : ",0"));
            if (enable)
                return enabledPlugins.insert(dll).second ? 0 : -1;
            return enabledPlugins.erase(dll) ? 0 : -1;
        };
        cb.onGetBlfState = [this](int index, AnsiString& uri) {
            if (index < 0 || index >= static_cast<int>(subscriptions.size())) {
                LOG("OnGetBlfState: invalid contactId = %d\n", index);
                return -1;
            }
            uri = subscriptions[static_cast<size_t>(index)].uri;
            return subscriptions[static_cast<size_t>(index)].dialogInfoState;
        };
        cb.onRecordStart = [this](const AnsiString& f, int channels, int side) {
            Got("onRecordStart " + f + "," + std::to_string(channels) + "," + std::to_string(side));
            return recordStartResult;
        };
        cb.onGetRxDtmf = [this] {
            // One key a call, oldest first.
            AnsiString key;
            if (!call.dtmfRx.empty()) {
                key = AnsiString(1, call.dtmfRx.front());
                call.dtmfRx.pop_front();
            }
            return key;
        };
        cb.onShowTrayNotifier = [this](const AnsiString& d, const AnsiString& u, bool incoming) {
            Got("onShowTrayNotifier " + d + "," + u + (incoming ? ",1" : ",0"));
        };
        cb.onGetUserName = [this] { return userName; };
        cb.onProgrammableButtonClick = [this](int id) { Got("onProgrammableButtonClick " + std::to_string(id)); };
        cb.onUpdateSettings = [this](const AnsiString& json) {
            Got("onUpdateSettings " + json);
            return updateSettingsResult;
        };
        cb.onGetButtonConf = [this](int id) -> const ButtonConf* {
            auto it = buttons.find(id);
            return it == buttons.end() ? nullptr : &it->second;
        };
        cb.onMainMenuShow = [this](bool show) { Got(std::string("onMainMenuShow ") + (show ? "1" : "0")); };
        cb.onApplicationClose = [this] {
            Got("onApplicationClose");
            // The exit breaks every run, the calling one too.
            ScriptExec::BreakAll();
        };
        return cb;
    }

private:
    void Got(const std::string& what) { got.push_back(what); }
    static std::string Id(const char* name, int id) { return std::string(name) + " " + std::to_string(id) + ","; }
};

// Runs scripts against the fake host; `printed`, the log and `host.got`
// are what a test compares.
class HostFunctionsTest : public ScriptRunFixture
{
public:
    // Output goes where the runs' first callback sends it; the others are
    // the fake host's.
    void RunWithHost(const std::string& script)
    {
        ScriptCallbacks cb = host.Callbacks();
        cb.onAddOutputText = callbacks.onAddOutputText;
        callbacks = cb;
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

    FakeScriptHost host;
};
