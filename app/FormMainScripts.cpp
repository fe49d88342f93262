// The callbacks a script run gets from the main window, and the run of a
// script file.
#include <QFile>

#include "app/AppStatus.h"
#include "app/FormMain.h"
#include "app/Globals.h"
#include "app/SimpleMessages.h"
#include "config/Log.h"
#include "contacts/ui/FormContactPopup.h"
#include "scripting/ScriptExec.h"
#include "scripting/ScriptServices.h"

namespace {

// A callback of a main-window service that does not exist yet: logs its
// name and returns the result type's empty value.
template <class R, class... Args>
std::function<R(Args...)> Unwired(const char* name)
{
    return [name](Args...) -> R {
        LOG("Script callback %s is not available\n", name);
        return R();
    };
}

}  // namespace

ScriptCallbacks TfrmMain::MakeScriptCallbacks()
{
    ScriptCallbacks cb;
    cb.onAddOutputText = [](const AnsiString& text) { LOG("%s", text.c_str()); };
    cb.onCall = Unwired<void, const AnsiString&>("onCall");
    cb.onHangup = [this] { Hangup(); };
    cb.onAnswer = [this] { Answer(); };
    cb.onGetDial = Unwired<AnsiString>("onGetDial");
    cb.onSetDial = Unwired<void, const AnsiString&>("onSetDial");
    cb.onSwitchAudioSource = Unwired<void, const AnsiString&, const AnsiString&>("onSwitchAudioSource");
    cb.onSendDtmf = Unwired<void, const AnsiString&>("onSendDtmf");
    cb.onBlindTransfer = Unwired<void, const AnsiString&>("onBlindTransfer");
    cb.onGetCall = Unwired<Call*>("onGetCall");
    cb.onGetRecorderState = Unwired<ScriptRecorderState*, int>("onGetRecorderState");
    cb.onGetContactName = [this](const AnsiString& number) { return GetContactName(number); };
    cb.onGetStreamingState = Unwired<int>("onGetStreamingState");
    cb.onGetAudioErrorCount = Unwired<unsigned>("onGetAudioErrorCount");
    cb.onSetTrayIcon = Unwired<void, const AnsiString&>("onSetTrayIcon");
    cb.onGetRegistrationState = Unwired<int>("onGetRegistrationState");
    cb.onSetButtonCaption = Unwired<void, int, const AnsiString&>("onSetButtonCaption");
    cb.onSetButtonCaption2 = Unwired<void, int, const AnsiString&>("onSetButtonCaption2");
    cb.onSetButtonDown = Unwired<void, int, bool>("onSetButtonDown");
    cb.onGetButtonDown = Unwired<bool, int>("onGetButtonDown");
    cb.onSetButtonImage = Unwired<void, int, const AnsiString&>("onSetButtonImage");
    cb.onPluginSendMessageText = Unwired<int, const AnsiString&, const AnsiString&>("onPluginSendMessageText");
    cb.onPluginEnable = Unwired<int, const AnsiString&, bool>("onPluginEnable");
    cb.onGetBlfState = Unwired<int, int, AnsiString&>("onGetBlfState");
    cb.onRecordStart = Unwired<int, const AnsiString&, int, int>("onRecordStart");
    cb.onGetRxDtmf = Unwired<AnsiString>("onGetRxDtmf");
    cb.onShowTrayNotifier = Unwired<void, const AnsiString&, const AnsiString&, bool>("onShowTrayNotifier");
    cb.onGetUserName = Unwired<AnsiString>("onGetUserName");
    cb.onProgrammableButtonClick = Unwired<void, int>("onProgrammableButtonClick");
    cb.onUpdateSettings = Unwired<int, const AnsiString&>("onUpdateSettings");
    cb.onGetButtonConf = Unwired<const ButtonConf*, int>("onGetButtonConf");
    cb.onMainMenuShow = Unwired<void, bool>("onMainMenuShow");
    cb.onApplicationClose = Unwired<void>("onApplicationClose");
    return cb;
}

void TfrmMain::RunScriptText(int source, int srcId, const AnsiString& text, bool* handled)
{
    // The services a script reaches outside the run's callbacks.
    ScriptServices& services = ScriptServices::Instance();
    if (!services.readContacts) {
        services.readContacts = [] { contacts.Read(); };
        services.appendContactNoteText = [](const AnsiString& note) {
            if (frmContactPopup)
                frmContactPopup->AppendNoteText(note);
        };
        services.sendTextMessage = SimpleMessages::Send;
        services.setAppStatus = AppStatus::Set;
    }
    bool breakRequest = false;
    ScriptExec exec(static_cast<ScriptSource>(source), srcId, &breakRequest, handled, MakeScriptCallbacks());
    exec.Run(text.c_str());
}
