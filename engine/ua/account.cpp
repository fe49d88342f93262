/*
 * Turns an account text and a password into a reference-counted account and answers questions
 * about it. account_alloc copies the text, decodes it into slices of that copy, sets defaults and
 * lets the parameters override them, then looks up the media modules by name. Later, addresses
 * reported through account_server_addr_add widen what account_hop_trusted accepts as a next hop,
 * while account_auth hands out the credentials without checking the hop itself. Nothing here
 * locks.
 */
#include "engine/ua/account.h"

#include <cctype>
#include <cstring>

#include "engine/print.h"
#include "engine/ua/aucodec.h"
#include "engine/ua/mnat.h"
#include "engine/ua/pl_num.h"

namespace {

// Also runs on a half-built account: mem_zalloc left unset pointers null, and mem_deref ignores
// null. The list is only unlinked, since its elements are embedded in the account and its codecs
// belong to the registry. laddr and luri need no release because they hold slices, not copies.
void destructor(void *arg)
{
	auto *acc = static_cast<struct account *>(arg);

	list_clear(&acc->aucodecl);
	mem_deref(acc->buf);
	mem_deref(acc->password);
	mem_deref(acc->dispname);
	mem_deref(acc->aor);
	mem_deref(acc->auth_user);
	mem_deref(acc->auth_pass);
	mem_deref(acc->mnatid);
	mem_deref(acc->mencid);
	mem_deref(acc->outbound[0]);
	mem_deref(acc->outbound[1]);
	mem_deref(acc->regq);
	mem_deref(acc->rtpkeep);
	mem_deref(acc->sipnat);
	mem_deref(acc->stun_user);
	mem_deref(acc->stun_pass);
	mem_deref(acc->stun_host);
}

/* A parameter that is present replaces *dst (which may be set already). */
int param_dstr(char **dst, const struct pl *params, const char *name)
{
	struct pl val;

	if (msg_param_decode(params, name, &val))
		return 0;

	mem_deref(*dst);
	*dst = nullptr;
	return pl_strdup(dst, &val);
}

// As with param_dstr, *v changes only when the parameter is present, which is why callers set
// their defaults first.
int param_u32(uint32_t *v, const struct pl *params, const char *name)
{
	struct pl val;

	if (msg_param_decode(params, name, &val))
		return 0;

	*v = pl_u32(&val);
	return 0;
}

// Fills the STUN user, password and host one by one, from stunserver where it gives them and from
// the account's own URI otherwise. With stunserver=stun:stun.example the host is stun.example, but
// user and password are the account's. The password must therefore be in laddr before this runs.
int stunsrv_decode(struct account *acc)
{
	const struct pl *params = &acc->laddr.params;
	struct pl srv;
	struct uri uri;
	int err = 0;

	// Zeroed parts count as not set, so without a stunserver parameter each choice below falls to
	// the account's URI.
	memset(&uri, 0, sizeof(uri));

	if (0 == msg_param_decode(params, "stunserver", &srv)) {
		eng_info("got stunserver: '%r'\n", &srv);

		err = uri_decode(&uri, &srv);
		if (err) {
			// A value that does not decode is only warned about. Clearing uri again drops any
			// parts decoded before the failure, so the fallbacks apply; a scheme other than stun,
			// in contrast, fails the whole account.
			eng_warning("%r: decode failed: %m\n", &srv, err);
			memset(&uri, 0, sizeof(uri));
			err = 0;
		}

		if (pl_isset(&uri.scheme) &&
		    0 != pl_strcasecmp(&uri.scheme, "stun")) {
			eng_warning("unknown scheme: %r\n", &uri.scheme);
			return EINVAL;
		}
	}

	const struct uri *luri = &acc->laddr.uri;
	const struct pl *user = pl_isset(&uri.user) ? &uri.user : &luri->user;
	const struct pl *pass =
		pl_isset(&uri.password) ? &uri.password : &luri->password;
	const struct pl *host = pl_isset(&uri.host) ? &uri.host : &luri->host;

	err |= pl_strdup(&acc->stun_user, user);
	if (pl_isset(pass))
		err |= pl_strdup(&acc->stun_pass, pass);
	err |= pl_strdup(&acc->stun_host, host);
	// The port has no fallback to the account's URI: it stays 0 when stunserver names none.
	acc->stun_port = uri.port;

	return err;
}

/* One item of audio_codecs: name, name/rate or name/rate/channels. */
void codec_add(struct account *acc, const char *item)
{
	// An item without a rate is looked up as 8000 Hz mono, and name/rate without channels as mono:
	// PCMU means PCMU/8000/1, while opus/48000/2 sets all three.
	char name[64];
	uint32_t srate = 8000;
	uint32_t ch = 1;
	struct pl pname, prate, pch = PL_INIT;
	struct pl pitem;

	pl_set_str(&pitem, item);
	// re_regex may match anywhere in the text, so the name must also begin where the item begins;
	// otherwise the whole item is taken as a name.
	if (0 == re_regex(pitem.p, pitem.l, "[^/]+/[0-9]+[/]*[0-9]*", &pname,
			  &prate, nullptr, &pch) &&
	    pname.p == pitem.p) {
		pl_strcpy(&pname, name, sizeof(name));
		/* Too long a number matches no codec instead of wrapping
		 * around onto one. */
		if (pl_num_u32(&prate, UINT32_MAX, &srate))
			srate = 0;
		if (pl_isset(&pch) && pl_num_u32(&pch, UINT8_MAX, &ch))
			ch = 0;
	}
	else {
		str_ncpy(name, item, sizeof(name));
	}

	const struct aucodec *ac = aucodec_find(name, srate, ch);
	if (!ac) {
		eng_warning("audio codec not found: %s/%u/%d\n", name, srate,
			    (int)ch);
		return;
	}

	// The list element comes from the account, not from the codec, so one codec can be in the
	// lists of several accounts. There is no bounds check here: the caller must ensure acc->acc is
	// below ACCOUNT_MAX_CODECS. An unknown codec has returned above and uses no slot.
	struct le *le = &acc->aucodec_le[acc->acc];
	acc->acv[acc->acc++] = ac;
	list_append(&acc->aucodecl, le, const_cast<struct aucodec *>(ac));
}

int audio_codecs_decode(struct account *acc)
{
	struct pl val;

	if (msg_param_decode(&acc->laddr.params, "audio_codecs", &val))
		return 0;

	/* Blanks separate items too, so the value runs to the next ';'. */
	const struct pl *params = &acc->laddr.params;
	const char *p = val.p;
	const char *end = val.p + val.l;
	while (end < params->p + params->l && *end != ';')
		++end;

	// Runs of commas and blanks count as one separator, so "opus/48000/2, PCMU" gives two items.
	// Once the table is full, the remaining items are ignored.
	while (p < end && acc->acc < ACCOUNT_MAX_CODECS) {
		while (p < end && (*p == ',' || *p == ' ' || *p == '\t'))
			++p;
		const char *start = p;
		while (p < end && *p != ',' && *p != ' ' && *p != '\t')
			++p;
		// Only separators were left, so there is no further item.
		if (p == start)
			break;

		/* Each item is cut to 63 characters. */
		char item[64];
		size_t n = (size_t)(p - start);
		if (n > sizeof(item) - 1)
			n = sizeof(item) - 1;
		memcpy(item, start, n);
		item[n] = '\0';

		codec_add(acc, item);
	}

	return 0;
}

int sip_params_decode(struct account *acc)
{
	const struct pl *params = &acc->laddr.params;
	// param_u32 writes 32 bits but the field has 8, so the value goes through a local. It starts
	// from the current value to keep it when the parameter is absent.
	uint32_t dtmf = acc->dtmf_tx_format;
	int err = 0;

	err |= param_u32(&acc->regint, params, "regint");
	err |= param_dstr(&acc->regq, params, "regq");
	err |= param_u32(&acc->answer_any, params, "answer_any");
	err |= param_u32(&dtmf, params, "dtmf_tx_format");
	acc->dtmf_tx_format = (uint8_t)(dtmf & 0xff);

	for (unsigned i = 0; i < 2; ++i) {
		char name[16];
		re_snprintf(name, sizeof(name), "outbound%u", i + 1);
		err |= param_dstr(&acc->outbound[i], params, name);
	}
	// The unnumbered name is only a fallback: outbound1 wins when both are given.
	if (!acc->outbound[0])
		err |= param_dstr(&acc->outbound[0], params, "outbound");

	err |= param_dstr(&acc->sipnat, params, "sipnat");

	err |= param_dstr(&acc->auth_user, params, "auth_user");
	// Without auth_user, the user part of the account's URI answers challenges.
	if (!acc->auth_user && pl_isset(&acc->laddr.uri.user))
		err |= pl_strdup(&acc->auth_user, &acc->laddr.uri.user);

	if (pl_isset(&acc->laddr.dname))
		err |= pl_strdup(&acc->dispname, &acc->laddr.dname);

	return err;
}

// Without the parameter the mode stays ANSWERMODE_MANUAL, the zero value from the allocation. An
// unknown word gives the same mode with a warning and does not fail the account.
void answermode_decode(struct account *acc)
{
	struct pl val;

	if (msg_param_decode(&acc->laddr.params, "answermode", &val))
		return;

	if (0 == pl_strcasecmp(&val, "manual"))
		acc->answermode = ANSWERMODE_MANUAL;
	else if (0 == pl_strcasecmp(&val, "early"))
		acc->answermode = ANSWERMODE_EARLY;
	else if (0 == pl_strcasecmp(&val, "auto"))
		acc->answermode = ANSWERMODE_AUTO;
	else {
		eng_warning("answermode: unknown (%r)\n", &val);
		acc->answermode = ANSWERMODE_MANUAL;
	}
}

int media_decode(struct account *acc)
{
	const struct pl *params = &acc->laddr.params;
	int err = 0;

	err |= param_dstr(&acc->mencid, params, "mediaenc");
	err |= param_dstr(&acc->mnatid, params, "medianat");
	err |= param_dstr(&acc->rtpkeep, params, "rtpkeep");
	err |= param_u32(&acc->ptime, params, "ptime");

	return err;
}

/* Whether two hosts name the same machine: equal IP addresses, or equal
 * names without regard to case. */
bool host_equal(const struct pl *a, const struct pl *b)
{
	struct sa sa_a, sa_b;

	// sa_set fails on a host name, so addresses are compared only when both sides are numeric.
	// This makes different spellings of one IPv6 address equal; ports are left out with SA_ADDR.
	if (0 == sa_set(&sa_a, a, 0) && 0 == sa_set(&sa_b, b, 0))
		return sa_cmp(&sa_a, &sa_b, SA_ADDR);

	return 0 == pl_casecmp(a, b);
}

// A port of 0 means the URI named none: transport=tls then gives 5061, any other or no transport
// 5060.
uint16_t port_or_default(uint16_t port, const struct pl *params)
{
	if (port)
		return port;
	struct pl tp;
	if (0 == msg_param_decode(params, "transport", &tp) &&
	    0 == pl_strcasecmp(&tp, "tls"))
		return 5061;
	return 5060;
}

bool uri_is_hop(const struct uri *uri, const struct pl *host, uint16_t port)
{
	return host_equal(&uri->host, host) &&
	       port_or_default(uri->port, &uri->params) == port;
}

}

int account_alloc(struct account **accp, const char *sipaddr, const char *pass)
{
	struct account *acc;
	struct pl pl;
	int err = 0;

	if (!accp || !sipaddr)
		return EINVAL;

	acc = static_cast<struct account *>(
		mem_zalloc(sizeof(*acc), destructor));
	if (!acc)
		return ENOMEM;

	err = str_dup(&acc->buf, sipaddr);
	if (pass && *pass)
		err |= str_dup(&acc->password, pass);
	if (err)
		goto out;

	// Decoding yields slices of acc->buf rather than of the caller's string, so the caller may
	// free its text afterwards, and buf must stay unchanged as long as the account lives.
	pl_set_str(&pl, acc->buf);
	err = sip_addr_decode(&acc->laddr, &pl);
	if (err) {
		eng_warning("invalid SIP address: `%r'\n", &pl);
		goto out;
	}

	/* The password never appears in the text; it joins the URI here. */
	pl_set_str(&acc->laddr.uri.password, acc->password);
	acc->luri = acc->laddr.uri;
	acc->luri.password = pl_null;

	{
		// Printed from a copy, because luri itself must keep its parameters: uri_is_hop reads the
		// transport from them.
		struct uri aor = acc->luri;
		aor.params = pl_null;
		aor.headers = pl_null;
		err = re_sdprintf(&acc->aor, "%H", uri_encode, &aor);
		if (err)
			goto out;
	}

	// Defaults must precede the decoding below, which overwrites them only where a parameter is
	// present. The registration interval starts at a random value from 3600 to 3855 seconds.
	acc->ptime = 20;
	acc->regint = 3600 + (rand_u32() & 0xff);

	err |= sip_params_decode(acc);
	answermode_decode(acc);
	err |= audio_codecs_decode(acc);
	err |= media_decode(acc);
	if (err)
		goto out;

	if (pl_isset(&acc->laddr.uri.password)) {
		err = pl_strdup(&acc->auth_pass, &acc->laddr.uri.password);
		if (err)
			goto out;
	}

	// STUN settings are decoded only when medianat is given, so a bad stunserver scheme cannot
	// fail an account without it. An unknown medianat or mediaenc name leaves a null pointer and a
	// warning, and the account is still created.
	if (acc->mnatid) {
		err = stunsrv_decode(acc);
		if (err)
			goto out;

		acc->mnat = medianat_find(acc->mnatid);
		if (!acc->mnat)
			eng_warning("medianat not found: %s\n", acc->mnatid);
	}

	if (acc->mencid) {
		acc->menc = mediaenc_find(acc->mencid);
		if (!acc->menc)
			eng_warning("mediaenc not found: %s\n", acc->mencid);
	}

out:
	// On failure the destructor releases whatever was filled in so far, and *accp is left
	// untouched.
	if (err)
		mem_deref(acc);
	else
		*accp = acc;

	return err;
}

int account_auth(char **username, char **password, const char *realm,
		 void *arg)
{
	auto *acc = static_cast<struct account *>(arg);
	int err;
	(void)realm;

	if (!acc || !username || !password)
		return EINVAL;

	*username = static_cast<char *>(mem_ref(acc->auth_user));

	/* An account without a password still answers the challenge, with
	 * an empty one: servers may take the user alone. */
	if (acc->auth_pass) {
		*password = static_cast<char *>(mem_ref(acc->auth_pass));
		return 0;
	}

	// If this copy fails, the reference already taken on the user is given back and *username
	// becomes null, so the caller has nothing to release.
	err = str_dup(password, "");
	if (err)
		*username = static_cast<char *>(mem_deref(*username));

	return err;
}

// Addresses compare with their port, so one host answering from two ports takes two entries. An
// address already known keeps its place and does not become newer.
void account_server_addr_add(struct account *acc, const struct sa *addr)
{
	if (!acc || !addr || !sa_isset(addr, SA_ALL))
		return;

	for (uint32_t i = 0; i < acc->srv_addrc; ++i) {
		if (sa_cmp(&acc->srv_addrv[i], addr, SA_ALL))
			return;
	}

	// Shifting down drops the oldest entry: a full table A B C D becomes B C D E. The ranges
	// overlap, hence memmove.
	if (acc->srv_addrc == ACCOUNT_MAX_SERVER_ADDRS) {
		memmove(&acc->srv_addrv[0], &acc->srv_addrv[1],
			sizeof(acc->srv_addrv[0]) *
				(ACCOUNT_MAX_SERVER_ADDRS - 1));
		--acc->srv_addrc;
	}
	acc->srv_addrv[acc->srv_addrc++] = *addr;
}

bool account_hop_trusted(const struct account *acc, const struct pl *host,
			 uint16_t port)
{
	struct sa hop;

	if (!acc || !pl_isset(host))
		return false;

	// Only a numeric host can match a learned address, and its port must match too. A host name
	// skips this step and is compared with the configured URIs below.
	if (0 == sa_set(&hop, host, port)) {
		for (uint32_t i = 0; i < acc->srv_addrc; ++i) {
			if (sa_cmp(&acc->srv_addrv[i], &hop, SA_ALL))
				return true;
		}
	}

	if (uri_is_hop(&acc->luri, host, port))
		return true;

	// An outbound text that does not decode as a URI is passed over and cannot match.
	for (const char *ob : acc->outbound) {
		if (!ob)
			continue;

		struct uri uri;
		struct pl pl;
		pl_set_str(&pl, ob);
		if (0 == uri_decode(&uri, &pl) && uri_is_hop(&uri, host, port))
			return true;
	}

	return false;
}

const struct list *account_aucodecl(const struct account *acc)
{
	if (acc && !list_isempty(&acc->aucodecl))
		return &acc->aucodecl;

	// This is the registry's live list, so codecs registered later show up in it.
	return aucodec_list();
}

const char *account_aor(const struct account *acc)
{
	return acc ? acc->aor : nullptr;
}

const struct uri *account_luri(const struct account *acc)
{
	return acc ? &acc->luri : nullptr;
}

const char *account_dispname(const struct account *acc)
{
	return acc ? acc->dispname : nullptr;
}

uint32_t account_regint(const struct account *acc)
{
	return acc ? acc->regint : 0;
}

uint32_t account_ptime(const struct account *acc)
{
	return acc ? acc->ptime : 0;
}

enum answer_mode account_answermode(const struct account *acc)
{
	return acc ? acc->answermode : ANSWERMODE_MANUAL;
}

uint8_t account_dtmf_tx_format(const struct account *acc)
{
	return acc ? acc->dtmf_tx_format : 0;
}

const char *account_outbound(const struct account *acc, unsigned ix)
{
	return (acc && ix < 2) ? acc->outbound[ix] : nullptr;
}

const struct mnat *account_mnat(const struct account *acc)
{
	return acc ? acc->mnat : nullptr;
}

const char *account_rtpkeep(const struct account *acc)
{
	return acc ? acc->rtpkeep : nullptr;
}

int account_debug(struct re_printf *pf, const struct account *acc)
{
	if (!acc)
		return 0;

	return re_hprintf(pf,
			  "address: %s\naor: %s\nauth_user: %s\nregint: %u\n"
			  "ptime: %u\nmedianat: %s\n",
			  acc->buf, acc->aor, acc->auth_user, acc->regint,
			  acc->ptime, acc->mnatid);
}
