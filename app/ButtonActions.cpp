/*
 * Carries out one click on a programmable button. RunButtonAction first gives the configured
 * script a chance to take the click over, then chooses by the button's type. Work for the engine
 * goes into the ControlQueue, while anything that touches the window, the phone book or scripts
 * goes through the host. numberRule and toggle hold the rules shared by several types, and both
 * depend on the host's current call.
 */
#include "app/ButtonActions.h"

#include "buttons/ButtonConf.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "engine/queues/Call.h"
#include "engine/queues/ControlQueue.h"

#include <cctype>

const char* const kTransferHint = "Transfer to ... [Enter]";

namespace {

constexpr int kScriptSourceButton = 0;

ControlQueue& queue()
{
    return *ControlQueue::Instance();
}

// Speed Dial, BLF and Presence: a call when idle, digits or a transfer
// while connected.
void numberRule(ButtonActionHost& host, const ButtonConf& conf, int dlgInfoState)
{
    AnsiString number = conf.number;
    if (conf.type == Button::BLF) {
        // The order is the index: dlgInfoState 0 is idle, 1 terminated, 2 early and 3 confirmed.
        // Moving an entry would give a state another state's number.
        const ButtonConf::BlfOverride* overrides[] = {
            &conf.blfOverrideIdle, &conf.blfOverrideTerminated, &conf.blfOverrideEarly,
            &conf.blfOverrideConfirmed};
        // The range test comes before the array access, so a state such as -1 keeps conf.number.
        // In state 2 an active early override with number 200 replaces it, and an inactive one
        // changes nothing.
        if (dlgInfoState >= 0 && dlgInfoState <= 3 && overrides[dlgInfoState]->active)
            number = overrides[dlgInfoState]->number;
    }
    // Only a connected call leads to the in-call actions; one still in progress takes this branch
    // too.
    if (!host.CurrentCall().connected) {
        host.MakeCallIfIdle(number);
        return;
    }
    switch (conf.blfActionDuringCall) {
    case ButtonConf::BLF_IN_CALL_DTMF: {
        AnsiString digits;
        // The prefix is filtered together with the number, and lower-case letters are accepted:
        // prefix "*1" and number "20-a" give "*120A".
        for (char c : conf.blfDtmfPrefixDuringCall + number) {
            // The cast to unsigned char is required, as toupper is undefined for negative values
            // other than EOF.
            const char u = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (AnsiString("0123456789ABCD*#R").find(u) != AnsiString::npos)
                digits += u;
        }
        host.DialString(digits);
        break;
    }
    case ButtonConf::BLF_IN_CALL_TRANSFER:
        queue().Transfer(0, number);
        break;
    // Any other setting leaves the connected call alone.
    default:
        break;
    }
}

// Hold and Mute: the button's flipped state, up when there is no call.
void toggle(ButtonActionHost& host, Button::Type type, bool down)
{
    const Call& call = host.CurrentCall();
    // A call in progress counts as well as a connected one. With neither, a press is turned into a
    // release, so the button cannot stay down without a call and the queue receives the same
    // released state.
    if (!call.connected && !call.progress)
        down = false;
    host.UpdateBtnState(type, down);
    if (type == Button::HOLD)
        queue().Hold(0, down);
    else
        queue().Mute(0, down);
}

} // namespace

void RunButtonAction(ButtonActionHost& host, const AnsiString& onButtonScript, int id,
                     const ButtonConf& conf, bool down, int dlgInfoState)
{
    if (!onButtonScript.empty()) {
        // Starts as false, so a script that leaves the flag alone lets the button's normal action
        // follow.
        bool handled = false;
        host.RunScript(kScriptSourceButton, id, onButtonScript, &handled, true);
        if (handled)
            return;
    }
    // As an int, a type number without a case still reaches the default branch and can be logged.
    const int type = static_cast<int>(conf.type);
    const Call& call = host.CurrentCall();
    switch (type) {
    case Button::DISABLED:
        LOG("Button with id = %d is disabled\n", id);
        break;
    case Button::SPEED_DIAL:
    case Button::BLF:
    case Button::PRESENCE:
        numberRule(host, conf, dlgInfoState);
        break;
    case Button::DTMF:
        host.DialString(conf.number);
        break;
    case Button::REDIAL:
        host.RedialLast();
        break;
    case Button::TRANSFER: {
        const AnsiString target = host.TransferText();
        // The transfer box can hold its hint as ordinary text, so the hint has to be ruled out as
        // a target just like an empty box.
        if (!target.empty() && target != kTransferHint)
            queue().Transfer(0, target);
        break;
    }
    case Button::HOLD:
    case Button::MUTE:
        // toggle updates the buttons of this type through the host before it queues the request.
        toggle(host, static_cast<Button::Type>(type), down);
        break;
    case Button::RE_REGISTER:
        queue().Reregister(0);
        break;
    case Button::MWI:
        host.MakeCallIfIdle(conf.number);
        break;
    case Button::MUTE_RING:
        host.UpdateBtnState(Button::MUTE_RING, down);
        host.SetMuteRing(down);
        // Only pressing the button silences a call that is already ringing; releasing it just
        // clears the mute.
        if (down && call.incoming)
            host.StopRinging();
        break;
    case Button::CONTACT_NOTE:
        // The note can be shown only if there is a place it comes from. Without a contact, or with
        // separate note files and no file for this contact, the contact editor opens for the
        // peer's URI instead, and an empty URI opens nothing.
        if (!host.HasPeerContact() ||
            (appSettings.Contacts.StoreNoteInSeparateFile && host.PeerContactFile().empty())) {
            const AnsiString uri = host.PeerUri();
            if (!uri.empty())
                host.AddEditContact(uri);
        } else {
            host.ShowPeerContactPopup();
        }
        break;
    case Button::HTTP_QUERY:
        host.HttpQueryForCall();
        break;
    case Button::UNREGISTER:
        queue().Unregister(0);
        break;
    case Button::EXECUTE:
        host.ExecuteCommand(conf.number, conf.arg1);
        break;
    case Button::PAGING:
        // A call is recognised by its non-empty URI. Either a call or a running transmission
        // refuses the request with a log line, and nothing is queued.
        if (!call.uri.empty() || host.PagingTxActive())
            LOG("Could not start streaming - call or streaming already running\n");
        else
            queue().StartPagingTx(conf.number, conf.pagingTxWaveFile, conf.pagingTxCodec,
                                  static_cast<int>(conf.pagingTxPtime));
        break;
    case Button::SCRIPT: {
        // The button's own script does the button's work: handled from the
        // start, not read.
        bool handled = true;
        host.RunScript(kScriptSourceButton, id, conf.script, &handled, true);
        break;
    }
    case Button::SIP_ACCESS_URL:
        host.OpenAccessUrl();
        break;
    case Button::SWITCH_AUDIO_SOURCE:
        queue().SwitchAudioSource(0, conf.audioRxMod, conf.audioRxDev);
        break;
    case Button::SWITCH_AUDIO_OUTPUT:
        queue().SwitchAudioPlayer(0, conf.audioTxMod, conf.audioTxDev);
        break;
    case Button::HANGUP:
        host.Hangup();
        break;
    case Button::SHOW_SETTINGS:
        // When the settings are hidden by configuration, the button does nothing, so it cannot be
        // used to get around that choice.
        if (!appSettings.frmMain.HideSettings)
            host.ShowSettings();
        break;
    case Button::MINIMIZE:
        host.Minimize();
        break;
    case Button::SHOW_LOG:
        host.ShowLog();
        break;
    case Button::EXIT:
        host.Exit();
        break;
    case Button::CONTACT_FILE:
        // Without a contact the click has no effect.
        if (host.HasPeerContact())
            host.OpenContactFile(host.PeerContactFile());
        break;
    case Button::UA_RESTART:
        host.RestartUa();
        break;
    case Button::SEND_TEXT_MESSAGE:
        // A number configured on the button wins; only an empty one falls back to the text of the
        // number box.
        host.SendTextMessage(conf.number.empty() ? host.CallUriText() : conf.number);
        break;
    case Button::START_RECORDING:
        host.StartRecording();
        break;
    case Button::PAUSE_RECORDING:
        // The pause is queued only while the call record says it is recording; otherwise the click
        // is just logged.
        if (call.recording) {
            LOG("Pause recording\n");
            queue().RecordPause();
        } else {
            LOG("RECORD_PAUSE: not recording\n");
        }
        break;
    default:
        LOG("Unhandled BTN type = %d\n", type);
        break;
    }
}
