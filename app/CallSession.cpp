/*
 * Stores the state of the current call and announces changes by signals. Each setter that emits
 * stores its value first, so a slot that reads the session back sees the new state. The peer's
 * texts are kept here as strings, and WriteStatus passes on those same strings.
 */
#include "app/CallSession.h"

#include "app/PeerDisplay.h"
#include "config/Settings.h"

CallSession::CallSession(QObject* owner) : QObject(owner)
{
    setObjectName("callSession");
}

void CallSession::SetCallState(int state)
{
    call_.state = state;
    Q_EMIT callStateChanged(state);
}

bool CallSession::IsPhoneIdle() const
{
    // Any one of the three makes the phone busy, so an incoming call with a still empty URI blocks
    // a new call too.
    return call_.uri.empty() && !call_.incoming && !pagingTx_.active;
}

namespace {

bool usePai(const Call& call)
{
    // PeerUri and PeerName share this test, so both come from the same source. An asserted name
    // without an asserted URI is ignored, and an asserted URI without a name gives an empty name.
    return appSettings.Display.UsePAssertedIdentity && !call.paiPeerUri.empty();
}

} // namespace

AnsiString CallSession::PeerUri() const
{
    return usePai(call_) ? call_.paiPeerUri : call_.uri;
}

AnsiString CallSession::PeerName() const
{
    return usePai(call_) ? call_.paiPeerName : call_.peerName;
}

void CallSession::SetPeerDisplay(const AnsiString& party, const AnsiString& description)
{
    partyText_ = QString::fromStdString(party);
    descriptionText_ = QString::fromStdString(description);
    Q_EMIT peerDisplayChanged(partyText_, descriptionText_);
}

void CallSession::ClearPeerDisplay()
{
    partyText_.clear();
    descriptionText_.clear();
    Q_EMIT peerDisplayChanged(partyText_, descriptionText_);
}

void CallSession::SetStateText(const AnsiString& text)
{
    stateText_ = QString::fromStdString(text);
    Q_EMIT stateTextChanged(stateText_);
}

void CallSession::WriteStatus(const AnsiString& state) const
{
    // For a new peer SetPeerDisplay must come first, or the file gets the previous texts. After
    // ClearPeerDisplay both are empty.
    WriteStatusFile(partyText_.toStdString(), descriptionText_.toStdString(), state);
}

void CallSession::SetPagingTx(bool active)
{
    pagingTx_.state = active ? 1 : 0;
    pagingTx_.active = active;
    Q_EMIT pagingTxChanged(active);
}

void CallSession::SetRegistrationState(int state)
{
    registrationState_ = state;
    Q_EMIT registrationChanged(state);
}

void CallSession::SetRecorderState(int id, int state)
{
    recorder_ = RecorderState{id, state};
    Q_EMIT recorderChanged(id, state);
}

void CallSession::CountAudioError()
{
    // The signal carries the running total, not a single step.
    audioErrorCount_++;
    Q_EMIT audioErrorCounted(audioErrorCount_);
}
