// What scripts read and do of the current call: the number box, the call
// record, recording, received tones and the engine's states.
#include <QComboBox>

#include "app/CallState.h"
#include "app/FormMain.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "engine/queues/ControlQueue.h"

void TfrmMain::CallFromScript(const AnsiString& target)
{
    MakeCallIfIdle(target);
}

AnsiString TfrmMain::OnGetDial()
{
    return cbCallURI->currentText().toStdString();
}

void TfrmMain::OnSetDial(const AnsiString& text)
{
    cbCallURI->setEditText(QString::fromStdString(text));
}

void TfrmMain::OnSwitchAudioSource(const AnsiString& module, const AnsiString& device)
{
    ControlQueue::Instance()->SwitchAudioSource(0, module, device);
}

void TfrmMain::OnBlindTransfer(const AnsiString& target)
{
    ControlQueue::Instance()->Transfer(0, target);
}

Call* TfrmMain::OnGetCall()
{
    return &currentCall;
}

ScriptRecorderState* TfrmMain::OnGetRecorderState(int id)
{
    if (recorderState.id != id)
        return nullptr;
    scriptRecorderState_.id = recorderState.id;
    scriptRecorderState_.state = static_cast<uint8_t>(recorderState.state);
    return &scriptRecorderState_;
}

int TfrmMain::OnGetStreamingState()
{
    return pagingTxState.state;
}

unsigned TfrmMain::OnGetAudioErrorCount()
{
    return static_cast<unsigned>(audioErrorCount);
}

int TfrmMain::OnGetRegistrationState()
{
    return registrationState;
}

int TfrmMain::OnRecordStart(const AnsiString& file, int channels, int side)
{
    if (!appSettings.uaConf.recording.enabled) {
        LOG("OnRecordStart: recording is not enabled in configuration!\n");
        return -1;
    }
    if (!currentCall.progress && !currentCall.connected) {
        LOG("OnRecordStart: no current call with active media\n");
        return -2;
    }
    ControlQueue::Instance()->Record(file, channels, side);
    currentCall.recordFile = file;
    currentCall.recording = 1;
    return 0;
}

AnsiString TfrmMain::OnGetRxDtmf()
{
    if (currentCall.dtmfRx.empty())
        return AnsiString();
    const char key = currentCall.dtmfRx.front();
    currentCall.dtmfRx.pop_front();
    return AnsiString(1, key);
}

AnsiString TfrmMain::OnGetUserName()
{
    const UaConf& ua = appSettings.uaConf;
    return ua.accounts.empty() ? AnsiString() : AnsiString(ua.accounts[0].user);
}
