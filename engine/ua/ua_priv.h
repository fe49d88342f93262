#pragma once

/*
 * The user agent's own records, shared by its source files (ua.cpp,
 * ua_reg.cpp, ua_incoming.cpp, ua_call_events.cpp). Not for other modules.
 */

#include <cstdint>

extern "C" {
#include <re.h>
}

#include "engine/ua/ua.h"

struct play;

enum { UA_MAX_EXTENSIONS = 8 };

struct ua {
	struct le le;	 /* in uag.ual */
	struct ua **uap; /* the owner's pointer, emptied at the end */
	struct account *acc;
	struct list regl;   /* struct reg, one per binding */
	struct list calls;  /* struct call, oldest first */
	struct play *play;  /* ring slot */
	struct play *play2; /* PLAY command slot */
	struct pl extensionv[UA_MAX_EXTENSIONS];
	size_t extensionc;
	char *cuser;
	int af;
};

struct reg {
	struct le le;
	struct ua *ua;
	struct sipreg *sipreg;
	int id;
	uint16_t scode; /* 0 before an answer, 999 transport error */
	char *srv;	/* Server header of the last answer */
	int sipfd;	/* flow of the last 2xx, -1 when none */
	int af;
};

/* Registration clients of one user agent. */
int reg_add(struct list *lst, struct ua *ua, int regid);
int reg_register(struct reg *reg, const char *reg_uri, const char *params,
		 uint32_t regint, const char *outbound);
void reg_unregister(struct reg *reg);
bool reg_isok(const struct reg *reg);
uint16_t reg_scode(const struct reg *reg);

/* Incoming requests outside any dialog and INVITE admission. */
bool ua_request_handler(const struct sip_msg *msg, void *arg);
void ua_invite_handler(const struct sip_msg *msg, void *arg);

/* Creates a call of ua (the UA's list holds it). msg: the incoming INVITE
 * or NULL; xcall: the call whose transfer creates this one, or NULL. */
int ua_call_alloc(struct call **callp, struct ua *ua,
		  const struct sip_msg *msg, struct call *xcall,
		  const char *local_uri);
void ua_add_extension(struct ua *ua, const char *extension);
bool ua_has_extension(const struct ua *ua, const struct pl *tag);
