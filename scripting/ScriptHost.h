#pragma once

#include "platform/AnsiString.h"

#include <cstdint>

class Call;
struct ButtonConf;

// A recorder's state as the main window keeps it.
struct ScriptRecorderState
{
    int id = -1;
    uint8_t state = 0;
};

// Everything a script may do to the main window, named after the script
// functions that reach it. The main window implements it (an adapter it
// hands to each run); tests give a fake. A run without a host is a run
// without a window: what it prints goes nowhere and the functions below
// log "not available" (scripting/ScriptRunHost.h). Results that may be
// absent are pointers the host may return as null.
class ScriptHost
{
  public:
    virtual ~ScriptHost() = default;

    // What print and friends write.
    virtual void AddOutputText(const AnsiString& text) = 0;

    // The telephone.
    virtual void Call(const AnsiString& target) = 0;
    virtual void Hangup() = 0;
    virtual void Answer() = 0;
    virtual AnsiString GetDial() = 0;
    virtual void SetDial(const AnsiString& text) = 0;
    virtual void SwitchAudioSource(const AnsiString& module, const AnsiString& device) = 0;
    virtual void SendDtmf(const AnsiString& digits) = 0;
    virtual void BlindTransfer(const AnsiString& target) = 0;
    // The window's record of the current call, which scripts may change.
    virtual ::Call* GetCall() = 0;
    virtual ScriptRecorderState* GetRecorderState(int id) = 0;
    virtual AnsiString GetContactName(const AnsiString& number) = 0;
    virtual int GetStreamingState() = 0;
    virtual unsigned GetAudioErrorCount() = 0;
    virtual int GetRegistrationState() = 0;
    virtual int RecordStart(const AnsiString& file, int channels, int side) = 0;
    // The oldest key received in the current call, taken; empty for none.
    virtual AnsiString GetRxDtmf() = 0;
    virtual AnsiString GetUserName() = 0;

    // The window.
    virtual void SetTrayIcon(const AnsiString& file) = 0;
    virtual void ShowTrayNotifier(const AnsiString& description, const AnsiString& uri,
                                  bool incoming) = 0;
    virtual void MainMenuShow(bool show) = 0;
    virtual void ApplicationClose() = 0;
    // A JSON patch of the settings: 0 applied, 2 not JSON, 1 another error.
    virtual int UpdateSettings(const AnsiString& json) = 0;

    // The programmable buttons, by global id.
    virtual void SetButtonCaption(int id, const AnsiString& text) = 0;
    virtual void SetButtonCaption2(int id, const AnsiString& text) = 0;
    virtual void SetButtonDown(int id, bool down) = 0;
    virtual bool GetButtonDown(int id) = 0;
    virtual void SetButtonImage(int id, const AnsiString& file) = 0;
    virtual const ButtonConf* GetButtonConf(int id) = 0;
    virtual void ProgrammableButtonClick(int id) = 0;
    // The dialog-info state of subscription `index` and its URI into
    // `uri`; -1, with `uri` left alone, for an index outside the list.
    virtual int GetBlfState(int index, AnsiString& uri) = 0;

    // The phone plugins.
    virtual int PluginSendMessageText(const AnsiString& dll, const AnsiString& text) = 0;
    virtual int PluginEnable(const AnsiString& dll, bool enable) = 0;
};
