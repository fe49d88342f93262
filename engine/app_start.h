#pragma once

/*
 * Engine start-up and close, run by the engine thread at the beginning and
 * end of each run: app_init brings up libre, fills the configuration record
 * from the settings and creates the user-agent layer with every handler;
 * app_start loads the codec modules of the profile's "modules" folder,
 * creates the user agent of the account and records the codec list;
 * app_close tears all of it down again. Results are 0 or an errno value.
 */

#include <string>

#include "config/UaConf.h"

int app_init(void);
/* ENOENT when no user agent could be created. */
int app_start(void);
void app_close(void);

/*
 * The account text handed to the user agent. EINVAL (with a log line that
 * names the field) when a field holds a character that would end the URI or
 * start a parameter of its own: ';', '<', '>', '"' or a control character in
 * the user, registrar, auth user, STUN server, outbound proxies or a codec
 * name.
 */
int app_account_line(const UaConf::Account &acc, std::string &out);

/*
 * The contact text of one monitored contact for the subscription layer;
 * EINVAL when the uri is empty, names no SIP URI but holds one of the
 * characters above, or holds '<', '>', '"' or a control character at all.
 */
int app_contact_line(const UaConf::Contact &contact,
		     const UaConf::Account &acc, std::string &out);
