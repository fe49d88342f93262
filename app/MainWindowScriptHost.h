/*
 * Gives a running script its way into the main window: the script calls the ScriptHost interface,
 * and this class holds the window those calls are meant for. Its only state is that reference, so
 * results come from the window and not from a copy kept here.
 */
#pragma once

#include "scripting/ScriptHost.h"

// A forward declaration is enough for a reference, so users of this header don't pull in the main
// form.
class TfrmMain;

// The main window as the host of a script run: each function goes to the
// window's handler of the same concern. RunScriptSrc makes one for each
// run, so nothing of it outlives the run or the window.
class MainWindowScriptHost : public ScriptHost
{
  public:
    explicit MainWindowScriptHost(TfrmMain& window) : w_(window) {}

    void AddOutputText(const AnsiString& text) override;
    // Inside the class this name hides the type Call, which is why GetCall has to write ::Call.
    void Call(const AnsiString& target) override;
    void Hangup() override;
    void Answer() override;
    AnsiString GetDial() override;
    void SetDial(const AnsiString& text) override;
    void SwitchAudioSource(const AnsiString& module, const AnsiString& device) override;
    void SendDtmf(const AnsiString& digits) override;
    void BlindTransfer(const AnsiString& target) override;
    ::Call* GetCall() override;
    ScriptRecorderState* GetRecorderState(int id) override;
    AnsiString GetContactName(const AnsiString& number) override;
    int GetStreamingState() override;
    unsigned GetAudioErrorCount() override;
    int GetRegistrationState() override;
    int RecordStart(const AnsiString& file, int channels, int side) override;
    AnsiString GetRxDtmf() override;
    AnsiString GetUserName() override;
    void SetTrayIcon(const AnsiString& file) override;
    void ShowTrayNotifier(const AnsiString& description, const AnsiString& uri,
                          bool incoming) override;
    void MainMenuShow(bool show) override;
    void ApplicationClose() override;
    int UpdateSettings(const AnsiString& json) override;
    void SetButtonCaption(int id, const AnsiString& text) override;
    void SetButtonCaption2(int id, const AnsiString& text) override;
    void SetButtonDown(int id, bool down) override;
    bool GetButtonDown(int id) override;
    void SetButtonImage(int id, const AnsiString& file) override;
    // The pointer is to const: a script can read the button's configuration through it but not
    // change it.
    const ButtonConf* GetButtonConf(int id) override;
    void ProgrammableButtonClick(int id) override;
    // Hands back two results, the int and the text written to uri.
    int GetBlfState(int index, AnsiString& uri) override;
    int PluginSendMessageText(const AnsiString& dll, const AnsiString& text) override;
    int PluginEnable(const AnsiString& dll, bool enable) override;

  private:
    // Not owned; the window must outlive this object.
    TfrmMain& w_;
};
