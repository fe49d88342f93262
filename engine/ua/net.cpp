/*
 * Holds one process-wide record of the local IPv4 address and the DNS client, and keeps both
 * current with a repeating timer. net_init creates the client and finds a first address;
 * net_change then starts the timer, whose handler rereads the servers and the address and calls
 * back when the address differs. Writes to the address go through laddr_set under a mutex, so
 * another thread can copy it, while the engine thread reads it without locking. A pinned address
 * switches off the address part of the check only.
 */
#include "engine/ua/net.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/print.h"

extern "C" {
#include <re.h>
}

namespace {

constexpr uint32_t dns_max = 8;
constexpr uint32_t dns_debug_max = 4;

struct net_state {
	char ifname_cfg[64]; /* configured interface, empty: default route */
	char ifname[64];     /* interface of the current address */
	int af;
	struct sa laddr; /* guarded by laddr_lock for other threads */
	bool pinned;	 /* laddr is the configured SIP address */
	struct dnsc *dnsc;
	struct sa dnsv[dns_max];
	// Number of valid entries in dnsv, which mirrors the list last given to the DNS client.
	uint32_t dnsc_n;
	struct tmr tmr;
	uint32_t interval;
	net_change_h *ch;
	void *arg;
};

net_state net;
std::mutex laddr_lock;

void laddr_set(const struct sa *sa)
{
	std::lock_guard<std::mutex> g(laddr_lock);
	sa_cpy(&net.laddr, sa);
}

/* The system's DNS servers: 0 and *n filled, or an error. */
int system_dns_servers(struct sa *srvv, uint32_t *n)
{
	char domain[64] = "";
	return dns_srv_get(domain, sizeof(domain), srvv, n);
}

int dns_init(void)
{
	struct sa srvv[dns_max];
	uint32_t n = dns_max;

	// Unreadable system settings are not fatal: the client is created with an empty server list,
	// and a later dns_refresh can fill it.
	if (system_dns_servers(srvv, &n))
		n = 0;

	// Releases the client of an earlier net_init, so initialising again does not leak it.
	net.dnsc = (struct dnsc *)mem_deref(net.dnsc);
	int err = dnsc_alloc(&net.dnsc, NULL, srvv, n);
	if (err) {
		eng_warning("dns_init: %m\n", err);
		return err;
	}

	std::copy(srvv, srvv + n, net.dnsv);
	net.dnsc_n = n;
	return 0;
}

void dns_refresh(void)
{
	struct sa srvv[dns_max];
	uint32_t n = dns_max;

	/* The old list stays when the system cannot be asked. */
	if (system_dns_servers(srvv, &n))
		return;
	// The copy below is updated only once the client has accepted the list, so net_dns_servers
	// reports what the client really uses.
	if (!net.dnsc || dnsc_srv_set(net.dnsc, srvv, n))
		return;

	std::copy(srvv, srvv + n, net.dnsv);
	net.dnsc_n = n;
}

struct if_ipv4 {
	const char *ifname;
	struct sa *addr;
	bool found;
};

bool if_ipv4_handler(const char *ifname, const struct sa *sa, void *arg)
{
	struct if_ipv4 *e = (struct if_ipv4 *)arg;

	if (0 != str_cmp(ifname, e->ifname) || sa_af(sa) != AF_INET ||
	    !sa_isset(sa, SA_ADDR))
		return false;

	sa_cpy(e->addr, sa);
	e->found = true;
	// Returning true ends the walk over the interfaces, which makes the first match win.
	return true;
}

/* The first IPv4 address of the interface, a link-local one included:
 * libre's look-ups pass over link-local addresses, yet an interface whose
 * DHCP server never answered has nothing else, and it still is the one
 * that traffic leaves through. */
int if_ipv4_get(const char *ifname, struct sa *addr)
{
	struct if_ipv4 e = {ifname, addr, false};

	if (!str_isset(ifname))
		return EADDRNOTAVAIL;

	(void)net_if_apply(if_ipv4_handler, &e);

	return e.found ? 0 : EADDRNOTAVAIL;
}

/* The configured interface's address, or the default route's source
 * address and interface. ifname receives the interface's name. */
int address_read(struct sa *addr, char *ifname, size_t ifsz, bool report)
{
	int err;

	if (str_isset(net.ifname_cfg)) {
		err = net_if_getaddr(net.ifname_cfg, AF_INET, addr);
		if (err)
			err = if_ipv4_get(net.ifname_cfg, addr);
		if (err && report) {
			eng_notice("%s: could not get IPv4 address (%m)\n",
				   net.ifname_cfg, err);
			eng_warning("%s: could not get network address\n",
				    net.ifname_cfg);
		}
		if (err)
			return EADDRNOTAVAIL;
		str_ncpy(ifname, net.ifname_cfg, ifsz);
		return 0;
	}

	// Without a default route the name is emptied, and the fallback below then gives EADDRNOTAVAIL
	// instead of searching for a stale name.
	if (net_rt_default_get(AF_INET, ifname, ifsz))
		ifname[0] = '\0';

	err = net_default_source_addr_get(AF_INET, addr);
	if (err || !sa_isset(addr, SA_ADDR))
		err = if_ipv4_get(ifname, addr);

	return err;
}

void check_handler(void *)
{
	struct sa old, addr;
	char ifname[64] = "";

	// Rearmed before anything else, so the early returns below cannot end the periodic check. The
	// ull suffix makes the product 64 bits wide: 5000000 seconds is 5000000000 ms, more than 32
	// bits hold.
	tmr_start(&net.tmr, net.interval * 1000ull, check_handler, NULL);

	dns_refresh();

	/* A configured address stays whatever the default interface does. */
	if (net.pinned)
		return;

	sa_cpy(&old, &net.laddr);
	sa_init(&addr, AF_INET);

	if (address_read(&addr, ifname, sizeof(ifname), false))
		return;
	// Only the address is compared, not the port; an unchanged or unset one leaves the record and
	// the callback alone.
	if (!sa_isset(&addr, SA_ADDR) || sa_cmp(&addr, &old, SA_ADDR))
		return;

	sa_set_port(&addr, 0);
	str_ncpy(net.ifname, ifname, sizeof(net.ifname));
	laddr_set(&addr);

	eng_notice("local IPv4 address changed: %j -> %j\n", &old, &addr);

	// Called last, so the handler already reads the new address and interface name.
	if (net.ch)
		net.ch(net.arg);
}

const char *af_name(int af)
{
	switch (af) {

	case AF_UNSPEC:
		return "AF_UNSPEC";
	case AF_INET:
		return "AF_INET";
	default:
		return "???";
	}
}

}

int net_init(const char *ifname, int af)
{
	struct sa addr;
	char cur[64] = "";
	int err;

	// Must precede tmr_init below: a timer still running from an earlier start has to leave the
	// timer list before its fields are reset.
	tmr_cancel(&net.tmr);
	net.pinned = false;
	str_ncpy(net.ifname_cfg, ifname ? ifname : "", sizeof(net.ifname_cfg));
	net.ifname[0] = '\0';
	net.af = af;
	tmr_init(&net.tmr);

	err = dns_init();
	if (err)
		return err;

	// Loopback is the starting value. It remains when no interface was configured and no address
	// is found, and net_init still succeeds; a later check can replace it.
	sa_set_str(&addr, "127.0.0.1", 0);
	laddr_set(&addr);

	if (str_isset(net.ifname_cfg))
		eng_info("Binding to interface '%s'\n", net.ifname_cfg);

	if (0 == address_read(&addr, cur, sizeof(cur), true)) {
		sa_set_port(&addr, 0);
		laddr_set(&addr);
		str_ncpy(net.ifname, cur, sizeof(net.ifname));
	}
	else if (str_isset(net.ifname_cfg)) {
		// A configured interface is binding, so there is no fallback to another one. The DNS
		// client stays allocated until net_close or the next net_init.
		return EADDRNOTAVAIL;
	}

	/* One print, so no other line can come between its parts */
	if (sa_isset(&net.laddr, SA_ADDR))
		eng_info("Local network address: IPv4=%s:%j\n", net.ifname,
			 &net.laddr);
	else
		eng_info("Local network address:\n");

	return 0;
}

void net_change(uint32_t interval, net_change_h *ch, void *arg)
{
	net.interval = interval;
	net.ch = ch;
	net.arg = arg;

	if (interval)
		tmr_start(&net.tmr, interval * 1000ull, check_handler, NULL);
	else
		tmr_cancel(&net.tmr);
}

void net_close(void)
{
	tmr_cancel(&net.tmr);
	net.dnsc = (struct dnsc *)mem_deref(net.dnsc);
	net.dnsc_n = 0;
	net.ch = NULL;
	net.arg = NULL;
}

void net_laddr_pin(const struct sa *addr)
{
	struct sa a;

	// Clears only the flag: the record keeps its present address until a check finds a different
	// one.
	if (!addr || sa_af(addr) != AF_INET || !sa_isset(addr, SA_ADDR)) {
		net.pinned = false;
		return;
	}

	sa_cpy(&a, addr);
	sa_set_port(&a, 0);
	laddr_set(&a);
	net.pinned = true;
	eng_info("Local network address: IPv4=%j (configured)\n", &a);
}

const struct sa *net_laddr_pinned(void)
{
	// Points at the live record, not a copy, so later changes show through it.
	return net.pinned ? &net.laddr : NULL;
}

const struct sa *net_laddr_af(int af)
{
	return af == AF_INET ? &net.laddr : NULL;
}

int net_laddr_get(int af, struct sa *laddr)
{
	if (!laddr)
		return EINVAL;
	if (af != AF_INET)
		return EAFNOSUPPORT;

	std::lock_guard<std::mutex> g(laddr_lock);
	sa_cpy(laddr, &net.laddr);
	return 0;
}

struct dnsc *net_dnsc(void)
{
	return net.dnsc;
}

int net_dns_servers(struct sa *srvv, uint32_t *n)
{
	if (!srvv || !n)
		return EINVAL;

	*n = std::min(*n, net.dnsc_n);
	// With 6 servers known and room for 4, the first 4 are copied and *n is 4; with 2 known, *n
	// drops to 2.
	std::copy(net.dnsv, net.dnsv + *n, srvv);
	return 0;
}

int net_debug(struct re_printf *pf, void *)
{
	struct sa srvv[dns_debug_max];
	uint32_t n = dns_debug_max;
	int err;

	// Asks the system afresh, so the summary can differ from the list the DNS client holds, and it
	// shows at most 4 servers.
	if (system_dns_servers(srvv, &n))
		n = 0;

	err = re_hprintf(pf, "--- Network debug ---\n");
	// Results are OR-ed together: nonzero means some print failed, but the value need not be a
	// single error code.
	err |= re_hprintf(pf, " Preferred AF:  %s\n", af_name(net.af));
	err |= re_hprintf(pf, " Local IPv4: %9s - %j\n", net.ifname,
			  &net.laddr);
	err |= net_if_debug(pf, NULL);
	err |= net_rt_debug(pf, NULL);
	err |= re_hprintf(pf, " DNS Servers: (%u)\n", n);
	for (uint32_t i = 0; i < n; i++)
		err |= re_hprintf(pf, "   %u: %J\n", i, &srvv[i]);

	return err;
}
