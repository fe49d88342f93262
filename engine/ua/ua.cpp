/*
 * One static object holds the SIP stack, its listeners and the list of user agents. ua_init fills
 * it in a fixed order: configuration, network, stack, transports, listeners, then the watch for
 * address changes; ua_close takes it down and also cleans up when a step after the network fails.
 * ua_alloc adds user agents to the list, which request lookup and address changes walk, and a user
 * agent's destructor takes it out again. A graceful ua_stop_all destroys them and lets the stack
 * finish its requests, whose end reaches exit_handler and stops the main loop.
 */
#include "engine/ua/ua.h"

#include <cstdarg>
#include <cstring>

#include "engine/main_loop.h"
#include "engine/print.h"
#include "engine/sip_trace.h"
#include "engine/ua/account.h"
#include "engine/ua/call.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "engine/ua/net.h"
#include "engine/ua/notify_table.h"
#include "engine/ua/play.h"
#include "engine/ua/ua_priv.h"

namespace {

struct uag {
	struct config *cfg;
	struct list ual;
	struct sip *sip;
	struct sip_lsnr *lsnr;
	struct sip_lsnr *notify_lsnr;
	struct sipsess_sock *sock;
	struct sipevent_sock *evsock;
	bool trace;
	bool use_udp;
	bool use_tcp;
	bool use_tls;
	bool prefer_ipv6;
};

// All zero before ua_init, so ua_close finds NULL for what a failed init did not create, which
// mem_deref accepts.
struct uag uag;

const char allowed_methods[] =
	"INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,NOTIFY,SUBSCRIBE,INFO";

void ua_destructor(void *arg)
{
	auto *ua = static_cast<struct ua *>(arg);

	// The caller's pointer is written here, so its storage must last as long as the user agent. It
	// is unset when ua_alloc failed.
	if (ua->uap) {
		*ua->uap = nullptr;
		ua->uap = nullptr;
	}

	// Out of the list before the event, so a handler that walks the list no longer meets this user
	// agent, while its calls are still there.
	list_unlink(&ua->le);

	ua_event_raise(ua, UA_EVENT_UNREGISTERING, nullptr, nullptr);

	list_flush(&ua->calls);
	list_flush(&ua->regl);
	ua->play = static_cast<struct play *>(mem_deref(ua->play));
	ua->play2 = static_cast<struct play *>(mem_deref(ua->play2));
	mem_deref(ua->cuser);
	mem_deref(ua->acc);
}

/* The stack has finished its graceful close: the engine's loop ends. */
void exit_handler(void *arg)
{
	(void)arg;
	eng_cancel();
}

/* The configured SIP address ("addr", "addr:port" or ":port"). */
int sip_local_decode(struct sa *local, const char *text)
{
	// A bare address fails the first form and is then read with port 0.
	if (0 == sa_decode(local, text, strlen(text)))
		return 0;
	return sa_set_str(local, text, 0);
}

int add_transp_af(const struct sa *laddr)
{
	struct sa local;
	int err = 0;

	if (str_isset(uag.cfg->sip.local)) {
		err = sip_local_decode(&local, uag.cfg->sip.local);
		if (err) {
			eng_warning("decode failed: %s\n", uag.cfg->sip.local);
			return err;
		}

		// Only a port was given, as in ":5070": the address comes from laddr. sa_cpy overwrites
		// the port too, so 5070 is saved and put back.
		if (!sa_isset(&local, SA_ADDR)) {
			uint16_t port = sa_port(&local);
			sa_cpy(&local, laddr);
			sa_set_port(&local, port);
		}

		// A configured address of the other family is no error: no transport is added for this
		// one.
		if (sa_af(laddr) != sa_af(&local))
			return 0;
	}
	else {
		sa_cpy(&local, laddr);
		sa_set_port(&local, 0);
	}

	// UDP and TCP are both tried even if the first fails; the result is 0 only if neither did.
	if (uag.use_udp)
		err |= sip_transp_add(uag.sip, SIP_TRANSP_UDP, &local);
	if (uag.use_tcp)
		err |= sip_transp_add(uag.sip, SIP_TRANSP_TCP, &local);
	if (err)
		eng_warning("SIP Transport failed: %m\n", err);

	return err;
}

// Without an IPv4 address this succeeds with no transport added; net_change_handler calls it again
// when the address changes.
int ua_add_transp(void)
{
	if (uag.prefer_ipv6)
		return 0;

	const struct sa *laddr = net_laddr_af(AF_INET);
	if (laddr && sa_isset(laddr, SA_ADDR))
		return add_transp_af(laddr);

	return 0;
}

void net_change_handler(void *arg)
{
	(void)arg;

	const struct sa *laddr = net_laddr_af(AF_INET);
	eng_info("IP-address changed: %j\n", laddr);

	// The order matters: the old transports are bound to the former address, and the registrations
	// and calls below need the new ones to send from.
	sip_transp_flush(uag.sip);
	if (ua_add_transp())
		return;

	for (struct le *le = uag.ual.head; le; le = le->next) {
		auto *ua = static_cast<struct ua *>(le->data);

		if (account_regint(ua->acc))
			(void)ua_register(ua);

		for (struct le *lc = ua->calls.head; lc; lc = lc->next)
			(void)call_reset_transp(
				static_cast<struct call *>(lc->data));
	}
}

}

const char *ua_allowed_methods(void)
{
	return allowed_methods;
}

int ua_init(const char *software, bool trace, bool udp, bool tcp, bool tls,
	    bool prefer_ipv6)
{
	struct config *cfg = conf_config();
	int err;

	uag.cfg = cfg;

	play_init(cfg);

	err = net_init(cfg->net.ifname, prefer_ipv6 ? AF_INET6 : AF_INET);
	if (err) {
		eng_warning("network init failed: %m\n", err);
		return err;
	}

	/* A configured address is the one the peers reach us at: the SDP
	 * and the media sockets follow it, not the default interface. */
	{
		struct sa local;
		if (str_isset(cfg->sip.local) &&
		    0 == sip_local_decode(&local, cfg->sip.local))
			net_laddr_pin(&local);
	}

	uag.trace = trace;
	uag.use_udp = udp;
	uag.use_tcp = tcp;
	uag.use_tls = tls;
	uag.prefer_ipv6 = prefer_ipv6;

	list_init(&uag.ual);

	err = eng_sip_alloc(&uag.sip, net_dnsc(), cfg->sip.trans_bsize,
			    cfg->sip.trans_bsize, cfg->sip.trans_bsize,
			    software, trace, exit_handler, nullptr);
	if (err) {
		eng_warning("sip stack failed: %m\n", err);
		goto out;
	}

	err = ua_add_transp();
	if (err)
		goto out;

	err = sip_listen(&uag.lsnr, uag.sip, true, ua_request_handler,
			 nullptr);
	if (err)
		goto out;

	err = sipsess_listen(&uag.sock, uag.sip, (int)cfg->sip.trans_bsize,
			     ua_invite_handler, nullptr);
	if (err)
		goto out;

	err = sipevent_notify_sock_alloc(&uag.evsock, &uag.notify_lsnr,
					 uag.sip, cfg->sip.trans_bsize,
					 cfg->sip.trans_bsize, nullptr,
					 nullptr);
	if (err)
		goto out;

	// Started last, since the handler rebuilds the transports and registers again; ua_close stops
	// the watch first for the same reason.
	net_change(60, net_change_handler, nullptr);

out:
	if (err) {
		eng_warning("init failed (%m)\n", err);
		ua_close();
	}
	return err;
}

void ua_close(void)
{
	net_change(0, nullptr, nullptr);
	play_close();

	uag.evsock =
		static_cast<struct sipevent_sock *>(mem_deref(uag.evsock));
	uag.notify_lsnr =
		static_cast<struct sip_lsnr *>(mem_deref(uag.notify_lsnr));
	uag.sock = static_cast<struct sipsess_sock *>(mem_deref(uag.sock));
	uag.lsnr = static_cast<struct sip_lsnr *>(mem_deref(uag.lsnr));
	// Done while the stack still exists, as ending calls and registrations send their last
	// requests through it.
	list_flush(&uag.ual);

	/* A session that is closing (its BYE in flight) holds the stack until
	 * that request ends. Left to the loop, the stack would then go from
	 * inside the transaction's response handler, which goes on to start
	 * a timer in the transaction just freed. Ending every request now,
	 * while our reference still holds the stack, frees it here. */
	sip_close(uag.sip, true);
	uag.sip = static_cast<struct sip *>(mem_deref(uag.sip));

	net_close();
	// Comes after the list is flushed, because the destructors still raise UA_EVENT_UNREGISTERING.
	uag_event_unregister_all();
}

void ua_stop_all(bool forced)
{
	uint32_t n;

	/* No presence or dialog-info SUBSCRIBE is taken while stopping. */
	module_app_unload();

	n = list_count(&uag.ual);
	if (n) {
		eng_info("Stopping %u useragent%s.. %s\n", n,
			 n == 1 ? "" : "s", forced ? "(Forced)" : "");
	}

	if (forced) {
		/* libre's close of all sessions releases them: the calls must
		 * let go of theirs first. */
		for (struct le *le = uag.ual.head; le; le = le->next) {
			auto *ua = static_cast<struct ua *>(le->data);
			for (struct le *lc = ua->calls.head; lc; lc = lc->next)
				call_drop_session(
					static_cast<struct call *>(lc->data));
		}
		sipsess_close_all(uag.sock);
	}
	else
		list_flush(&uag.ual);

	// In the graceful case, the requests that the flush has just started are what the stack waits
	// for before it calls exit_handler.
	sip_close(uag.sip, forced);
	eng_info("Useragent(s) stopped\n");
}

void ua_set_sip_trace(bool on)
{
	uag.trace = on;
	eng_sip_trace_set(uag.sip, on);
}

void ua_add_extension(struct ua *ua, const char *extension)
{
	if (ua->extensionc >= UA_MAX_EXTENSIONS) {
		eng_warning("maximum %u number of SIP extensions\n",
			    (unsigned)UA_MAX_EXTENSIONS);
		return;
	}

	// Keeps a pointer, not a copy: the text must outlive the user agent. ua_alloc passes literals.
	pl_set_str(&ua->extensionv[ua->extensionc++], extension);
}

bool ua_has_extension(const struct ua *ua, const struct pl *tag)
{
	for (size_t i = 0; i < ua->extensionc; ++i) {
		if (0 == pl_casecmp(&ua->extensionv[i], tag))
			return true;
	}
	return false;
}

int ua_alloc(struct ua **uap, const char *aor, const char *pass,
	     const char *cuser)
{
	struct ua *ua;
	int err;

	if (!aor)
		return EINVAL;

	ua = static_cast<struct ua *>(mem_zalloc(sizeof(*ua), ua_destructor));
	if (!ua)
		return ENOMEM;

	list_init(&ua->calls);
	list_init(&ua->regl);
	ua->af = AF_INET;

	// The default is the object's own address as text, which no other living user agent shares, so
	// uag_find can tell accounts with the same user apart.
	if (str_isset(cuser))
		err = str_dup(&ua->cuser, cuser);
	else
		err = re_sdprintf(&ua->cuser, "%p", ua);
	if (err)
		goto out;

	err = account_alloc(&ua->acc, aor, pass);
	if (err)
		goto out;

	if (ua->acc->sipnat)
		ua_printf(ua, "Using sipnat: `%s'\n", ua->acc->sipnat);

	if (ua->acc->mnatid) {
		ua_printf(ua, "Using medianat `%s'\n", ua->acc->mnatid);
		if (0 == str_casecmp(ua->acc->mnatid, "ice"))
			ua_add_extension(ua, "ice");
	}

	if (ua->acc->mencid)
		ua_printf(ua, "Using media encryption `%s'\n",
			  ua->acc->mencid);

	if (ua->acc->sipnat && 0 == str_casecmp(ua->acc->sipnat, "outbound")) {
		ua_add_extension(ua, "path");
		ua_add_extension(ua, "outbound");

		/* Outbound needs an instance identifier, which nothing in
		 * this system provides. */
		eng_warning("outbound requires valid UUID!\n");
		err = ENOSYS;
		goto out;
	}

	err = reg_add(&ua->regl, ua, 0);
	if (err)
		goto out;

	// Listed before it registers; if that fails, the destructor unlinks it again.
	list_append(&uag.ual, &ua->le, ua);

	if (account_regint(ua->acc)) {
		err = ua_register(ua);
		if (err)
			goto out;
	}

out:
	if (err) {
		mem_deref(ua);
	}
	else if (uap) {
		*uap = ua;
		ua->uap = uap;
	}

	return err;
}

struct ua *uag_find(const struct pl *cuser)
{
	// Three separate walks, so a weaker match early in the list cannot beat a stronger one later:
	// for "1001", a second user agent with contact user 1001 wins over a first one that has 1001
	// only as its account user.
	for (struct le *le = uag.ual.head; le; le = le->next) {
		auto *ua = static_cast<struct ua *>(le->data);
		if (0 == pl_strcasecmp(cuser, ua->cuser))
			return ua;
	}

	for (struct le *le = uag.ual.head; le; le = le->next) {
		auto *ua = static_cast<struct ua *>(le->data);
		if (0 == pl_casecmp(cuser, &ua->acc->luri.user))
			return ua;
	}

	for (struct le *le = uag.ual.head; le; le = le->next) {
		auto *ua = static_cast<struct ua *>(le->data);
		if (ua->acc->answer_any)
			return ua;
	}

	return nullptr;
}

bool ua_from_own_server(const struct ua *ua, const struct sip_msg *msg)
{
	char host[64];
	struct pl pl;

	if (!ua || !msg)
		return false;
	// The address the packet came from counts, not what its headers say. It is printed without the
	// port, because account_hop_trusted takes host text and port separately.
	if (re_snprintf(host, sizeof(host), "%j", &msg->src) < 0)
		return false;
	pl_set_str(&pl, host);

	return account_hop_trusted(ua->acc, &pl, sa_port(&msg->src));
}

bool uag_from_own_server(const struct sip_msg *msg)
{
	for (struct le *le = uag.ual.head; le; le = le->next) {
		if (ua_from_own_server(static_cast<struct ua *>(le->data),
				       msg))
			return true;
	}
	return false;
}

struct ua *uag_find_aor(const char *aor)
{
	for (struct le *le = uag.ual.head; le; le = le->next) {
		auto *ua = static_cast<struct ua *>(le->data);
		if (!str_isset(aor) || 0 == str_cmp(ua->acc->aor, aor))
			return ua;
	}
	return nullptr;
}

struct list *uag_list(void)
{
	return &uag.ual;
}

const char *ua_aor(const struct ua *ua)
{
	return ua ? account_aor(ua->acc) : nullptr;
}

const char *ua_cuser(const struct ua *ua)
{
	return ua ? ua->cuser : nullptr;
}

struct account *ua_account(const struct ua *ua)
{
	return ua ? ua->acc : nullptr;
}

const char *ua_outbound(const struct ua *ua)
{
	return ua ? account_outbound(ua->acc, 0) : nullptr;
}

struct call *ua_call(const struct ua *ua)
{
	if (!ua || !ua->calls.tail)
		return nullptr;
	return static_cast<struct call *>(ua->calls.tail->data);
}

struct list *ua_calls(const struct ua *ua)
{
	return ua ? const_cast<struct list *>(&ua->calls) : nullptr;
}

int ua_print_supported(struct re_printf *pf, const struct ua *ua)
{
	// With "ice" and "path" this prints "Supported: ice,path"; with no tags, or with ua NULL, the
	// header stays empty. subscribe passes this function to a %H format, so its signature must
	// keep that shape.
	int err = re_hprintf(pf, "Supported:");

	for (size_t i = 0; ua && i < ua->extensionc; ++i)
		err |= re_hprintf(pf, "%s%r", i == 0 ? " " : ",",
				  &ua->extensionv[i]);

	err |= re_hprintf(pf, "\r\n");
	return err;
}

int ua_printf(const struct ua *ua, const char *fmt, ...)
{
	char *text = nullptr;
	va_list ap;
	int err;

	if (!ua)
		return 0;

	va_start(ap, fmt);
	// Formatted on its own first, then printed in one go behind the prefix. If formatting fails,
	// nothing is printed and the error is returned.
	err = re_vsdprintf(&text, fmt, ap);
	va_end(ap);

	if (!err)
		eng_info("%r@%r: %s", &ua->acc->luri.user, &ua->acc->luri.host,
			 text);
	mem_deref(text);
	return err;
}

// Borrowed: the caller gets no reference of its own, and NULL before ua_init and after ua_close.
struct sip *uag_sip(void)
{
	return uag.sip;
}

struct sipsess_sock *uag_sipsess_sock(void)
{
	return uag.sock;
}

struct sipevent_sock *uag_sipevent_sock(void)
{
	return uag.evsock;
}

const struct config *uag_cfg(void)
{
	// Before ua_init no pointer is stored yet, so the configuration is asked for directly.
	return uag.cfg ? uag.cfg : conf_config();
}
