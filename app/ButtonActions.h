#pragma once

#include "buttons/ButtonType.h"
#include "platform/AnsiString.h"

class Call;
struct ButtonConf;
class TProgrammableButton;

// What a programmable button's action needs of the main window. The window
// implements it over its controls and its call state; tests give a fake.
class ButtonActionHost
{
  public:
    virtual ~ButtonActionHost() = default;

    virtual const Call& CurrentCall() const = 0;
    virtual bool PagingTxActive() const = 0;
    // The phone book's entry for the current peer, when one was found.
    virtual bool HasPeerContact() const = 0;
    virtual AnsiString PeerContactFile() const = 0;
    virtual AnsiString PeerUri() const = 0;

    // The script hook and script buttons, by the name configured (inside
    // the scripts folder); *handled as the script left it.
    virtual void RunScript(int source, int srcId, const AnsiString& file, bool* handled,
                           bool logRun) = 0;
    virtual void DialString(const AnsiString& digits) = 0;
    virtual void MakeCallIfIdle(const AnsiString& target) = 0;
    virtual void RedialLast() = 0;
    virtual void Hangup() = 0;
    virtual void HttpQueryForCall() = 0;
    virtual void OpenAccessUrl() = 0;
    virtual void ExecuteCommand(const AnsiString& program, const AnsiString& parameters) = 0;
    virtual void AddEditContact(const AnsiString& number) = 0;
    virtual void ShowPeerContactPopup() = 0;
    virtual void OpenContactFile(const AnsiString& file) = 0;
    virtual void StartRecording() = 0;
    virtual void SendTextMessage(const AnsiString& target) = 0;
    // The texts of the transfer box and of the number box.
    virtual AnsiString TransferText() const = 0;
    virtual AnsiString CallUriText() const = 0;
    // Sets the down state on every button of the type in all panels.
    virtual void UpdateBtnState(Button::Type type, bool down) = 0;
    virtual void SetMuteRing(bool mute) = 0;
    // Ringing of the current incoming call stops (the plugins told too).
    virtual void StopRinging() = 0;
    virtual void ShowSettings() = 0;
    virtual void Minimize() = 0;
    virtual void ShowLog() = 0;
    virtual void Exit() = 0;
    // Status text, the settings menu greyed until the engine's start report.
    virtual void RestartUa() = 0;
};

// The hint the transfer box shows while empty.
extern const char* const kTransferHint;

// One click of programmable button id: the script hook, then the action of
// its type. down and dlgInfoState are what the clicked button shows.
void RunButtonAction(ButtonActionHost& host, const AnsiString& onButtonScript, int id,
                     const ButtonConf& conf, bool down, int dlgInfoState);
