#pragma once

/*
 * The "presence" module: subscribes to the presence of every contact whose
 * line ends with ";presence=p2p" and answers other parties' presence
 * subscriptions with our own fixed status, "open". Engine thread only.
 */

#include "engine/modules/vorn_module.h"

struct contact;

extern const struct vorn_mod_export exports_presence;

/* Drops every presence subscription (the stack unsubscribes them). */
void presence_unsubscribe_all(void);

/* Failures in a row and the delay (ms) the timer of a contact's
 * subscription was set to (-1 / 0 without one). */
int presence_failures(const struct contact *c);
uint64_t presence_wait_ms(const struct contact *c);
