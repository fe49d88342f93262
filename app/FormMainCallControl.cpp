// Starting, answering and ending the one current call, the call and
// hang-up buttons, the notifier's display and the automatic answer.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "buttons/ui/FormButtonContainer.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "engine/queues/ControlQueue.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

// Starts, answers and ends the one current call from the user's side. Most methods here only queue
// a request for the engine on ControlQueue; the session's Call record carries target, direction
// and flags between them, and the engine's later state reports complete the work. An automatic
// answer is prepared in autoAnswerCode and autoAnswerIntercom and ends in AutoAnswer, at once or
// when tmrAutoAnswer fires. connectCallHandling wires all this up, so the session, buttons, labels
// and timers must exist before it runs.
void TfrmMain::connectCallHandling()
{
    connect(btnMakeCall, &QToolButton::clicked, this, [this] { btnMakeCallClick(); });
    connect(btnHangup, &QToolButton::clicked, this, [this] { btnHangupClick(); });
    tmrAutoAnswer->setSingleShot(false);
    connect(tmrAutoAnswer, &QTimer::timeout, this, [this] {
        // The timer repeats, so it is stopped before acting; otherwise the call would be answered
        // again at each interval.
        tmrAutoAnswer->stop();
        AutoAnswer();
    });
    connect(tmrClearCallState, &QTimer::timeout, this, [this] {
        tmrClearCallState->stop();
        session_->SetStateText("");
    });
    bindCallLabels();
    installTrayHandling();
    installDialPad();
}

void TfrmMain::bindCallLabels()
{
    // Peer names and reasons come from the network: never rich text.
    for (QLabel* label : {lbl2ndParty, lbl2ndPartyDesc, lblCallState})
        label->setTextFormat(Qt::PlainText);
    // The labels follow the session's signals, so code that changes the peer or state text goes
    // through the session and leaves the labels alone.
    connect(session_, &CallSession::peerDisplayChanged, this,
            [this](const QString& party, const QString& description) {
                lbl2ndParty->setText(party);
                lbl2ndPartyDesc->setText(description);
            });
    connect(session_, &CallSession::stateTextChanged, lblCallState, &QLabel::setText);
}

// Does not test for a call in progress: the record is reset whatever it holds. Callers that must
// not disturb a call check first, as MakeCallIfIdle and btnMakeCallClick do.
void TfrmMain::MakeCall(const AnsiString& target)
{
    Call& call = session_->CurrentCall();
    call.Reset();
    call.timestamp = DateTimeNow();
    call.incoming = false;
    call.uri = target;
    call.initialTarget = target;
    if (appSettings.frmMain.ShowWhenMakingCall) {
        if (isVisible()) {
            // Clears only the minimised bit, so a maximised window comes back maximised.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            activateWindow();
            raise();
        } else {
            ToggleVisibility();
        }
        raise();
    }
    // The script may change the target; its handled flag cannot stop the call.
    RunConfiguredScript(SCRIPT_SRC_MAKING_CALL, -1, appSettings.Scripts.OnMakeCall);
    // The target is read back from the record at this point; the function's argument would miss a
    // change made by the script.
    ControlQueue::Instance()->Call(0, session_->CurrentCall().initialTarget,
                                   appSettings.Calls.ExtraHeaderLines);
}

void TfrmMain::MakeCallIfIdle(const AnsiString& target)
{
    // A non-empty uri means busy. MakeCall stores the target there before the engine reports
    // anything, so a quick second press does not dial again.
    if (session_->CurrentCall().uri.empty())
        MakeCall(target);
}

// One button with two roles: when idle it dials the trimmed text, and with an incoming call it
// answers. During an outgoing call, or with only blanks typed, it does nothing.
void TfrmMain::btnMakeCallClick()
{
    if (session_->IsPhoneIdle()) {
        const AnsiString target = cbCallURI->currentText().trimmed().toStdString();
        if (!target.empty())
            MakeCall(target);
    } else if (session_->CurrentCall().incoming) {
        Answer();
    }
}

void TfrmMain::Hangup()
{
    // Set before the request is queued, because addHistoryEntry reads it on closing: an incoming
    // call the user turned down is not marked as missed.
    session_->CurrentCall().disconnecting = true;
    ControlQueue::Instance()->Hangup(0, 0);
}

void TfrmMain::btnHangupClick()
{
    Hangup();
    // Silences the ring now; callClosed would do so only once the engine reports the end.
    ControlQueue::Instance()->StopRing();
}

void TfrmMain::Answer()
{
    if (!session_->CurrentCall().incoming) {
        LOG("Answer: no incoming call, current call.state = %d\n", session_->CurrentCall().state);
        return;
    }
    ControlQueue::Instance()->Answer(0, "", "");
    // ToggleVisibility flips the state, so without the test a window already on screen would be
    // hidden.
    if (appSettings.frmMain.ShowWhenAnsweringCall && !isVisible())
        ToggleVisibility();
    if (appSettings.frmTrayNotifier.HideWhenAnsweringCall)
        hideTrayNotifier();
}

void TfrmMain::hideTrayNotifier()
{
    // A notifier never built has nothing to hide.
    if (TfrmTrayNotifier* notifier = frmTrayNotifier.existing())
        notifier->HideNotifier();
}

// Code 200 answers, and 400 or above rejects with that very code, so 486 is passed to Hangup as
// 486. A code in between, such as 302, does nothing.
void TfrmMain::AutoAnswer()
{
    const bool hideNotifier = appSettings.frmTrayNotifier.HideWhenAnsweringCallAutomatically;
    if (autoAnswerCode == 200) {
        if (autoAnswerIntercom) {
            const UaConf::AudioCfg& intercom = appSettings.uaConf.audioCfgPlayIntercom;
            LOG("Answering with module %s, device %s\n", intercom.mod, intercom.dev);
            // Goes to the queue directly and not through Answer, so an intercom call does not
            // bring up the window.
            ControlQueue::Instance()->Answer(0, intercom.mod, intercom.dev);
        } else {
            Answer();
        }
        if (hideNotifier)
            hideTrayNotifier();
    } else if (autoAnswerCode >= 400) {
        ControlQueue::Instance()->Hangup(0, autoAnswerCode);
        session_->ClearPeerDisplay();
        session_->SetStateText("");
        // The flags drop at once, without waiting for the engine's closing report; from here on
        // Answer and eventTalk ignore this call.
        Call& call = session_->CurrentCall();
        call.incoming = false;
        call.progress = false;
        call.connected = false;
        if (hideNotifier)
            hideTrayNotifier();
    }
}

void TfrmMain::ShowTrayNotifier(const AnsiString& description, const AnsiString& party,
                                bool incoming)
{
    if (!frmTrayNotifier)
        return;
    // Filled before it is shown, so it does not appear with the previous call's party.
    frmTrayNotifier->SetData(description, party, incoming);
    frmTrayNotifier->ShowNotifier();
}

void TfrmMain::UpdateBtnState(int type, bool down)
{
    for (TfrmButtonContainer* panel : buttonContainers)
        if (panel)
            panel->UpdateBtnState(static_cast<Button::Type>(type), down);
}

AnsiString TfrmMain::GetContactName(const AnsiString& uri)
{
    // Looked up by the cleaned URI, as showNewPeer does. No match gives an empty name.
    const Contacts::Entry* entry = contacts.GetEntry(CleanUri(uri));
    return entry ? entry->description : AnsiString();
}
