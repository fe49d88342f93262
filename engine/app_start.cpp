/*
 * Brings the engine up from engineSettings and takes it down again. app_init comes first: it
 * resets the shared engine pointers and flags, starts libre, fills the configuration record,
 * initialises the user-agent layer and registers the callbacks. app_start then loads modules,
 * turns accounts and contacts into address lines that carry their settings as parameters, and
 * publishes the codec list. app_close undoes this, with libre_up telling it whether libre has to
 * be closed. Text from the settings is checked before it enters a line, because a stray delimiter
 * would change the meaning of what follows.
 */
#include "engine/app_start.h"

extern "C" {
#include <re.h>
// Both macros must be defined before re_dbg.h is included, because its debug macros are built from
// them.
#define DEBUG_MODULE "app"
#define DEBUG_LEVEL 0
#include <re_dbg.h>
}

#include <dirent.h>

#include <cstring>

#include "config/Branding.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Utilities.h"
#include "engine/engine_state.h"
#include "engine/event_handler.h"
#include "engine/modules/recorder.h"
#include "engine/print.h"
#include "engine/ua/aucodec.h"
#include "engine/ua/aufilt.h"
#include "engine/ua/conf.h"
#include "engine/ua/contact.h"
#include "engine/ua/eaubuf.h"
#include "engine/ua/message.h"
#include "engine/ua/module.h"
#include "engine/ua/net.h"
#include "engine/ua/notify_table.h"
#include "engine/ua/paging.h"
#include "engine/ua/ua.h"

namespace {

// Longest account line, in bytes, that app_start passes on. The codec list stands at the end of
// the line, so a cut takes from it first.
enum { ACCOUNT_LINE_MAX = 1023 };

// True from a successful libre_init until app_close has called libre_close.
bool libre_up = false;

const char *transport_name(int transport)
{
	switch (transport) {
	case UaConf::Account::TRANSPORT_UDP:
		return "udp";
	case UaConf::Account::TRANSPORT_TCP:
		return "tcp";
	default:
		return "???";
	}
}

/* A character that ends the URI or the angle brackets around it, starts a
 * parameter, or breaks the text into lines. */
bool breaks_out(unsigned char c, bool semicolon)
{
	// The character is unsigned so that UTF-8 bytes from 0x80 up pass; as negative values they
	// would count as control characters. The semicolon is optional because a complete URI may
	// carry parameters of its own.
	return (semicolon && c == ';') || c == '<' || c == '>' || c == '"' ||
	       c < 0x20 || c == 0x7f;
}

bool field_ok(const char *field, const std::string &value, bool semicolon)
{
	for (unsigned char c : value) {
		if (breaks_out(c, semicolon)) {
			// The log names the setting but leaves out its value.
			LOG("Account setting \"%s\" holds a character that is "
			    "not allowed there; the account is not used\n",
			    field);
			return false;
		}
	}
	return true;
}

std::string escape_display_name(const std::string &name)
{
	std::string out;
	for (char c : name) {
		// The name is put between double quotes, where just these two characters need a backslash:
		// a"b becomes a\"b.
		if (c == '\\' || c == '"')
			out += '\\';
		out += c;
	}
	return out;
}

void copy_text(char *dst, size_t size, const std::string &src)
{
	// str_ncpy ends the text with a NUL and cuts it to size - 1 bytes, so an overlong setting is
	// shortened without an error.
	str_ncpy(dst, src.c_str(), size);
}

// Copies the settings over the defaults that app_init has just put in the record; fields not named
// here keep those defaults. It must run before conf_configure and ua_init.
void configure_record(const UaConf &uc, const std::string &profileDir)
{
	struct config *cfg = conf_config();

	copy_text(cfg->audio.src_mod, sizeof(cfg->audio.src_mod),
		  uc.audioCfgSrc.mod);
	// These two modules read from a file, so their device is a path: the wave file's name is taken
	// relative to the profile directory. Other modules get the device name as set.
	if (!strcmp(cfg->audio.src_mod, "aufile") ||
	    !strcmp(cfg->audio.src_mod, "aufile_mm")) {
		copy_text(cfg->audio.src_dev, sizeof(cfg->audio.src_dev),
			  profileDir + "/" + uc.audioCfgSrc.wavefile);
	}
	else {
		copy_text(cfg->audio.src_dev, sizeof(cfg->audio.src_dev),
			  uc.audioCfgSrc.dev);
	}
	copy_text(cfg->audio.play_mod, sizeof(cfg->audio.play_mod),
		  uc.audioCfgPlay.mod);
	copy_text(cfg->audio.play_dev, sizeof(cfg->audio.play_dev),
		  uc.audioCfgPlay.dev);
	copy_text(cfg->audio.alert_mod, sizeof(cfg->audio.alert_mod),
		  uc.audioCfgAlert.mod);
	copy_text(cfg->audio.alert_dev, sizeof(cfg->audio.alert_dev),
		  uc.audioCfgAlert.dev);
	copy_text(cfg->audio.ring_mod, sizeof(cfg->audio.ring_mod),
		  uc.audioCfgRing.mod);
	copy_text(cfg->audio.ring_dev, sizeof(cfg->audio.ring_dev),
		  uc.audioCfgRing.dev);

	cfg->aec = (uint8_t)uc.aec;
	cfg->webrtc_aec.ms_in_snd_card_buf = uc.webrtcAec.msInSndCardBuf;
	cfg->webrtc_aec.skew = uc.webrtcAec.skew;

	cfg->opus.stereo = uc.opus.stereo;
	cfg->opus.sprop_stereo = uc.opus.spropStereo;
	cfg->opus.set_bitrate = uc.opus.setBitrate;
	cfg->opus.bitrate = uc.opus.bitrate;
	cfg->opus.set_samplerate = uc.opus.setSamplerate;
	cfg->opus.samplerate = uc.opus.samplerate;
	cfg->opus.set_cbr = uc.opus.setCbr;
	cfg->opus.cbr = uc.opus.cbr;
	cfg->opus.set_inband_fec = uc.opus.setInbandFec;
	cfg->opus.inband_fec = uc.opus.inbandFec;
	cfg->opus.set_dtx = uc.opus.setDtx;
	cfg->opus.dtx = uc.opus.dtx;
	cfg->opus.mirror = uc.opus.mirror;
	cfg->opus.complexity = uc.opus.complexity;
	cfg->opus.set_application = uc.opus.setApplication;
	cfg->opus.application = (uint8_t)uc.opus.application;
	cfg->opus.set_packet_loss = uc.opus.setPacketLoss;
	cfg->opus.packet_loss = uc.opus.packetLoss;

	copy_text(cfg->sip.local, sizeof(cfg->sip.local), uc.localAddress);
	copy_text(cfg->net.ifname, sizeof(cfg->net.ifname), uc.ifName);

	cfg->avt.rtp_ports.min = uc.avt.portMin;
	cfg->avt.rtp_ports.max = uc.avt.portMax;
	cfg->avt.jbuf_del.min = uc.avt.jbufDelayMin;
	cfg->avt.jbuf_del.max = uc.avt.jbufDelayMax;
	cfg->avt.rtp_timeout = uc.avt.rtpTimeout;

	cfg->messages.reply_code = (uint32_t)uc.messages.replyCode;
	copy_text(cfg->messages.reply_reason,
		  sizeof(cfg->messages.reply_reason), uc.messages.replyReason);
	cfg->messages.do_not_reply = uc.messages.doNotReply;

	cfg->recording.enabled = uc.recording.enabled;

	cfg->preproc_tx.enabled = uc.audioPreprocTx.enabled;
	cfg->preproc_tx.denoise_enabled = uc.audioPreprocTx.denoiseEnabled;
	cfg->preproc_tx.agc_enabled = uc.audioPreprocTx.agcEnabled;
	cfg->preproc_tx.vad_enabled = uc.audioPreprocTx.vadEnabled;
	cfg->preproc_tx.dereverb_enabled = uc.audioPreprocTx.dereverbEnabled;
	cfg->preproc_tx.agc_level = (uint32_t)uc.audioPreprocTx.agcLevel;

	cfg->agc_rx.enabled = uc.audioAgcRx.enabled;
	cfg->agc_rx.target = (uint16_t)uc.audioAgcRx.target;
	cfg->agc_rx.max_gain = (float)uc.audioAgcRx.maxGain;
	cfg->agc_rx.attack_rate = (float)uc.audioAgcRx.attackRate;
	cfg->agc_rx.release_rate = (float)uc.audioAgcRx.releaseRate;

	cfg->portaudio.in_suggested_latency =
		uc.audioPortaudio.inSuggestedLatency;
	cfg->portaudio.out_suggested_latency =
		uc.audioPortaudio.outSuggestedLatency;
}

std::string user_agent_text(const UaConf &uc)
{
	// The flag decides, not the text: with the flag set, even an empty custom text is used.
	if (uc.customUserAgent)
		return uc.userAgent;
	return Branding::appName + " " +
	       GetFileVersion(Paths::GetExecutablePath());
}

void load_module_files(const std::string &profileDir)
{
	const std::string folder = profileDir + "/modules";

	LOG("Loading module dlls...\n");
	DIR *dir = opendir(folder.c_str());
	// A profile without a modules folder is normal and simply loads nothing here.
	if (!dir)
		return;
	while (struct dirent *de = readdir(dir)) {
		const size_t len = strlen(de->d_name);
		// At least one character must stand before ".so": "a.so" is loaded, ".so" and "a.so.1" are
		// not. A file that fails to load does not stop the others, and the order is whatever
		// readdir gives.
		if (len < 4 || strcmp(de->d_name + len - 3, ".so"))
			continue;
		LOG("Loading %s\n", de->d_name);
		(void)module_load_dll(nullptr, folder.c_str(), de->d_name);
	}
	closedir(dir);
}

/* Callbacks of a contact carry its position in the settings' list, so an
 * empty entry still takes its place. */
void add_contacts(const UaConf &uc)
{
	for (size_t i = 0; i < uc.contacts.size(); i++) {
		const UaConf::Contact &c = uc.contacts[i];
		if (c.uri.empty())
			continue;
		std::string line;
		// front() needs a non-empty account list, which holds because app_start gets here only
		// after at least one account was allocated. Short contact URIs therefore use the server
		// and transport of the first account in the settings. A refused contact is skipped, and
		// the rest keep their positions.
		if (app_contact_line(c, uc.accounts.front(), line))
			continue;
		(void)contact_add(nullptr, line.c_str(), (int)i,
				  OnContactDlgInfo, OnContactPresence);
	}
}

void record_codecs(void)
{
	const struct list *codecs = aucodec_list();
	const uint32_t n = list_count(codecs);

	LOG("Populated %u audio codec%s\n", n, n == 1 ? "" : "s");
	if (!n)
		eng_warning("No audio-codec modules loaded!\n");

	// The list is filled once and then left alone by later runs of the engine. The flag is set
	// only after the last entry, so a reader that has seen it true finds a complete list that no
	// longer changes.
	if (codecListReady.load())
		return;
	for (struct le *le = list_head(codecs); le; le = le->next) {
		const struct aucodec *ac =
			static_cast<const struct aucodec *>(le->data);
		char text[160];
		// Name, sample rate and channel count, for example "PCMU/8000/1".
		re_snprintf(text, sizeof(text), "%s/%u/%u", ac->name,
			    ac->srate, (unsigned)ac->ch);
		codecNameList.push_back(text);
	}
	codecListReady = true;
}

} // namespace

// Builds the line in two passes: every check comes before the first append, so on EINVAL out is
// empty and never half a line. The password is not part of the line; app_start passes it
// separately.
int app_account_line(const UaConf::Account &acc, std::string &out)
{
	out.clear();
	if (!field_ok("user", acc.user, true) ||
	    !field_ok("reg_server", acc.reg_server, true) ||
	    !field_ok("auth_user", acc.auth_user, true) ||
	    !field_ok("stun_server", acc.stun_server, true) ||
	    !field_ok("outbound1", acc.outbound1, true) ||
	    !field_ok("outbound2", acc.outbound2, true))
		return EINVAL;
	for (const std::string &codec : acc.audio_codecs) {
		if (!field_ok("audio_codecs", codec, true))
			return EINVAL;
		// A comma separates the entries of audio_codecs, so a name holding one would be read as
		// two codecs.
		if (codec.find(',') != std::string::npos) {
			LOG("Account setting \"audio_codecs\" holds a "
			    "character "
			    "that is not allowed there; the account is not "
			    "used\n");
			return EINVAL;
		}
	}

	if (!acc.display_name.empty())
		out += "\"" + escape_display_name(acc.display_name) + "\" ";
	// User 100 at server "host" over UDP with 300 seconds gives
	// <sip:100@host;transport=udp>;regint=300. What stands inside the brackets belongs to the URI,
	// what follows them to the account.
	out += "<sip:" + acc.user + "@" + acc.reg_server +
	       ";transport=" + transport_name(acc.transport) +
	       ">;regint=" + std::to_string(acc.reg_expires);
	if (!acc.auth_user.empty())
		out += ";auth_user=" + acc.auth_user;
	// One setting yields two parameters: STUN is chosen as the NAT method only when a server is
	// given.
	if (!acc.stun_server.empty())
		out += ";medianat=stun;stunserver=stun:" + acc.stun_server;
	if (!acc.outbound1.empty())
		out += ";outbound1=sip:" + acc.outbound1;
	if (!acc.outbound2.empty())
		out += ";outbound2=sip:" + acc.outbound2;
	if (acc.answer_any)
		out += ";answer_any=1";
	out += ";dtmf_tx_format=" + std::to_string(acc.dtmf_tx_format);
	out += ";ptime=" + std::to_string(acc.ptime);
	out += ";audio_codecs=";
	for (size_t i = 0; i < acc.audio_codecs.size(); i++) {
		if (i)
			out += ",";
		out += acc.audio_codecs[i];
	}
	return 0;
}

int app_contact_line(const UaConf::Contact &contact,
		     const UaConf::Account &acc, std::string &out)
{
	out.clear();
	if (contact.uri.empty())
		return EINVAL;

	// A uri with "sip:" in it is taken as complete, so semicolons are allowed and it is just put
	// in brackets. Otherwise it is the user part: 200 becomes <sip:200@host;transport=udp> with
	// the account's server and transport.
	const bool full = contact.uri.find("sip:") != std::string::npos;
	for (unsigned char c : contact.uri) {
		if (breaks_out(c, !full)) {
			LOG("Contact \"uri\" holds a character that is not "
			    "allowed there; the contact is not watched\n");
			return EINVAL;
		}
	}
	if (!field_ok("reg_server", acc.reg_server, true))
		return EINVAL;

	if (full)
		out = "<" + contact.uri + ">";
	else
		out = "<sip:" + contact.uri + "@" + acc.reg_server +
		      ";transport=" + transport_name(acc.transport) + ">";
	if (contact.subDialogInfo)
		out += ";dlginfo=p2p";
	if (contact.subPresence)
		out += ";presence=p2p";
	return 0;
}

int app_init(void)
{
	int err;

	// The engine thread runs this again for each restart, so state from the previous run must not
	// carry over.
	engineUa = nullptr;
	engineCall = nullptr;
	enginePagingTx = nullptr;
	engineAccountCount = 0;
	engineStopping = false;
	engineForced = false;

	// Set before libre_init, so that anything printed during start-up already reaches the handler.
	eng_print_handler_set(OnStackPrint);

	err = libre_init();
	// libre_up stays false here, so a later app_close leaves out libre_close.
	if (err)
		return err;
	libre_up = true;

	dbg_init(DBG_INFO, (enum dbg_flags)0);
	module_init();

	const UaConf &uc = engineSettings.uaConf;
	// Defaults first: applied after configure_record they would overwrite the user's settings.
	conf_defaults(conf_config());
	configure_record(uc, engineSettings.profileDir);

	(void)conf_configure();

	err = ua_init(user_agent_text(uc).c_str(), uc.logMessages, true, true,
		      true, false);
	// libre is still up at this point; closing it is left to app_close.
	if (err)
		return err;

	/* The network summary needs the network layer, which ua_init sets
	 * up. */
	{
		struct re_printf pf = {LogPrintHandler, nullptr};
		(void)net_debug(&pf, nullptr);
	}

	eaubuf_set_debug(uc.logAubuf);
	(void)uag_event_register(OnUaEvent, nullptr);

	(void)sipevent_notify_handlers_clear();
	// The handler table was emptied just above, so each run starts with these two entries alone. A
	// failed registration is logged and start-up goes on.
	if (sipevent_notify_handler_add("message-summary", OnMwiNotify))
		LOG("Failed to register unsolicited MWI handler!\n");
	if (sipevent_notify_handler_add("talk", OnTalkNotify))
		LOG("Failed to register unsolicited talk handler!\n");

	if (paging_tx_set_handler(OnPagingTxEnd))
		LOG("Failed to register paging TX handler!\n");

	err = message_init(OnMessageReceived, OnMessageReply, nullptr);
	// The error costs incoming messages only; app_init still returns 0.
	if (err)
		LOG("Failed to register handler for MESSAGE RX (err = %d)!\n",
		    err);

	recorder_set_state_handler(OnRecorderState);
	return 0;
}

int app_start(void)
{
	const UaConf &uc = engineSettings.uaConf;

	// Loaded before the codecs and filters are listed below, so that those coming from module
	// files are included.
	load_module_files(engineSettings.profileDir);

	for (const UaConf::Account &acc : uc.accounts) {
		std::string line;
		// A refused account is skipped and the others are still tried.
		if (app_account_line(acc, line))
			continue;
		if (line.size() > ACCOUNT_LINE_MAX)
			line.resize(ACCOUNT_LINE_MAX);
		// An empty cuser falls back to the account's user.
		const std::string &cuser =
			acc.cuser.empty() ? acc.user : acc.cuser;
		if (!ua_alloc(&engineUa, line.c_str(), acc.pwd.c_str(),
			      cuser.c_str()))
			engineAccountCount++;
	}

	// Counts accounts that were really allocated, so a list in which every entry was refused ends
	// here as well, before contacts and codecs are handled.
	if (engineAccountCount == 0) {
		eng_warning("No SIP accounts found - check your config\n");
		return ENOENT;
	}
	// Several accounts bring a warning, not a failure; start-up continues.
	if (engineAccountCount != 1)
		eng_warning("Multiple accounts not handled!");

	add_contacts(uc);

	(void)module_load(nullptr, "dialog-info");
	(void)module_load(nullptr, "presence");

	record_codecs();

	const uint32_t n = list_count(aufilt_list());
	LOG("Populated %u audio filter%s\n", n, n == 1 ? "" : "s");
	return 0;
}

void app_close(void)
{
	message_close();
	ua_close();
	module_close();
	// Cleared once their owners are closed, so that no stale pointer remains for the next run.
	engineUa = nullptr;
	engineCall = nullptr;
	enginePagingTx = nullptr;

	if (libre_up) {
		LOG("Checking for memory leaks...\n");
		// With everything else closed, timers and memory blocks still listed are leaks. Both
		// reports need libre, so they come before libre_close.
		eng_printf("%H", tmr_status, nullptr);
		eng_printf("%H", mem_status, nullptr);
		libre_close();
		// Keeps a second app_close from closing libre twice.
		libre_up = false;
	}
}
