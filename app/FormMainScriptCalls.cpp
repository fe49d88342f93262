// What scripts read and do of the current call: the number box, the call
// record, recording, received tones and the engine's states.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "engine/queues/ControlQueue.h"

#include <QComboBox>

// Gives scripts access to the number box and the session's current call. Reads come straight from
// the session or the box, while transfers, audio switching and recording are handed to the control
// queue. Call and recorder queries return pointers to data the window or session keeps, not copies
// for the script to own.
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
    return &session_->CurrentCall();
}

// Null unless the session's recorder has this id. The result is one member reused by each call, so
// a later query overwrites an earlier one.
ScriptRecorderState* TfrmMain::OnGetRecorderState(int id)
{
    const RecorderState& recorder = session_->Recorder();
    if (recorder.id != id)
        return nullptr;
    scriptRecorderState_.id = recorder.id;
    scriptRecorderState_.state = static_cast<uint8_t>(recorder.state);
    return &scriptRecorderState_;
}

int TfrmMain::OnGetStreamingState()
{
    return session_->PagingTx().state;
}

unsigned TfrmMain::OnGetAudioErrorCount()
{
    return static_cast<unsigned>(session_->AudioErrorCount());
}

int TfrmMain::OnGetRegistrationState()
{
    return session_->RegistrationState();
}

// Returns -1 when recording is disabled, -2 without a call in progress or connected, and 0 once
// the request is handed over; 0 does not confirm that the file was written.
int TfrmMain::OnRecordStart(const AnsiString& file, int channels, int side)
{
    if (!appSettings.uaConf.recording.enabled) {
        LOG("OnRecordStart: recording is not enabled in configuration!\n");
        return -1;
    }
    if (!session_->CurrentCall().progress && !session_->CurrentCall().connected) {
        LOG("OnRecordStart: no current call with active media\n");
        return -2;
    }
    ControlQueue::Instance()->Record(file, channels, side);
    Call& call = session_->CurrentCall();
    call.recordFile = file;
    call.recording = 1;
    return 0;
}

// Reading consumes: after '1' and '2' arrive, successive calls give "1", "2" and then an empty
// string.
AnsiString TfrmMain::OnGetRxDtmf()
{
    std::deque<char>& keys = session_->CurrentCall().dtmfRx;
    if (keys.empty())
        return AnsiString();
    const char key = keys.front();
    keys.pop_front();
    return AnsiString(1, key);
}

AnsiString TfrmMain::OnGetUserName()
{
    const UaConf& ua = appSettings.uaConf;
    // The first account supplies the name; without accounts the result is empty.
    return ua.accounts.empty() ? AnsiString() : AnsiString(ua.accounts[0].user);
}
