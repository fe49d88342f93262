#pragma once

/*
 * Subscriptions of the monitored contacts to one event package, kept
 * alive and retried on their own: the common part of the presence and the
 * dialog-info subscribers. Engine thread only.
 */

#include <cstddef>
#include <cstdint>

struct contact;
struct list;
struct mbuf;
struct sip;
struct sip_msg;

struct subscr_pkg {
	const char *name;  /* in log lines: "presence", "dialog-info" */
	const char *event; /* event package: "presence", "dialog" */
	const char *ctype; /* the one body type read */
	const char *param; /* contact parameter asking for it */
	/* Reads a NOTIFY body: 0 and the contact's state updated (after the
	 * 200 went out), or an error when the body was refused. */
	int (*read)(const char *body, size_t len, void *doc);
	void (*apply)(struct contact *c, const void *doc);
	size_t doc_size;
	/* The contact lost its subscription: its state becomes unknown. */
	void (*lost)(struct contact *c);
};

enum {
	SUBSCR_EXPIRES = 600,
	SUBSCR_FIRST_MS = 1000,
};

/* For every contact whose line asks for the package, a subscription
 * record in subl that subscribes after 1000 ms. */
int subscr_start_all(struct list *subl, const struct subscr_pkg *pkg);

/* Drops every subscription of subl (the stack unsubscribes them). */
void subscr_flush(struct list *subl);

/* The number of failures in a row of the subscription of that contact
 * (-1 when it has none), and the delay its timer was last set to in ms
 * (0: not running). For tests and the debug output. */
int subscr_failures(const struct list *subl, const struct contact *c);
uint64_t subscr_wait_ms(const struct list *subl, const struct contact *c);
