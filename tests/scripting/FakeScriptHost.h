#pragma once

#include "buttons/ButtonConf.h"
#include "config/Log.h"
#include "engine/queues/Call.h"
#include "scripting/ScriptExec.h"
#include "scripting/ScriptHost.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Stands in for the main window behind a run: what the run prints goes to
// `onOutput`; every other function writes what it was given to `got`
// ("onCall 456", one entry a call) and answers from the fields below,
// which a test sets before the run. Where the main window's
// answer has rules of its own (the received-key list, the subscription
// list's bounds, the plugin list), the fake keeps them, so a test sees the
// script function pass those answers on.
class FakeScriptHost : public ScriptHost
{
  public:
    std::function<void(const AnsiString& text)> onOutput;
    std::vector<std::string> got;

    // What the functions answer.
    ::Call call;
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
    int pluginSendResult = 5; // the plugin's own answer, not for the script
    std::set<AnsiString> enabledPlugins;

    void AddOutputText(const AnsiString& t) override
    {
        if (onOutput)
            onOutput(t);
    }
    void Call(const AnsiString& t) override { Got("onCall " + t); }
    void Hangup() override { Got("onHangup"); }
    void Answer() override { Got("onAnswer"); }
    AnsiString GetDial() override { return dial; }
    void SetDial(const AnsiString& t) override { Got("onSetDial " + t); }
    void SwitchAudioSource(const AnsiString& m, const AnsiString& d) override
    {
        Got("onSwitchAudioSource " + m + "," + d);
    }
    void SendDtmf(const AnsiString& d) override { Got("onSendDtmf " + d); }
    void BlindTransfer(const AnsiString& t) override { Got("onBlindTransfer " + t); }
    ::Call* GetCall() override { return haveCall ? &call : nullptr; }
    ScriptRecorderState* GetRecorderState(int id) override
    {
        return id == recorder.id ? &recorder : nullptr;
    }
    AnsiString GetContactName(const AnsiString& n) override
    {
        auto it = contactNames.find(n);
        return it == contactNames.end() ? AnsiString() : it->second;
    }
    int GetStreamingState() override { return streamingState; }
    unsigned GetAudioErrorCount() override { return audioErrorCount; }
    void SetTrayIcon(const AnsiString& f) override { Got("onSetTrayIcon " + f); }
    int GetRegistrationState() override { return registrationState; }
    void SetButtonCaption(int id, const AnsiString& t) override
    {
        Got(Id("onSetButtonCaption", id) + t);
    }
    void SetButtonCaption2(int id, const AnsiString& t) override
    {
        Got(Id("onSetButtonCaption2", id) + t);
    }
    void SetButtonDown(int id, bool down) override
    {
        Got(Id("onSetButtonDown", id) + (down ? "1" : "0"));
    }
    bool GetButtonDown(int id) override { return buttonsDown.count(id) > 0; }
    void SetButtonImage(int id, const AnsiString& f) override
    {
        Got(Id("onSetButtonImage", id) + f);
    }
    int PluginSendMessageText(const AnsiString& dll, const AnsiString& t) override
    {
        Got("onPluginSendMessageText " + dll + "," + t);
        return pluginSendResult;
    }
    int PluginEnable(const AnsiString& dll, bool enable) override
    {
        Got("onPluginEnable " + dll + (enable ? ",1" : ",0"));
        if (enable)
            return enabledPlugins.insert(dll).second ? 0 : -1;
        return enabledPlugins.erase(dll) ? 0 : -1;
    }
    int GetBlfState(int index, AnsiString& uri) override
    {
        if (index < 0 || index >= static_cast<int>(subscriptions.size())) {
            LOG("OnGetBlfState: invalid contactId = %d\n", index);
            return -1;
        }
        uri = subscriptions[static_cast<size_t>(index)].uri;
        return subscriptions[static_cast<size_t>(index)].dialogInfoState;
    }
    int RecordStart(const AnsiString& f, int channels, int side) override
    {
        Got("onRecordStart " + f + "," + std::to_string(channels) + "," + std::to_string(side));
        return recordStartResult;
    }
    AnsiString GetRxDtmf() override
    {
        // One key a call, oldest first.
        AnsiString key;
        if (!call.dtmfRx.empty()) {
            key = AnsiString(1, call.dtmfRx.front());
            call.dtmfRx.pop_front();
        }
        return key;
    }
    void ShowTrayNotifier(const AnsiString& d, const AnsiString& u, bool incoming) override
    {
        Got("onShowTrayNotifier " + d + "," + u + (incoming ? ",1" : ",0"));
    }
    AnsiString GetUserName() override { return userName; }
    void ProgrammableButtonClick(int id) override
    {
        Got("onProgrammableButtonClick " + std::to_string(id));
    }
    int UpdateSettings(const AnsiString& json) override
    {
        Got("onUpdateSettings " + json);
        return updateSettingsResult;
    }
    const ButtonConf* GetButtonConf(int id) override
    {
        auto it = buttons.find(id);
        return it == buttons.end() ? nullptr : &it->second;
    }
    void MainMenuShow(bool show) override
    {
        Got(std::string("onMainMenuShow ") + (show ? "1" : "0"));
    }
    void ApplicationClose() override
    {
        Got("onApplicationClose");
        // The exit breaks every run, the calling one too.
        ScriptExec::BreakAll();
    }

  private:
    void Got(const std::string& what) { got.push_back(what); }
    static std::string Id(const char* name, int id)
    {
        return std::string(name) + " " + std::to_string(id) + ",";
    }
};
