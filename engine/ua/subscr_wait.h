#pragma once

/*
 * How long a contact subscription waits before it subscribes again, in
 * seconds. Pure functions.
 */

#include <cstdint>

struct pl;

/*
 * After a NOTIFY that ended the subscription with a Subscription-State:
 * by its reason (libre's enum sipevent_reason, or -1 when none was given)
 * "deactivated" or "timeout" 5; "rejected" or "noresource" 3600;
 * "probation", "giveup" or none 300, or the Retry-After value when it is
 * given and larger than 299.
 */
uint32_t subscr_wait_reason(int reason, const struct pl *retry_after);

struct sipevent_substate;
/* The same for a decoded Subscription-State. libre stores -1 in its reason
 * enum when none was given, which is read here as the integer it is. */
uint32_t subscr_wait_substate(const struct sipevent_substate *ss);

/* After failc failures in a row: 1 → 30, 2 → 300, 3 → 3600, else 86400. */
uint32_t subscr_wait_failures(unsigned failc);
