// The call states the engine reports, turned into labels, ringing, the
// history entry, automatic answer, the notifier and the status file.
#include "app/AutoAnswerDelay.h"
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/PeerDisplay.h"
#include "buttons/ButtonType.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "config/Utils.h"
#include "engine/queues/Callback.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>

namespace {

// Splits the time into the history's 16-bit fields; the largest values, the year and 999
// milliseconds, fit easily.
History::Entry::Timestamp timestampOf(DateTime when)
{
    const DateTimeParts p = DecodeDateTime(when);
    History::Entry::Timestamp t;
    t.year = static_cast<int16_t>(p.year);
    t.month = static_cast<int16_t>(p.month);
    t.day = static_cast<int16_t>(p.day);
    t.hour = static_cast<int16_t>(p.hour);
    t.min = static_cast<int16_t>(p.minute);
    t.sec = static_cast<int16_t>(p.second);
    t.msec = static_cast<int16_t>(p.millisecond);
    return t;
}

} // namespace

// Minutes run on past an hour: 3725 seconds gives "Connected, 62:05". The caller must keep seconds
// from being negative, as UpdateRunningCallTime does.
AnsiString RunningCallStateText(int seconds)
{
    char text[64];
    snprintf(text, sizeof(text), "Connected, %02d:%02d", seconds / 60, seconds % 60);
    return text;
}

// Each report first runs the work for its state, then updates the session, and runs the user's
// script last, so the script sees the finished result. A state that sets no text leaves stateText
// empty, which blanks the label.
void TfrmMain::handleCallState(const Callback& cb)
{
    AnsiString stateText;
    bool answeredAtOnce = false;
    // A clear still pending from the last call would otherwise wipe the text of this report.
    tmrClearCallState->stop();
    const UaConf& ua = appSettings.uaConf;
    Call& call = session_->CurrentCall();
    // True marks the call before it is answered. With RECSTART_CALL_CONFIRMED the answer is no at
    // PROGRESS and yes at ESTABLISHED; with RECSTART_EARLY_OR_CONFIRMED it is yes at both, and
    // call.recording then prevents a second start.
    auto recordingWanted = [&](bool earlyToo) {
        if (!ua.recording.enabled || call.recording)
            return false;
        return ua.recording.recStart == UaConf::RecordingCfg::RECSTART_EARLY_OR_CONFIRMED ||
               (!earlyToo &&
                ua.recording.recStart == UaConf::RecordingCfg::RECSTART_CALL_CONFIRMED);
    };

    switch (cb.state) {
    case Callback::CALL_STATE_CLOSED:
        callClosed(cb, stateText);
        break;
    case Callback::CALL_STATE_INCOMING:
        answeredAtOnce = incomingCall(cb, stateText);
        break;
    case Callback::CALL_STATE_OUTGOING:
        stateText = "Calling...";
        outgoingCall(cb);
        break;
    case Callback::CALL_STATE_TRYING:
        stateText = "Trying...";
        session_->WriteStatus(stateText);
        break;
    case Callback::CALL_STATE_RINGING:
        stateText = "Ringback";
        session_->WriteStatus(stateText);
        break;
    case Callback::CALL_STATE_PROGRESS:
        call.progress = true;
        stateText = "Call state progress";
        if (recordingWanted(true))
            StartRecording();
        break;
    case Callback::CALL_STATE_ESTABLISHED:
        stateText = "Connected";
        callEstablished(cb);
        if (recordingWanted(false))
            StartRecording();
        if (call.incoming &&
            appSettings.HttpQuery.OpenMode == Settings::_HttpQuery::OPEN_MODE_ACCEPTED)
            HttpQueryForCall();
        session_->WriteStatus(stateText);
        // The running time is shown once a second while the call lasts.
        tmrCallTime->start();
        break;
    case Callback::CALL_STATE_TRANSFER:
        call.uri = cb.caller;
        call.peerName = DecodeDisplayName(cb.callerName);
        break;
    case Callback::CALL_STATE_TRANSFER_OOD:
        if (ua.handleOodRefer) {
            // MakeCall would overwrite a running call, so the request is dropped unless the phone
            // is idle and a target was given.
            if (session_->IsPhoneIdle() && !cb.caller.empty())
                MakeCall(cb.caller);
        } else {
            LOG("Incoming REFER: ignoring out-of-dialog transfer, see configuration\n");
        }
        break;
    }

    // Handlers above may still run with the session's former state; the notifier and the script
    // below get the new one.
    session_->SetCallState(cb.state);
    session_->SetStateText(stateText);
    if (cb.state == Callback::CALL_STATE_INCOMING)
        announceIncomingCall(answeredAtOnce);
    RunConfiguredScript(SCRIPT_SRC_CALL_STATE, -1, appSettings.Scripts.OnCallState);
}

// Closes the books on a call. The order matters: the history entry reads the record, so it comes
// before Reset, and only the recording's file name is carried across.
void TfrmMain::callClosed(const Callback& cb, AnsiString& stateText)
{
    Call& call = session_->CurrentCall();
    tmrCallTime->stop();
    if (call.ringStarted) {
        ControlQueue::Instance()->StopRing();
        call.ringStarted = 0;
    }
    // With a status code, the report's caller field holds the text to show, and the timer removes
    // it later. With code 0 the label goes blank at once.
    if (cb.scode != 0) {
        stateText = cb.caller;
        tmrClearCallState->start();
    }
    addHistoryEntry();
    UpdateCallUriHistory();
    // The last recording's name stays readable after the call.
    const AnsiString recordFile = call.recordFile;
    call.Reset();
    call.recordFile = recordFile;
    // Hold and mute belong to the ended call, so their buttons are released on all panels.
    UpdateBtnState(Button::HOLD, false);
    UpdateBtnState(Button::MUTE, false);
    // A caller may give up during the delay; a timer left running would then act on whatever call
    // comes next.
    tmrAutoAnswer->stop();
    hideTrayNotifier();
    session_->ClearPeerDisplay();
    PhoneInterface::UpdateCallState(0, "");
    PhoneInterface::UpdateRing(0);
    session_->WriteStatus(stateText);
}

// Must run while the call record is still filled, that is before callClosed resets it.
void TfrmMain::addHistoryEntry()
{
    const Call& call = session_->CurrentCall();
    History::Entry entry;
    entry.timestamp = timestampOf(call.timestamp);
    entry.uri = call.uri;
    entry.peerName = call.peerName;
    entry.paiUri = call.paiPeerUri;
    entry.paiPeerName = call.paiPeerName;
    entry.incoming = call.incoming;
    entry.codecName = call.codecName;
    // The added second keeps answered calls apart from unanswered ones: hung up within the first
    // second gives 1, 75 seconds gives 76, and never connected gives 0.
    entry.time = call.connected ? SecondsSince(call.timeConnected) + 1 : 0;
    // An incoming call that ended unanswered, and not by the local user, is a missed one.
    if (!call.connected && call.incoming && !call.disconnecting)
        SetTrayIconNotification(true);
    // Incoming calls keep just the number, while an outgoing one keeps the whole target as
    // dialled. The PAI address is reduced for both directions.
    if (entry.incoming)
        entry.uri = ExtractNumberFromUri(entry.uri);
    entry.paiUri = ExtractNumberFromUri(entry.paiUri);
    history.AddEntry(entry);
}

// Fills the record first, because the automatic answer may act on it before this returns. The
// result says whether that happened; announceIncomingCall uses it to hold back the notifier.
bool TfrmMain::incomingCall(const Callback& cb, AnsiString& stateText)
{
    stateText = "Incoming call";
    Call& call = session_->CurrentCall();
    call.incoming = true;
    call.timestamp = DateTimeNow();
    call.uri = cb.caller;
    call.peerName = DecodeDisplayName(cb.callerName);
    call.recordFile.clear();
    call.dtmfRx.clear();
    call.paiPeerUri = cb.paiPeerUri;
    call.paiPeerName = DecodeDisplayName(cb.paiPeerName);

    const bool answeredAtOnce = armAutoAnswer(cb, stateText);
    // A delayed automatic answer returns false above, so the phone rings during the delay. One
    // that acted at once never starts the ring.
    if (!answeredAtOnce && !muteRing)
        StartRing(GetRingFile(cb.alertInfo));

    const AnsiString peerUri = session_->PeerUri();
    showNewPeer(peerUri, session_->PeerName(), appSettings.frmContactPopup.ShowOnIncoming,
                appSettings.Contacts.OpenFileOnIncoming);
    PhoneInterface::UpdateCallState(1, ExtractNumberFromUri(peerUri).c_str());
    if (appSettings.HttpQuery.OpenMode == Settings::_HttpQuery::OPEN_MODE_INCOMING)
        HttpQueryForCall();
    // Stored before the opening below, since OpenAccessUrl takes no argument, and kept so that a
    // button can open the URL later.
    call.accessUrl = cb.accessUrl;
    call.accessUrlMode = cb.accessUrlMode;
    // Mode 2 of the URL itself asks to be opened at once; the opener
    // takes web URLs only, since the URL comes from the caller.
    if (appSettings.SipAccessUrl.AccessMode == Settings::_SipAccessUrl::ACCESS_MODE_ALWAYS ||
        (appSettings.SipAccessUrl.AccessMode == Settings::_SipAccessUrl::ACCESS_MODE_PASSIVE &&
         cb.accessUrlMode == 2))
        OpenAccessUrl();
    session_->WriteStatus(stateText);
    return answeredAtOnce;
}

// Decides whether this call is answered or rejected automatically, and when. True means it has
// been acted on already; false covers both no automatic answer and one that is waiting for its
// timer.
bool TfrmMain::armAutoAnswer(const Callback& cb, AnsiString& stateText)
{
    const UaConf& ua = appSettings.uaConf;
    autoAnswerIntercom = false;
    bool armed = false;
    unsigned delay = 0;
    bool configured = false;
    // A caller's own request comes before the general setting. A negative answerAfter means none
    // was sent, while 0 is a valid request for no wait.
    if (ua.autoAnswerCallInfo && cb.answerAfter >= 0) {
        LOG("Intercom/paging auto answer, answer-after = %d\n", cb.answerAfter);
        autoAnswerCode = 200;
        autoAnswerIntercom = true;
        delay = AnswerAfterDelayMs(cb.answerAfter, ua.autoAnswerCallInfoDelayMin);
        armed = true;
    } else if (ua.autoAnswer) {
        // One rand() is only sure to reach 32767, under 33 seconds if read as milliseconds, so two
        // draws are handed over.
        const unsigned a = static_cast<unsigned>(rand());
        const unsigned b = static_cast<unsigned>(rand());
        delay = ConfiguredDelayMs(ua.autoAnswerDelayMin, ua.autoAnswerDelayMax, a, b);
        autoAnswerCode = ua.autoAnswerCode;
        armed = true;
        configured = true;
    }
    if (!armed)
        return false;
    if (delay != 0) {
        LOG("Delayed auto answer, time = %u ms\n", delay);
        tmrAutoAnswer->stop();
        // The code and intercom flag set above stay in the window until the timer calls
        // AutoAnswer.
        tmrAutoAnswer->setInterval(static_cast<int>(delay));
        tmrAutoAnswer->start();
        return false;
    }
    AutoAnswer();
    // AutoAnswer has just blanked the label for a rejected call; leaving "Incoming call" here
    // would bring it back when handleCallState sets the text.
    if (configured && autoAnswerCode >= 400)
        stateText.clear();
    return true;
}

// The display is set before the notifier is shown, because the notifier's two texts are read from
// the session.
void TfrmMain::outgoingCall(const Callback& cb)
{
    session_->CurrentCall().recordFile.clear();
    showNewPeer(cb.caller, DecodeDisplayName(cb.callerName),
                appSettings.frmContactPopup.ShowOnOutgoing,
                appSettings.Contacts.OpenFileOnOutgoing);
    if (!isVisible() && appSettings.frmTrayNotifier.ShowOnOutgoing)
        ShowTrayNotifier(session_->DescriptionText().toStdString(),
                         session_->PartyText().toStdString(), session_->CurrentCall().incoming);
    PhoneInterface::UpdateCallState(1, ExtractNumberFromUri(cb.caller).c_str());
}

// Sets the peer for both directions. A contact's description wins over the name sent by the
// network, which is used only when no contact matches.
void TfrmMain::showNewPeer(const AnsiString& uri, const AnsiString& nameIfNoContact, bool showNote,
                           bool openFile)
{
    Contacts::Entry* entry = contacts.GetEntry(CleanUri(uri));
    // Stored even when null, so the last peer's contact does not stay attached to this call.
    session_->SetPeerContact(entry);
    if (!entry) {
        session_->SetPeerDisplay(GetPartyText(uri), nameIfNoContact);
        return;
    }
    // A copy: the note script may re-read the contacts, which frees the
    // entry found, before the contact's file is opened.
    const Contacts::Entry contact = *entry;
    session_->SetPeerDisplay(GetPartyText(uri), contact.description);
    if (showNote && !contact.note.empty())
        ShowContactPopup(entry);
    if (openFile)
        OpenContactFile(&contact);
}

void TfrmMain::callEstablished(const Callback& cb)
{
    Call& call = session_->CurrentCall();
    call.connected = true;
    // The running time on the label and the duration in the history both count from here, so
    // ringing time is left out.
    call.timeConnected = DateTimeNow();
    call.ringStarted = 0;
    call.paiPeerUri = cb.paiPeerUri;
    call.paiPeerName = DecodeDisplayName(cb.paiPeerName);
    call.codecName = cb.codecName;
    // The identity may have changed on answering, so the labels are refreshed after the new PAI
    // fields are in.
    UpdatePeerLabels();
    PhoneInterface::UpdateRing(0);
    // The user may have answered by hand during the delay; the pending automatic answer must not
    // act on the connected call.
    tmrAutoAnswer->stop();
}

// Runs after the session has the new peer and state texts. A call answered at once shows no
// notifier if it would be hidden anyway: AutoAnswer has already done its hiding, so one shown now
// would stay up.
void TfrmMain::announceIncomingCall(bool answeredAtOnce)
{
    const Settings::_frmTrayNotifier& n = appSettings.frmTrayNotifier;
    if (n.ShowOnIncoming && (!isVisible() || !n.SkipIfMainWindowVisible) &&
        !(answeredAtOnce && n.HideWhenAnsweringCallAutomatically))
        ShowTrayNotifier(session_->DescriptionText().toStdString(),
                         session_->PartyText().toStdString(), session_->CurrentCall().incoming);
    if (appSettings.frmMain.RestoreOnIncomingCall) {
        // Only a minimised window is restored; one hidden in the tray stays hidden.
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        // Up above the others once, without staying on top or taking
        // the focus from what the user types into.
        raise();
    }
}
