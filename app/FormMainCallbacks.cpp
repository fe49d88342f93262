// The engine's records handed on by kind, and the window's periodic
// duties, each on a timer that runs only while it has work: the running
// call time, the contacts file check and the plugin poll. Call states
// have their own unit.
#include "app/AppStatus.h"
#include "app/CallSession.h"
#include "app/ContactsFileCheck.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/PeerDisplay.h"
#include "app/SimpleMessages.h"
#include "buttons/ui/FormButtonContainer.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "config/Utilities.h"
#include "engine/UaCustomRequests.h"
#include "engine/queues/Callback.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"

#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <algorithm>

namespace {

// The plugins' queued scripts and status texts are taken one of each per
// poll, at this pace while any is pending.
constexpr int kPluginPollMs = 60;

} // namespace

// Creates the timers without starting them; each is started by the code that has work for it.
// WakePluginPoll and StartContactsFileCheck test for null, so calls made before this point do no
// harm.
void TfrmMain::connectCallbackTimers()
{
    // Precise: the label shows whole seconds, so a tick must not come early.
    tmrCallTime = new QTimer(this);
    tmrCallTime->setObjectName("tmrCallTime");
    tmrCallTime->setTimerType(Qt::PreciseTimer);
    tmrCallTime->setInterval(1000);
    connect(tmrCallTime, &QTimer::timeout, this, &TfrmMain::UpdateRunningCallTime);

    tmrPluginPoll = new QTimer(this);
    tmrPluginPoll->setObjectName("tmrPluginPoll");
    tmrPluginPoll->setInterval(kPluginPollMs);
    connect(tmrPluginPoll, &QTimer::timeout, this, &TfrmMain::pollPlugins);

    contactsFileCheck_ = new ContactsFileCheck([this] { CheckContactsFile(); }, this);
    StartContactsFileCheck();
    // Plugins may have queued something before the timer existed, when WakePluginPoll could only
    // return. It is picked up here.
    if (PhoneInterface::HasPending())
        WakePluginPoll();
}

// Ticks once a second from the established call on. The time is worked out from the connect time
// and not counted in ticks, so a late or lost tick does not add up to an error.
void TfrmMain::UpdateRunningCallTime()
{
    const Call& call = session_->CurrentCall();
    // Stops itself if the connected flag was dropped without callClosed having stopped the timer.
    if (!call.connected) {
        tmrCallTime->stop();
        return;
    }
    // A clock set back during the call shows 00:00 rather than a negative time.
    const AnsiString text = RunningCallStateText(std::max(0, SecondsSince(call.timeConnected)));
    session_->SetStateText(text);
    session_->WriteStatus(text);
}

// Called at set-up and again by ApplySettings when the switch or the period changes, so both
// values are read fresh from the settings.
void TfrmMain::StartContactsFileCheck()
{
    const Settings::_Contacts& c = appSettings.Contacts;
    if (contactsFileCheck_)
        contactsFileCheck_->Start(c.CheckIfFileUpdated, c.CheckIfFileUpdatedPeriod);
}

void TfrmMain::CheckContactsFile()
{
    FILETIME now;
    // A file whose time can't be read gets the empty stamp, so a file that vanishes after loading
    // counts as changed once its stored stamp was a real one.
    if (GetFileLastWriteTime(GetContactsFileName(), now) != 0)
        now = FILETIME();
    // Tests for a different time and not a later one, so putting back an older copy of the file is
    // noticed too.
    if (!(now == contacts.GetFileTime())) {
        LOG("Contacts file time stamp changed - reloading...\n");
        contacts.Read();
    }
}

// Call this when a plugin has queued something. An idle poll starts and serves the first item
// straight away; if it is running already, the next tick takes the item.
void TfrmMain::WakePluginPoll()
{
    if (!tmrPluginPoll || tmrPluginPoll->isActive())
        return;
    // Started first: a script that pumps events meanwhile finds it running.
    tmrPluginPoll->start();
    pollPlugins();
}

// With three scripts queued, the first runs at the wake-up and the others about 60 and 120 ms
// later. Pending work is tested after the poll, because a script just run may have queued more.
void TfrmMain::pollPlugins()
{
    PhoneInterface::Poll();
    if (!PhoneInterface::HasPending())
        tmrPluginPoll->stop();
}

// Entry point for the engine's records. Call states change the whole course of a call and go to
// handleCallState; everything else is sorted by handleEngineEvent.
void TfrmMain::DispatchCallback(const Callback& cb)
{
    if (cb.type == Callback::CALL_STATE)
        handleCallState(cb);
    else
        handleEngineEvent(cb);
}

namespace {

// By Callback::reg_state_e.
const char* const kRegTexts[] = {"Unregistered",      "Registering",      "Registered",
                                 "Error registering", "Unregistering...", "Unregistering error"};
// The state is used as an index into the texts, so a state added at the end without a text stops
// the build. Only the count is checked; the order must be kept by hand.
static_assert(sizeof(kRegTexts) / sizeof(kRegTexts[0]) == Callback::REG_STATE_UNREGISTER_ERROR + 1,
              "one text for each registration state");

void runScript(int source, int srcId, const AnsiString& name)
{
    RunConfiguredScript(source, srcId, name, true);
}

// With three contacts, 0 to 2 pass, while -1 and 3 fail. Callers index the list right after this,
// so they must ask first.
bool contactInList(int contactId)
{
    return contactId >= 0 && static_cast<size_t>(contactId) < appSettings.uaConf.contacts.size();
}

} // namespace

// Short cases are handled in place, longer ones in a method of their own. Where a script is
// configured for the event, it runs after the session and panels are updated, so it reads the new
// state.
void TfrmMain::handleEngineEvent(const Callback& cb)
{
    Call& call = session_->CurrentCall();
    switch (cb.type) {
    case Callback::CALL_REINVITE_RECEIVED:
        peerChangedByReinvite(cb);
        break;
    case Callback::DTMF_STATE:
        // Only the press is recorded: a 5 reported down and then up adds a single 5 to the
        // received digits.
        if (cb.dtmfDown && !cb.dtmf.empty())
            call.dtmfRx.push_back(cb.dtmf[0]);
        break;
    case Callback::REG_STATE:
        registrationStateChanged(cb);
        break;
    case Callback::APP_STATE:
        appStateChanged(cb);
        break;
    case Callback::DLG_INFO_STATE:
        dialogInfoChanged(cb);
        break;
    case Callback::MWI_STATE:
        mwiChanged(cb);
        break;
    case Callback::PRESENCE_STATE:
        presenceChanged(cb);
        break;
    case Callback::PAGING_TX_STATE:
        pagingTxReported(cb);
        break;
    case Callback::EVENT_TALK:
        eventTalk();
        break;
    case Callback::CALL_INITIAL_RX_INVITE:
        call.initialRxInvite = cb.initialRxInvite;
        break;
    case Callback::AUDIO_ERROR:
        audioError();
        break;
    case Callback::CUSTOM_REQUEST_STATUS:
        customRequestStatus(cb);
        break;
    case Callback::MESSAGE_RECEIVED:
        SimpleMessages::OnIncomingMessage(cb.caller, cb.messageContentType, cb.messageBody);
        PlayMessageRing();
        break;
    case Callback::MESSAGE_STATUS:
        SimpleMessages::OnMessageStatus(cb.requestUid, cb.requestError, cb.scode, cb.reason);
        break;
    case Callback::RECORDER_STATE:
        // The session learns the state first, so the script started next can query it.
        session_->SetRecorderState(cb.recorderId, cb.recorderState);
        runScript(SCRIPT_SRC_RECORDER_STATE, cb.recorderId, appSettings.Scripts.OnRecorderState);
        break;
    default:
        // Kind 10 is never produced; unknown kinds are dropped.
        break;
    }
}

// The far end may change during a call, for instance after a transfer, so the record's identity is
// replaced as a whole before the labels are redrawn from it.
void TfrmMain::peerChangedByReinvite(const Callback& cb)
{
    Call& call = session_->CurrentCall();
    call.uri = cb.caller;
    call.peerName = DecodeDisplayName(cb.callerName);
    call.paiPeerUri = cb.paiPeerUri;
    call.paiPeerName = DecodeDisplayName(cb.paiPeerName);
    UpdatePeerLabels();
    // Asks for an existing notifier, so a re-INVITE does not build one. False is passed for
    // incoming, since the call is already under way.
    if (frmTrayNotifier.existing())
        frmTrayNotifier->SetData(session_->DescriptionText().toStdString(),
                                 session_->PartyText().toStdString(), false);
}

void TfrmMain::registrationStateChanged(const Callback& cb)
{
    const UaConf& ua = appSettings.uaConf;
    using C = Callback;
    const int state = cb.regState;
    // Protects the table lookup; a state outside the range gives an empty text and counts as not
    // registered for the plugins.
    const bool known = state >= C::REG_STATE_UNREGISTERED && state <= C::REG_STATE_UNREGISTER_ERROR;
    AnsiString text = known ? kRegTexts[state] : "";
    session_->SetRegistrationState(state);
    const bool attempt = state == C::REG_STATE_REGISTERING || state == C::REG_STATE_ERROR;
    // Only the first account is named, and it is left out while unregistering.
    if ((attempt || state == C::REG_STATE_REGISTERED) && !ua.accounts.empty())
        text += " " + ua.accounts[0].user + "@" + ua.accounts[0].reg_server;
    if (attempt && !cb.regText.empty())
        text += " (" + cb.regText + ")";
    if (state == Callback::REG_STATE_REGISTERED) {
        // This process's own command line waits for the first registration.
        if (!ranCommandLineOnRegistration_) {
            // Set before the call, so a report that arrives while the command line is being
            // handled, or a later renewal, does not run it again.
            ranCommandLineOnRegistration_ = true;
            HandleCommandLine();
        }
        PhoneInterface::UpdateRegistrationState(1);
    } else {
        // Plugins know only yes or no, so an attempt in progress counts as not registered.
        PhoneInterface::UpdateRegistrationState(0);
    }
    SetStatusText(text);
    runScript(SCRIPT_SRC_REGISTRATION_STATE, -1, appSettings.Scripts.OnRegistrationState);
}

// Ends the waiting that a restart began: the restart disables the settings entry, and the engine's
// report here enables it again.
void TfrmMain::appStateChanged(const Callback& cb)
{
    const UaConf& ua = appSettings.uaConf;
    if (cb.appState == Callback::APP_INITIALIZED) {
        miSettings->setEnabled(true);
        // Runs at each initialisation, so custom requests from before a restart are no longer
        // waited for.
        UaCustomRequests::Clear();
        AnsiString text = "Initialized";
        if (!ua.accounts.empty()) {
            const UaConf::Account& acc = ua.accounts[0];
            if (!acc.user.empty())
                text += ": " + acc.user + "@" + acc.reg_server;
            else if (!acc.reg_server.empty())
                text += ": " + acc.reg_server;
            // An account that never registers has no registration to wait for.
            if (acc.reg_expires == 0 && !ranCommandLineOnStart_) {
                ranCommandLineOnStart_ = true;
                HandleCommandLine();
            }
        }
        SetStatusText(text);
        // Sent after each initialisation, so a restarted engine takes over the volumes the sliders
        // show.
        ControlQueue::Instance()->SetSoftvolTx(trbarSoftvolMic->value());
        ControlQueue::Instance()->SetSoftvolRx(trbarSoftvolSpeaker->value());
    } else if (cb.appState == Callback::APP_INIT_FAILED) {
        // Enabled on failure as well, because the user may need the settings to correct what kept
        // the engine from starting.
        miSettings->setEnabled(true);
        SetStatusText("Failed to init application");
        HandleCommandLine();
    } else if (cb.appState == Callback::APP_START_FAILED) {
        SetStatusText("Failed to start application");
    }
}

// Passes a watched contact's dialog state to its buttons. The settings decide how much of the
// remote party goes with it; the state itself is always passed on.
void TfrmMain::dialogInfoChanged(const Callback& cb)
{
    // A record from before the contact list changed touches nothing.
    if (!contactInList(cb.contactId))
        return;
    const Settings::_frmMain& m = appSettings.frmMain;
    // These defaults stand when the remote party is to be ignored: showRemote stays true with
    // empty texts, so the panels are given a blank party. It turns false only below, when the
    // report lacks an identity and the previous one should be kept.
    bool showRemote = true;
    int direction = 0;
    AnsiString identity, display;
    if (!m.SpeedDialIgnoreDialogInfoRemoteIdentity &&
        !(cb.dlgInfoState == DIALOG_INFO_TERMINATED &&
          m.SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated)) {
        direction = cb.dlgInfoDirection;
        identity = cb.remoteIdentity;
        display = DecodeDisplayName(cb.remoteIdentityDisplay);
        if (identity.empty() && m.SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing)
            showRemote = false;
    }
    const UaConf::Contact& contact = appSettings.uaConf.contacts[static_cast<size_t>(cb.contactId)];
    // Recorded by contact before the panels are updated, so the shared state is current when they
    // and the script run.
    programmableButtons.dialogInfoStates.Set(cb.contactId, cb.dlgInfoState);
    // One contact can be shown on several buttons, so each of its button ids is offered to each
    // panel.
    for (int id : contact.btnIds)
        for (TfrmButtonContainer* panel : buttonContainers)
            if (panel)
                panel->UpdateDlgInfoState(id, static_cast<dialog_info_status>(cb.dlgInfoState),
                                          showRemote, static_cast<dialog_info_direction>(direction),
                                          identity, display);
    runScript(SCRIPT_SRC_DIALOG_INFO, cb.contactId, appSettings.Scripts.OnDialogInfo);
}

void TfrmMain::mwiChanged(const Callback& cb)
{
    // Only new messages light the tray mark: 3 new and 5 old turn it on, 0 new and 5 old turn it
    // off. Missed calls use the same mark.
    SetTrayIconNotification(cb.mwiNew > 0);
    for (TfrmButtonContainer* panel : buttonContainers)
        if (panel)
            panel->UpdateMwiState(cb.mwiNew, cb.mwiOld);
}

void TfrmMain::presenceChanged(const Callback& cb)
{
    if (!contactInList(cb.contactId))
        return;
    // The setting drops only the note text; the presence state still reaches the buttons.
    const AnsiString note =
        appSettings.frmMain.SpeedDialIgnorePresenceNote ? AnsiString() : cb.presenceNote;
    for (int id : appSettings.uaConf.contacts[static_cast<size_t>(cb.contactId)].btnIds)
        for (TfrmButtonContainer* panel : buttonContainers)
            if (panel)
                panel->UpdatePresenceState(id, static_cast<presence_status>(cb.presenceState),
                                           note);
}

void TfrmMain::pagingTxReported(const Callback& cb)
{
    // Comes first, because the plugins are given the state the session derives from this flag.
    session_->SetPagingTx(cb.pagingTxActive);
    PhoneInterface::UpdatePagingTx(session_->PagingTx().state);
    session_->SetStateText(cb.pagingTxActive ? "Streaming..." : "");
    runScript(SCRIPT_SRC_STREAMING_STATE, -1, appSettings.Scripts.OnStreamingState);
}

// A remote request to pick up. It needs an incoming call and the user's consent in the settings,
// as it would otherwise let the far end open the microphone.
void TfrmMain::eventTalk()
{
    if (!session_->CurrentCall().incoming)
        return;
    if (appSettings.uaConf.answerOnEventTalk)
        Answer();
    else
        LOG("Ignoring \"Event: talk\" (enable in configuration)\n");
}

void TfrmMain::audioError()
{
    // Counted before the script runs, so the script sees this error included. The hang-up comes
    // last, while the script still finds the call in place.
    session_->CountAudioError();
    runScript(SCRIPT_SRC_AUDIO_ERROR, -1, appSettings.Scripts.OnAudioDeviceError);
    PhoneInterface::UpdateAudioError();
    if (appSettings.Calls.DisconnectCallOnAudioError) {
        LOG("Disconnecting call on audio error\n");
        Hangup();
    }
}

void TfrmMain::customRequestStatus(const Callback& cb)
{
    // A nonzero result ends the matter here, so the script runs only for a reply that was
    // accepted, with the request's uid as its source id.
    if (UaCustomRequests::NotifyReply(cb.requestUid, cb.requestError, cb.scode, cb.replyText) != 0)
        return;
    runScript(SCRIPT_SRC_CUSTOM_REQUEST, cb.requestUid, appSettings.Scripts.OnCustomRequestReply);
}
