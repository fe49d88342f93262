/*
 * Turns requests from the GUI into calls on the user agent, the current call and the paging
 * transmission. ProcessControlQueue looks at a stop in progress first, then at restart and quit,
 * then at the transmission's own requests, and last hands one command to eng_dispatch. The cases
 * share engineCall and enginePagingTx with the event handlers, so code that ends a call must also
 * clear the pointer. Outcomes travel back through CallbackQueue.
 */
#include "engine/dispatcher.h"

extern "C" {
#include <re.h>
}

#include <cstring>

#include "config/Log.h"
#include "engine/engine_state.h"
#include "engine/event_handler.h"
#include "engine/main_loop.h"
#include "engine/modules/recorder.h"
#include "engine/print.h"
#include "engine/queues/CallbackQueue.h"
#include "engine/queues/ControlQueue.h"
#include "engine/ua/audio.h"
#include "engine/ua/call.h"
#include "engine/ua/conf.h"
#include "engine/ua/custom_req.h"
#include "engine/ua/dialog_info.h"
#include "engine/ua/eaubuf.h"
#include "engine/ua/message.h"
#include "engine/ua/paging.h"
#include "engine/ua/presence.h"
#include "engine/ua/ua.h"

namespace {

enum { PAGING_DEFAULT_PORT = 4000 };

// enginePagingTx keeps its value after the hang-up; OnPagingTxEnd is where the reference is
// dropped and the GUI told.
void stop_paging(void)
{
	if (enginePagingTx)
		(void)paging_tx_hangup(enginePagingTx);
}

void start_paging(const Command &cmd)
{
	const char *target = cmd.target.c_str();
	const char *colon = strchr(target, ':');
	// The colon is required, the number behind it is not: "host:" passes and gets port 4000, while
	// a bare "host" is turned down.
	if (!colon) {
		eng_warning("PAGING_TX: no target port is set in "
			    "configuration "
			    "(%s)\n",
			    target);
		return;
	}
	if (enginePagingTx) {
		/* Only one transmission runs; a second start must not lose
		 * hold of it. */
		eng_warning("PAGING_TX: a transmission is already active\n");
		return;
	}

	const std::string host(target, colon - target);
	struct sa addr;
	if (sa_set_str(&addr, host.c_str(), eng_paging_port(colon + 1))) {
		eng_warning("PAGING_TX: failed to convert target text (%s) to "
			    "network address\n",
			    target);
		return;
	}

	const bool file = !cmd.pagingTxWaveFile.empty();
	struct paging_tx *tx = nullptr;
	int err =
		paging_tx_alloc(&tx, conf_config(), &addr,
				file ? "aufile" : nullptr,
				file ? cmd.pagingTxWaveFile.c_str() : nullptr,
				cmd.pagingTxCodec.c_str(),
				(uint32_t)cmd.pagingTxPtime);
	if (err) {
		eng_warning("paging_tx_alloc failed (%m)\n", err);
		return;
	}
	err = paging_tx_start(tx);
	if (err) {
		// The object is not in enginePagingTx yet, so its reference has to be released here.
		eng_warning("paging_tx_start failed (%m)\n", err);
		mem_deref(tx);
		return;
	}
	// Stored only after a successful start: while this pointer is set, OnUaEvent answers incoming
	// calls with 486 and a further start is refused.
	enginePagingTx = tx;
	CallbackQueue::Instance()->ChangePagingTxState(true);
}

void send_custom_request(const Command &cmd)
{
	eng_warning("SEND_CUSTOM_REQUEST, uid = %d, method = %s\n",
		    cmd.requestUid, cmd.method.c_str());
	// The uid travels inside the pointer argument, so OnCustomRequestReply has nothing to free.
	// Extra header lines must bring their own CRLF, because Content-Length and the blank line that
	// ends the headers follow them directly.
	const int err = sip_req_send(engineUa, cmd.method.c_str(),
				     cmd.target.c_str(), OnCustomRequestReply,
				     (void *)(intptr_t)cmd.requestUid,
				     "%sContent-Length: 0\r\n\r\n",
				     cmd.extraHeaderLines.c_str());
	// A request that could not be sent still gets a status, with the errno value and code 0, so
	// the GUI learns the outcome for this uid.
	if (err) {
		eng_warning("Failed send custom request (%m)\n", err);
		CallbackQueue::Instance()
			->OnCustomRequestStatus(cmd.requestUid, err, 0, "");
	}
}

void send_message(const Command &cmd)
{
	const int err = message_send(engineUa, cmd.target.c_str(),
				     cmd.text.c_str(), cmd.requestUid);
	eng_warning("Sending message to %s: status = %d\n", cmd.target.c_str(),
		    err);
}

struct audio *switchable_audio(void)
{
	if (engineCall)
		return call_audio(engineCall);
	if (enginePagingTx)
		return paging_tx_audio(enginePagingTx);
	return nullptr;
}

} // namespace

uint16_t eng_paging_port(const char *text)
{
	if (!text || !*text)
		return PAGING_DEFAULT_PORT;
	unsigned long v = 0;
	for (const char *p = text; *p; p++) {
		if (*p < '0' || *p > '9')
			return PAGING_DEFAULT_PORT;
		v = v * 10 + (unsigned long)(*p - '0');
		// Tested after each digit, so a long run of digits cannot overflow v: "70000" passes 7000
		// and leaves at 70000. "5004" comes through as 5004; "0" ends the loop with v at 0 and
		// gets the default as well.
		if (v > 65535)
			return PAGING_DEFAULT_PORT;
	}
	return v ? (uint16_t)v : (uint16_t)PAGING_DEFAULT_PORT;
}

void app_exit(int signal)
{
	if (!engineStopping) {
		dialog_info_unsubscribe_all();
		presence_unsubscribe_all();
		ua_stop_all(false);
		/* The user agents took their calls with them. */
		engineCall = nullptr;
		engineStopping = true;
		return;
	}
	LOG("forced exit - signal %d\n", signal);
	ua_stop_all(true);
	engineForced = true;
	/* A forced stop must end the loop even when a transaction would keep
	 * the stack open. */
	eng_cancel();
}

void eng_dispatch(const Command &cmd)
{
	struct config *cfg = conf_config();
	int err;

	switch (cmd.type) {

	case Command::CALL:
		// ua_connect gets the address of engineCall, so the outgoing call can become the current
		// one without help from OnUaEvent.
		err = ua_connect(engineUa, &engineCall, nullptr,
				 cmd.target.c_str(), nullptr,
				 cmd.extraHeaderLines.empty()
					 ? nullptr
					 : cmd.extraHeaderLines.c_str());
		if (err)
			eng_warning("connect failed: %m\n", err);
		break;

	case Command::ANSWER:
		LOG("Answering...\n");
		err = ua_answer(engineUa, engineCall, cmd.audioMod.c_str(),
				cmd.audioDev.c_str());
		if (err)
			eng_warning("ua_answer failed: %m\n", err);
		else
			eng_warning("Answered\n");
		break;

	case Command::SEND_DIGIT:
		if (engineCall && !call_send_digit(engineCall, cmd.key))
			(void)call_send_digit(engineCall, 0);
		break;

	case Command::TRANSFER:
		if (engineCall)
			(void)call_transfer(engineCall, cmd.target.c_str());
		break;

	case Command::HOLD:
		if (engineCall)
			(void)call_hold(engineCall, cmd.state);
		break;

	case Command::HANGUP:
		if (engineCall) {
			// The closed state is pushed here and engineCall cleared, so a closed event that
			// arrives for this call afterwards fails OnUaEvent's comparison and is not reported
			// twice.
			ua_hangup(engineUa, engineCall, (uint16_t)cmd.sipCode,
				  nullptr);
			eng_push_call_closed();
			engineCall = nullptr;
		}
		stop_paging();
		break;

	case Command::SET_MSG_LOGGING:
		ua_set_sip_trace(cmd.state);
		break;

	case Command::SET_AUBUF_LOGGING:
		eaubuf_set_debug(cmd.state);
		break;

	case Command::REREGISTER:
		(void)ua_register(engineUa);
		break;

	case Command::UNREGISTER:
		(void)ua_unregister(engineUa);
		break;

	case Command::MUTE:
		if (engineCall)
			audio_mute(call_audio(engineCall), cmd.state);
		break;

	case Command::START_RING:
		(void)ua_play_file(engineUa, cfg->audio.ring_mod,
				   cfg->audio.ring_dev, cmd.target.c_str(),
				   -1);
		break;

	case Command::STOP_RING:
		ua_stop_file(engineUa);
		break;

	case Command::PLAY:
		(void)ua_play_file_once(engineUa, cfg->audio.ring_mod,
					cfg->audio.ring_dev,
					cmd.target.c_str());
		break;

	case Command::RECORD:
		(void)recorder_start(cmd.target.c_str(),
				     (unsigned)cmd.recChannels,
				     (uint8_t)cmd.recSide);
		break;

	case Command::PAGING_TX:
		start_paging(cmd);
		break;

	case Command::SWITCH_AUDIO_SOURCE: {
		struct audio *a = switchable_audio();
		if (!a)
			break;
		err = audio_set_source(a, cmd.audioMod.c_str(),
				       cmd.audioDev.c_str());
		if (err)
			eng_warning("failed to set audio source (%m)\n", err);
		break;
	}

	case Command::SWITCH_AUDIO_PLAYER:
		if (!engineCall)
			break;
		err = audio_set_player(call_audio(engineCall),
				       cmd.audioMod.c_str(),
				       cmd.audioDev.c_str());
		if (err)
			eng_warning("failed to set audio output (%m)\n", err);
		break;

	case Command::SET_SOFTVOL_TX:
		cfg->softvol.tx = (uint32_t)cmd.softvolValue;
		break;

	case Command::SET_SOFTVOL_RX:
		cfg->softvol.rx = (uint32_t)cmd.softvolValue;
		break;

	case Command::SEND_CUSTOM_REQUEST:
		send_custom_request(cmd);
		break;

	case Command::SEND_MESSAGE:
		send_message(cmd);
		break;

	case Command::RECORD_PAUSE:
		recorder_pause();
		break;

	default:
		break;
	}
}

void ProcessControlQueue(void)
{
	if (engineStopping) {
		// forceStopRequested may stay set over many passes; engineForced limits it to one forced
		// app_exit.
		if (forceStopRequested && !engineForced)
			app_exit(0);
		return;
	}

	/* Steps that restart and quit ask of engine objects are carried out
	 * here, on the engine thread, in their order: the closed call state,
	 * the paging stop, then the stop itself. The stop hangs the call up;
	 * its closed state is what puts it into the call history, so a quit
	 * reports it as well. */
	const bool restart = restartRequested.load();
	if (restart || quitRequested.load()) {
		// Cleared before app_exit, so closed events raised by the stop find no current call and
		// add no second closed state.
		if (engineCall) {
			eng_push_call_closed();
			engineCall = nullptr;
		}
		stop_paging();
		app_exit(0);
		return;
	}

	(void)paging_tx_handle_requests(enginePagingTx);

	// One command per pass lets timers and sockets run in between; a non-zero result from
	// GetCommand means there was nothing to take.
	Command cmd;
	if (ControlQueue::Instance()->GetCommand(cmd))
		return;
	eng_dispatch(cmd);
}
