#pragma once

/*
 * Header fields of a received SIP message that libre does not interpret:
 * Alert-Info (distinctive ringing), Call-Info's answer-after parameter
 * (automatic answer), Access-URL with its mode, and P-Asserted-Identity.
 * All slices point into the message, which must outlive the extras.
 *
 * The header lines are read in the order of the message; every reading
 * overwrites the previous one. An Alert-Info, Call-Info or
 * P-Asserted-Identity line is read element by element, and a line of more
 * than one element once more as a whole after its last element.
 */

#include <cstdint>

extern "C" {
#include <re.h>
}

enum access_url_mode {
	ACCESS_URL_MODE_NONE = 0, /* not given or not recognised */
	ACCESS_URL_MODE_PASSIVE = 1,
	ACCESS_URL_MODE_ACTIVE = 2,
};

struct sipmsg_access_url {
	struct pl
		uri; /* inside the angle brackets; empty without the header */
	int mode;    /* enum access_url_mode */
};

struct sipmsg_extras {
	int32_t answer_after; /* seconds; -1 when no usable value was given */
	struct pl alert_info;
	struct sipmsg_access_url access_url;
	struct sip_addr pai;
	bool pai_set; /* a P-Asserted-Identity value decoded */
};

/* Fills the extras from a decoded message. A malformed Access-URL line is
 * skipped (the rest of the message still counts); an undecodable
 * P-Asserted-Identity element prints a warning and is skipped. */
void sipmsg_extras_decode(struct sipmsg_extras *ex, const struct sip_msg *msg);

/* The value of "name=value" anywhere in the text, without a ';' needed in
 * front; the name is compared without regard to case. 0 or ENOENT. */
int msg_param_decode_any(const struct pl *text, const char *name,
			 struct pl *val);

/* answer-after of one Call-Info reading: the seconds, or -1 when the
 * parameter is missing, is not a plain decimal number, or is 2^31 or more. */
int32_t answer_after_decode(const struct pl *callinfo);

/* An Access-URL header (name compared without regard to case): 0 and the
 * URI and mode; EINVAL when the value holds no URI in angle brackets;
 * ENOENT for a header of another name. The record is changed only on 0. */
int access_url_decode(struct sipmsg_access_url *au, const struct pl *name,
		      const struct pl *val);
