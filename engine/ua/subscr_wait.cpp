#include "engine/ua/subscr_wait.h"
#include "engine/ua/pl_num.h"

#include <cstring>

extern "C" {
#include <re.h>
}

uint32_t subscr_wait_reason(int reason, const struct pl *retry_after)
{
	uint32_t wait = 300;

	switch (reason) {
	case SIPEVENT_DEACTIVATED:
	case SIPEVENT_TIMEOUT:
		return 5;
	case SIPEVENT_REJECTED:
	case SIPEVENT_NORESOURCE:
		return 3600;
	default:
		break;
	}

	if (pl_isset(retry_after)) {
		/* Longer than the longest wait of our own is no wait worth
		 * keeping to; a number too long for 32 bits must not wrap
		 * around to a short one. */
		uint32_t ra = pl_num_clamp(retry_after, 0, 86400, 0);
		if (ra > 299)
			wait = ra;
	}
	return wait;
}

uint32_t subscr_wait_failures(unsigned failc)
{
	switch (failc) {
	case 1:
		return 30;
	case 2:
		return 300;
	case 3:
		return 3600;
	default:
		return 86400;
	}
}

uint32_t subscr_wait_substate(const struct sipevent_substate *ss)
{
	int reason;

	static_assert(sizeof(reason) == sizeof(ss->reason),
		      "reason is an int");
	memcpy(&reason, &ss->reason, sizeof(reason));
	return subscr_wait_reason(reason, &ss->retry_after);
}
