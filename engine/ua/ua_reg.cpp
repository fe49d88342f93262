/* Registration of a user agent's bindings. */

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/ua_priv.h"

namespace {

// Leaves the list before its parts are released, so a walk over the bindings cannot meet a
// half-freed record.
void reg_destructor(void *arg)
{
	auto *reg = static_cast<struct reg *>(arg);

	list_unlink(&reg->le);
	mem_deref(reg->sipreg);
	mem_deref(reg->srv);
}

const char *af_name(int af)
{
	switch (af) {
	case AF_INET:
		return "v4";
	case AF_INET6:
		return "v6";
	default:
		return "v?";
	}
}

const char *transp_name(enum sip_transp tp)
{
	switch (tp) {
	case SIP_TRANSP_TCP:
		return "TCP";
	case SIP_TRANSP_TLS:
		return "TLS";
	default:
		return "UDP";
	}
}

// Returning false keeps the walk going, so every Contact header is counted.
bool count_contact(const struct sip_hdr *hdr, const struct sip_msg *msg,
		   void *arg)
{
	(void)hdr;
	(void)msg;
	++*static_cast<uint32_t *>(arg);
	return false;
}

// Receives the outcome of each registration request, refreshes included. An error means there is
// no usable answer, so msg is not read on that path; answers below 200 are provisional and change
// neither status nor events.
void register_handler(int err, const struct sip_msg *msg, void *arg)
{
	auto *reg = static_cast<struct reg *>(arg);
	struct ua *ua = reg->ua;
	const char *aor = account_aor(ua->acc);

	if (err) {
		eng_warning("%s: Register: %m\n", aor, err);
		reg->scode = 999;
		ua_event_raise(ua, UA_EVENT_REGISTER_FAIL, nullptr, "%m", err);
		return;
	}

	const struct sip_hdr *hdr = sip_msg_hdr(msg, SIP_HDR_SERVER);
	// The old text is replaced only when the answer names a server; without the header the earlier
	// name stays.
	if (hdr) {
		reg->srv = static_cast<char *>(mem_deref(reg->srv));
		(void)pl_strdup(&reg->srv, &hdr->val);
	}

	if (200 <= msg->scode && msg->scode <= 299) {
		uint32_t n_bindings = 0;
		(void)sip_msg_hdr_apply(msg, true, SIP_HDR_CONTACT,
					count_contact, &n_bindings);

		// Only a mark that a socket exists: 0 for yes, -1 for no. It is not a descriptor number.
		reg->sipfd = msg->sock ? 0 : -1;
		account_server_addr_add(ua->acc, &msg->src);
		reg->af = sa_af(&msg->dst);

		// Prints only when the status changed, so refreshes answered 200 again stay quiet although
		// the event is raised each time. The comparison needs the old status, which is why it is
		// stored afterwards.
		if (msg->scode != reg->scode) {
			ua_printf(ua, "{%d/%s/%s} %u %r (%s) [%u binding%s]\n",
				  reg->id, transp_name(msg->tp),
				  af_name(reg->af), msg->scode, &msg->reason,
				  reg->srv, n_bindings,
				  n_bindings == 1 ? "" : "s");
		}

		reg->scode = msg->scode;
		ua_event_raise(ua, UA_EVENT_REGISTER_OK, nullptr, "%u %r",
			       msg->scode, &msg->reason);
	}
	else if (msg->scode >= 300) {
		eng_warning("%s: %u %r (%s)\n", aor, msg->scode, &msg->reason,
			    reg->srv);
		reg->scode = msg->scode;
		reg->sipfd = -1;
		ua_event_raise(ua, UA_EVENT_REGISTER_FAIL, nullptr, "%u %r",
			       msg->scode, &msg->reason);
	}
}

}

// The list holds the new record. The flow is set to -1 by hand because the zeroed memory would
// read as an existing one.
int reg_add(struct list *lst, struct ua *ua, int regid)
{
	if (!lst || !ua)
		return EINVAL;

	auto *reg = static_cast<struct reg *>(
		mem_zalloc(sizeof(struct reg), reg_destructor));
	if (!reg)
		return ENOMEM;

	reg->ua = ua;
	reg->id = regid;
	reg->sipfd = -1;
	list_append(lst, &reg->le, reg);

	return 0;
}

// Starts a fresh registration client for one binding. The return value says only whether the
// request could be started; the server's verdict arrives later in register_handler.
int reg_register(struct reg *reg, const char *reg_uri, const char *params,
		 uint32_t regint, const char *outbound)
{
	const char *routev[1];
	struct account *acc;
	int err;

	if (!reg || !reg_uri)
		return EINVAL;

	acc = reg->ua->acc;
	// Zero makes reg_isok false until the new answer arrives, even if the binding was registered
	// before.
	reg->scode = 0;
	routev[0] = outbound;

	// The old client goes first, as the call below stores a new one in the same pointer.
	reg->sipreg = static_cast<struct sipreg *>(mem_deref(reg->sipreg));
	err = sipreg_register(&reg->sipreg, uag_sip(), reg_uri, acc->aor,
			      nullptr, acc->aor, regint, reg->ua->cuser,
			      outbound ? routev : nullptr, outbound ? 1 : 0,
			      reg->id, account_auth, acc, true,
			      register_handler, reg,
			      str_isset(params) ? params : nullptr,
			      "Allow: %s\r\n", ua_allowed_methods());

	return err;
}

// Sends nothing explicitly: releasing the client is what ends the registration. The status fields
// are reset at once.
void reg_unregister(struct reg *reg)
{
	if (!reg)
		return;

	reg->scode = 0;
	reg->sipfd = -1;
	reg->af = 0;
	reg->sipreg = static_cast<struct sipreg *>(mem_deref(reg->sipreg));
}

// Both special values, 0 for no answer and 999 for a transport error, fall outside the range and
// count as not registered.
bool reg_isok(const struct reg *reg)
{
	return reg && 200 <= reg->scode && reg->scode <= 299;
}

uint16_t reg_scode(const struct reg *reg)
{
	return reg ? reg->scode : 0;
}

// Builds the registrar URI and parameters once and starts every binding with them. An account with
// a registration interval of 0 does not register and gives -1, without raising an event.
int ua_register(struct ua *ua)
{
	struct account *acc;
	char *reg_uri = nullptr;
	char *params = nullptr;
	int err = 0;

	if (!ua)
		return EINVAL;

	acc = ua->acc;
	if (!account_regint(acc))
		return -1;

	/* Registrar: the account URI without user and password. Both texts
	 * are sized to fit, whatever their length. */
	{
		// Works on a copy, so clearing the user and password leaves the account's own URI intact.
		struct uri uri = acc->luri;
		uri.user = pl_null;
		uri.password = pl_null;
		err = re_sdprintf(&reg_uri, "%H", uri_encode, &uri);
		if (err)
			goto out;
	}

	// A q-value of "0.5" gives ";q=0.5"; without one the text is empty and reg_register passes
	// null instead.
	err = re_sdprintf(&params, "%s%s", acc->regq ? ";q=" : "",
			  acc->regq ? acc->regq : "");
	if (err)
		goto out;

	ua_event_raise(ua, UA_EVENT_REGISTERING, nullptr, nullptr);

	{
		unsigned i = 0;
		// The index runs along with the list, so the first binding uses outbound proxy 0, the
		// second proxy 1. The first failure ends the loop and is returned; bindings started before
		// it carry on.
		for (struct le *le = ua->regl.head; le; le = le->next, ++i) {
			auto *reg = static_cast<struct reg *>(le->data);
			const char *ob = account_outbound(acc, i);

			err = reg_register(reg, reg_uri, params,
					   account_regint(acc), ob);
			if (err) {
				eng_warning("SIP register failed: %m\n", err);
				break;
			}
		}
	}

out:
	mem_deref(reg_uri);
	mem_deref(params);
	return err;
}

int ua_unregister(struct ua *ua)
{
	if (!ua)
		return EINVAL;

	ua_event_raise(ua, UA_EVENT_UNREGISTERING, nullptr, nullptr);

	for (struct le *le = ua->regl.head; le; le = le->next)
		reg_unregister(static_cast<struct reg *>(le->data));

	// Raised straight after the loop, without waiting for the server to confirm.
	ua_event_raise(ua, UA_EVENT_UNREGISTER_OK, nullptr, nullptr);

	return 0;
}

bool ua_isregistered(const struct ua *ua)
{
	if (!ua)
		return false;

	// One accepted binding is enough to count as registered.
	for (struct le *le = ua->regl.head; le; le = le->next) {
		if (reg_isok(static_cast<const struct reg *>(le->data)))
			return true;
	}
	return false;
}
