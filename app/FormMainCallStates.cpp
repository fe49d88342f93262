// The call states the engine reports, turned into labels, ringing, the
// history entry, automatic answer, the notifier and the status file.
#include "app/FormMain.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cmath>
#include <cstdlib>

#include "app/AutoAnswerDelay.h"
#include "app/CallState.h"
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

namespace {

// Whole seconds from a start to now, the fraction cut off.
int secondsSince(DateTime start)
{
    return static_cast<int>(std::floor((DateTimeNow() - start) * 86400.0 + 1e-6));
}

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

AnsiString labelText(const QLabel* label)
{
    return label->text().toStdString();
}

} // namespace

AnsiString RunningCallStateText(int seconds)
{
    char text[64];
    snprintf(text, sizeof(text), "Connected, %02d:%02d", seconds / 60, seconds % 60);
    return text;
}

void TfrmMain::handleCallState(const Callback& cb)
{
    AnsiString stateText;
    bool answeredAtOnce = false;
    tmrClearCallState->stop();
    const UaConf& ua = appSettings.uaConf;
    auto writeStatus = [&] { WriteStatusFile(labelText(lbl2ndParty), labelText(lbl2ndPartyDesc), stateText); };
    auto recordingWanted = [&](bool earlyToo) {
        if (!ua.recording.enabled || currentCall.recording)
            return false;
        return ua.recording.recStart == UaConf::RecordingCfg::RECSTART_EARLY_OR_CONFIRMED ||
               (!earlyToo && ua.recording.recStart == UaConf::RecordingCfg::RECSTART_CALL_CONFIRMED);
    };

    switch (cb.state) {
    case Callback::CALL_STATE_CLOSED: {
        tmrCallTime->stop();
        if (currentCall.ringStarted) {
            ControlQueue::Instance()->StopRing();
            currentCall.ringStarted = 0;
        }
        if (cb.scode != 0) {
            stateText = cb.caller;
            tmrClearCallState->start();
        }
        History::Entry entry;
        entry.timestamp = timestampOf(currentCall.timestamp);
        entry.uri = currentCall.uri;
        entry.peerName = currentCall.peerName;
        entry.paiUri = currentCall.paiPeerUri;
        entry.paiPeerName = currentCall.paiPeerName;
        entry.incoming = currentCall.incoming;
        entry.codecName = currentCall.codecName;
        entry.time = currentCall.connected ? secondsSince(currentCall.timeConnected) + 1 : 0;
        if (!currentCall.connected && currentCall.incoming && !currentCall.disconnecting)
            SetTrayIconNotification(true);
        if (entry.incoming)
            entry.uri = ExtractNumberFromUri(entry.uri);
        entry.paiUri = ExtractNumberFromUri(entry.paiUri);
        history.AddEntry(entry);
        UpdateCallUriHistory();
        // The last recording's name stays readable after the call.
        const AnsiString recordFile = currentCall.recordFile;
        currentCall.Reset();
        currentCall.recordFile = recordFile;
        UpdateBtnState(Button::HOLD, false);
        UpdateBtnState(Button::MUTE, false);
        tmrAutoAnswer->stop();
        if (TfrmTrayNotifier* notifier = frmTrayNotifier.existing())
            notifier->HideNotifier();
        lbl2ndParty->clear();
        lbl2ndPartyDesc->clear();
        PhoneInterface::UpdateCallState(0, "");
        PhoneInterface::UpdateRing(0);
        writeStatus();
        break;
    }
    case Callback::CALL_STATE_INCOMING: {
        stateText = "Incoming call";
        currentCall.incoming = true;
        currentCall.timestamp = DateTimeNow();
        currentCall.uri = cb.caller;
        currentCall.peerName = DecodeDisplayName(cb.callerName);
        currentCall.recordFile.clear();
        currentCall.dtmfRx.clear();
        currentCall.paiPeerUri = cb.paiPeerUri;
        currentCall.paiPeerName = DecodeDisplayName(cb.paiPeerName);

        autoAnswerIntercom = false;
        bool armed = false;
        unsigned delay = 0;
        bool configured = false;
        if (ua.autoAnswerCallInfo && cb.answerAfter >= 0) {
            LOG("Intercom/paging auto answer, answer-after = %d\n", cb.answerAfter);
            autoAnswerCode = 200;
            autoAnswerIntercom = true;
            delay = AnswerAfterDelayMs(cb.answerAfter, ua.autoAnswerCallInfoDelayMin);
            armed = true;
        } else if (ua.autoAnswer) {
            const unsigned a = static_cast<unsigned>(rand());
            const unsigned b = static_cast<unsigned>(rand());
            delay = ConfiguredDelayMs(ua.autoAnswerDelayMin, ua.autoAnswerDelayMax, a, b);
            autoAnswerCode = ua.autoAnswerCode;
            armed = true;
            configured = true;
        }
        if (armed) {
            if (delay != 0) {
                LOG("Delayed auto answer, time = %u ms\n", delay);
                tmrAutoAnswer->stop();
                tmrAutoAnswer->setInterval(static_cast<int>(delay));
                tmrAutoAnswer->start();
            } else {
                AutoAnswer();
                answeredAtOnce = true;
                if (configured && autoAnswerCode >= 400)
                    stateText.clear();
            }
        }
        if (!answeredAtOnce && !muteRing)
            StartRing(GetRingFile(cb.alertInfo));

        const AnsiString peerUri = GetPeerUri();
        lbl2ndParty->setText(QString::fromStdString(GetPartyText(peerUri)));
        peerContact = contacts.GetEntry(CleanUri(peerUri));
        if (peerContact) {
            // A copy: the note script may re-read the contacts, which frees
            // the entry found, before the contact's file is opened.
            const Contacts::Entry contact = *peerContact;
            lbl2ndPartyDesc->setText(QString::fromStdString(contact.description));
            if (appSettings.frmContactPopup.ShowOnIncoming && !contact.note.empty())
                ShowContactPopup(peerContact);
            if (appSettings.Contacts.OpenFileOnIncoming)
                OpenContactFile(&contact);
        } else {
            lbl2ndPartyDesc->setText(QString::fromStdString(GetPeerName()));
        }
        PhoneInterface::UpdateCallState(1, ExtractNumberFromUri(peerUri).c_str());
        if (appSettings.HttpQuery.OpenMode == Settings::_HttpQuery::OPEN_MODE_INCOMING)
            HttpQueryForCall();
        currentCall.accessUrl = cb.accessUrl;
        currentCall.accessUrlMode = cb.accessUrlMode;
        // Mode 2 of the URL itself asks to be opened at once; the opener
        // takes web URLs only, since the URL comes from the caller.
        if (appSettings.SipAccessUrl.AccessMode == Settings::_SipAccessUrl::ACCESS_MODE_ALWAYS ||
            (appSettings.SipAccessUrl.AccessMode == Settings::_SipAccessUrl::ACCESS_MODE_PASSIVE &&
             cb.accessUrlMode == 2))
            OpenAccessUrl();
        writeStatus();
        break;
    }
    case Callback::CALL_STATE_OUTGOING: {
        stateText = "Calling...";
        lbl2ndParty->setText(QString::fromStdString(GetPartyText(cb.caller)));
        peerContact = contacts.GetEntry(CleanUri(cb.caller));
        currentCall.recordFile.clear();
        if (peerContact) {
            // A copy: the note script may re-read the contacts, which frees
            // the entry found, before the contact's file is opened.
            const Contacts::Entry contact = *peerContact;
            lbl2ndPartyDesc->setText(QString::fromStdString(contact.description));
            if (appSettings.frmContactPopup.ShowOnOutgoing && !contact.note.empty())
                ShowContactPopup(peerContact);
            if (appSettings.Contacts.OpenFileOnOutgoing)
                OpenContactFile(&contact);
        } else {
            lbl2ndPartyDesc->setText(QString::fromStdString(DecodeDisplayName(cb.callerName)));
        }
        if (!isVisible() && appSettings.frmTrayNotifier.ShowOnOutgoing)
            ShowTrayNotifier(labelText(lbl2ndPartyDesc), labelText(lbl2ndParty), currentCall.incoming);
        PhoneInterface::UpdateCallState(1, ExtractNumberFromUri(cb.caller).c_str());
        break;
    }
    case Callback::CALL_STATE_TRYING:
        stateText = "Trying...";
        writeStatus();
        break;
    case Callback::CALL_STATE_RINGING:
        stateText = "Ringback";
        writeStatus();
        break;
    case Callback::CALL_STATE_PROGRESS:
        currentCall.progress = true;
        stateText = "Call state progress";
        if (recordingWanted(true))
            StartRecording();
        break;
    case Callback::CALL_STATE_ESTABLISHED:
        stateText = "Connected";
        currentCall.connected = true;
        currentCall.timeConnected = DateTimeNow();
        currentCall.ringStarted = 0;
        currentCall.paiPeerUri = cb.paiPeerUri;
        currentCall.paiPeerName = DecodeDisplayName(cb.paiPeerName);
        currentCall.codecName = cb.codecName;
        UpdatePeerLabels();
        PhoneInterface::UpdateRing(0);
        tmrAutoAnswer->stop();
        if (recordingWanted(false))
            StartRecording();
        if (currentCall.incoming && appSettings.HttpQuery.OpenMode == Settings::_HttpQuery::OPEN_MODE_ACCEPTED)
            HttpQueryForCall();
        writeStatus();
        // The running time is shown once a second while the call lasts.
        tmrCallTime->start();
        break;
    case Callback::CALL_STATE_TRANSFER:
        currentCall.uri = cb.caller;
        currentCall.peerName = DecodeDisplayName(cb.callerName);
        break;
    case Callback::CALL_STATE_TRANSFER_OOD:
        if (ua.handleOodRefer) {
            if (IsPhoneIdle() && !cb.caller.empty())
                MakeCall(cb.caller);
        } else {
            LOG("Incoming REFER: ignoring out-of-dialog transfer, see configuration\n");
        }
        break;
    }

    currentCall.state = cb.state;
    lblCallState->setText(QString::fromStdString(stateText));
    if (cb.state == Callback::CALL_STATE_INCOMING) {
        const Settings::_frmTrayNotifier& n = appSettings.frmTrayNotifier;
        if (n.ShowOnIncoming && (!isVisible() || !n.SkipIfMainWindowVisible) &&
            !(answeredAtOnce && n.HideWhenAnsweringCallAutomatically))
            ShowTrayNotifier(labelText(lbl2ndPartyDesc), labelText(lbl2ndParty), currentCall.incoming);
        if (appSettings.frmMain.RestoreOnIncomingCall) {
            if (isMinimized())
                setWindowState(windowState() & ~Qt::WindowMinimized);
            // Up above the others once, without staying on top or taking
            // the focus from what the user types into.
            raise();
        }
    }
    RunConfiguredScript(SCRIPT_SRC_CALL_STATE, -1, appSettings.Scripts.OnCallState);
}
