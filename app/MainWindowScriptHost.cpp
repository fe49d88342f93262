/*
 * Carries out what scripts ask of the program by passing each request to the main window w_,
 * except printed text, which goes to the log. Arguments and results pass through unchanged, and no
 * state is kept here. Nothing is queued or locked either, so a request runs at once on the
 * caller's thread and returns when the window's method does.
 */
#include "app/MainWindowScriptHost.h"

#include "app/FormMain.h"
#include "config/Log.h"

// The script window shows the log, so what scripts print goes there.
void MainWindowScriptHost::AddOutputText(const AnsiString& text)
{
    // The text is passed as an argument and not as the format, so a percent sign printed by a
    // script stays plain text.
    LOG("%s", text.c_str());
}

void MainWindowScriptHost::Call(const AnsiString& target)
{
    // Uses the window's entry for scripts, which is separate from the handlers named On.
    w_.CallFromScript(target);
}

void MainWindowScriptHost::Hangup()
{
    w_.Hangup();
}

void MainWindowScriptHost::Answer()
{
    w_.Answer();
}

AnsiString MainWindowScriptHost::GetDial()
{
    return w_.OnGetDial();
}

void MainWindowScriptHost::SetDial(const AnsiString& text)
{
    w_.OnSetDial(text);
}

void MainWindowScriptHost::SwitchAudioSource(const AnsiString& module, const AnsiString& device)
{
    w_.OnSwitchAudioSource(module, device);
}

void MainWindowScriptHost::SendDtmf(const AnsiString& digits)
{
    // The digits go to the window as one string; they are not split or checked here.
    w_.DialString(digits);
}

void MainWindowScriptHost::BlindTransfer(const AnsiString& target)
{
    w_.OnBlindTransfer(target);
}

::Call* MainWindowScriptHost::GetCall()
{
    // The type is written ::Call to tell it from this class's own method Call. The pointer is
    // handed on without a null test.
    return w_.OnGetCall();
}

ScriptRecorderState* MainWindowScriptHost::GetRecorderState(int id)
{
    return w_.OnGetRecorderState(id);
}

AnsiString MainWindowScriptHost::GetContactName(const AnsiString& number)
{
    return w_.GetContactName(number);
}

int MainWindowScriptHost::GetStreamingState()
{
    return w_.OnGetStreamingState();
}

unsigned MainWindowScriptHost::GetAudioErrorCount()
{
    return w_.OnGetAudioErrorCount();
}

int MainWindowScriptHost::GetRegistrationState()
{
    return w_.OnGetRegistrationState();
}

int MainWindowScriptHost::RecordStart(const AnsiString& file, int channels, int side)
{
    return w_.OnRecordStart(file, channels, side);
}

AnsiString MainWindowScriptHost::GetRxDtmf()
{
    return w_.OnGetRxDtmf();
}

AnsiString MainWindowScriptHost::GetUserName()
{
    return w_.OnGetUserName();
}

void MainWindowScriptHost::SetTrayIcon(const AnsiString& file)
{
    w_.OnSetTrayIcon(file);
}

// A script may announce something other than the current call: the pop-up
// shows the two texts it was given.
void MainWindowScriptHost::ShowTrayNotifier(const AnsiString& description, const AnsiString& uri,
                                            bool incoming)
{
    w_.ShowTrayNotifier(description, uri, incoming);
}

void MainWindowScriptHost::MainMenuShow(bool show)
{
    w_.OnMainMenuShow(show);
}

void MainWindowScriptHost::ApplicationClose()
{
    w_.OnApplicationClose();
}

int MainWindowScriptHost::UpdateSettings(const AnsiString& json)
{
    // The JSON text is not parsed here, and the window's result code goes back to the script as it
    // is.
    return w_.UpdateSettingsFromJson(json);
}

void MainWindowScriptHost::SetButtonCaption(int id, const AnsiString& text)
{
    w_.OnSetButtonCaption(id, text);
}

void MainWindowScriptHost::SetButtonCaption2(int id, const AnsiString& text)
{
    w_.OnSetButtonCaption2(id, text);
}

void MainWindowScriptHost::SetButtonDown(int id, bool down)
{
    // Sets the state only through OnSetButtonDown; a script that wants the click itself uses
    // ProgrammableButtonClick.
    w_.OnSetButtonDown(id, down);
}

bool MainWindowScriptHost::GetButtonDown(int id)
{
    return w_.OnGetButtonDown(id);
}

void MainWindowScriptHost::SetButtonImage(int id, const AnsiString& file)
{
    w_.OnSetButtonImage(id, file);
}

const ButtonConf* MainWindowScriptHost::GetButtonConf(int id)
{
    return w_.OnGetButtonConf(id);
}

void MainWindowScriptHost::ProgrammableButtonClick(int id)
{
    w_.ClickProgrammableButton(id);
}

int MainWindowScriptHost::GetBlfState(int index, AnsiString& uri)
{
    // Two results come back: the state as the return value and the URI through the reference,
    // which the window's method receives directly.
    return w_.OnGetBlfState(index, uri);
}

int MainWindowScriptHost::PluginSendMessageText(const AnsiString& dll, const AnsiString& text)
{
    return w_.OnPluginSendMessageText(dll, text);
}

int MainWindowScriptHost::PluginEnable(const AnsiString& dll, bool enable)
{
    // The plugin is chosen by its dll name, as in PluginSendMessageText, and one method serves
    // both switching on and switching off.
    return w_.OnPluginEnable(dll, enable);
}
