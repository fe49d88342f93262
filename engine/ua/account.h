#pragma once

/*
 * The account of a user agent, decoded from its account text: a SIP
 * name-addr with the account's URI followed by parameters, for example
 *
 *   "Alice" <sip:alice@pbx.example;transport=tcp>;regint=600;ptime=20
 *
 * plus the password, which is given beside the text. Reference counted
 * (mem_deref releases it); every text is the account's own copy, NULL when
 * not given. Engine thread only.
 */

#include <cstdint>

extern "C" {
#include <re.h>
}

struct list;
struct mnat;
struct menc;

enum answer_mode {
	ANSWERMODE_MANUAL = 0,
	ANSWERMODE_EARLY = 1,
	ANSWERMODE_AUTO = 2,
};

enum dtmf_tx_format {
	DTMF_FORMAT_RFC2833 = 0,  /* RTP telephone events */
	DTMF_FORMAT_SIP_INFO = 1, /* INFO application/dtmf-relay */
	DTMF_FORMAT_INBAND = 2,	  /* tones in the audio */
};

enum { ACCOUNT_MAX_CODECS = 16, ACCOUNT_MAX_SERVER_ADDRS = 4 };

struct account {
	char *buf;	       /* the whole account text */
	char *password;	       /* the password given beside it */
	struct sip_addr laddr; /* decoded text; points into buf */
	struct uri luri;       /* laddr's URI without password */
	char *dispname;
	char *aor; /* luri without password, params, headers */
	enum answer_mode answermode;
	const struct aucodec
		*acv[ACCOUNT_MAX_CODECS]; /* audio_codecs, in order */
	uint32_t acc;			  /* number of entries in acv */
	struct le aucodec_le[ACCOUNT_MAX_CODECS];
	struct list aucodecl; /* the same codecs as a list (see
				 account_aucodecl) */
	char *auth_user;
	char *auth_pass;
	char *mnatid; /* medianat */
	char *mencid; /* mediaenc */
	const struct mnat *mnat;
	const struct menc *menc;
	char *outbound[2]; /* outbound1 (or outbound), outbound2 */
	uint32_t ptime;	   /* ms */
	uint32_t regint;   /* s, 0: no registration */
	char *regq;
	char *rtpkeep;
	char *sipnat;
	char *stun_user;
	char *stun_pass;
	char *stun_host;
	uint16_t stun_port;
	uint32_t answer_any;
	uint8_t dtmf_tx_format; /* enum dtmf_tx_format, other values kept */

	/* Addresses the registrar answered REGISTER from: a registrar known
	 * by name is recognised by them (account_hop_trusted). */
	struct sa srv_addrv[ACCOUNT_MAX_SERVER_ADDRS];
	uint32_t srv_addrc;
};

/* Decodes the account text; pass may be NULL or empty (no password).
 * EINVAL without text or when it does not decode; ENOMEM. */
int account_alloc(struct account **accp, const char *sipaddr,
		  const char *pass);

/*
 * The authentication user and password (each with an extra reference) for
 * a challenge of any realm. ENOENT when the account has no password. arg is
 * the account. Used where the request surely went to the account's own
 * servers (the registration); requests to other peers check the next hop
 * first (account_hop_trusted).
 */
int account_auth(char **username, char **password, const char *realm,
		 void *arg);

/*
 * Whether a challenge to a request whose next hop is the given host and
 * port (0: the transport's default) may be answered with the account's
 * credentials: the hop must be the registrar (the host and port of the
 * account URI) or one of the outbound proxies. Hosts compare by their
 * address when both are IP addresses, else by name without regard to case;
 * an IP address also matches an address the registrar answered from.
 */
bool account_hop_trusted(const struct account *acc, const struct pl *host,
			 uint16_t port);

/* Remembers an address the registrar answered from (the oldest goes when
 * the table is full). */
void account_server_addr_add(struct account *acc, const struct sa *addr);

/* The account's codec list, or the list of all registered codecs when it is
 * empty or acc is NULL. Each element's data is a struct aucodec. */
const struct list *account_aucodecl(const struct account *acc);

/* Readers; NULL or 0 without account. */
const char *account_aor(const struct account *acc);
const struct uri *account_luri(const struct account *acc);
const char *account_dispname(const struct account *acc);
uint32_t account_regint(const struct account *acc);
uint32_t account_ptime(const struct account *acc);
enum answer_mode account_answermode(const struct account *acc);
uint8_t account_dtmf_tx_format(const struct account *acc);
const char *account_outbound(const struct account *acc, unsigned ix);
const struct mnat *account_mnat(const struct account *acc);
const char *account_rtpkeep(const struct account *acc);

int account_debug(struct re_printf *pf, const struct account *acc);
