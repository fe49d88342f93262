#pragma once

/*
 * Network helper: the local IPv4 address (of the configured interface, or
 * the default route's source address), the DNS client with the system's
 * servers (/etc/resolv.conf), and a periodic check that refreshes the
 * servers and notices a changed address.
 *
 * Engine thread only, except net_laddr_get (any thread).
 */

#include <cstdint>

struct sa;
struct dnsc;
struct re_printf;

typedef void(net_change_h)(void *arg);

/* ifname: interface to take the address from (NULL or empty: the default
 * route's); af: preferred family (AF_INET, AF_INET6 or AF_UNSPEC).
 * EADDRNOTAVAIL: the interface has no IPv4 address. */
int net_init(const char *ifname, int af);
/* interval in seconds; 0 stops the check. ch is called (with arg) on the
 * engine thread after the address changed. */
void net_change(uint32_t interval, net_change_h *ch, void *arg);
void net_close(void);

/* Pins the local address to the configured SIP address (its port is
 * dropped): SDP, media sockets and the SIP transport then all use it, and
 * the periodic check no longer replaces it with the default interface's.
 * NULL, or an address without an IPv4 address, leaves the default
 * interface's. net_init unpins. */
void net_laddr_pin(const struct sa *addr);
/* The pinned address (port 0), or NULL when none was configured. */
const struct sa *net_laddr_pinned(void);

/* AF_INET: the local IPv4 address record (port 0); any other family: NULL.
 * Engine thread: the record changes with every check. */
const struct sa *net_laddr_af(int af);
/* A copy of the local address for other threads (the settings window):
 * 0, or EAFNOSUPPORT for any family but AF_INET. */
int net_laddr_get(int af, struct sa *laddr);

struct dnsc *net_dnsc(void);
/* The servers the DNS client uses now: in *n the room in srvv, out the
 * count copied. */
int net_dns_servers(struct sa *srvv, uint32_t *n);

/* Network summary: family, address, interfaces, routes, DNS servers. */
int net_debug(struct re_printf *pf, void *unused);
