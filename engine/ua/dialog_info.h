#pragma once

/*
 * The "dialog-info" module: subscribes to the dialog state (busy lamp) of
 * every contact whose line ends with ";dlginfo=p2p". Engine thread only.
 */

#include "engine/modules/vorn_module.h"

struct contact;

extern const struct vorn_mod_export exports_dialog_info;

/* Drops every dialog-info subscription (the stack unsubscribes them). */
void dialog_info_unsubscribe_all(void);

int dialog_info_failures(const struct contact *c);
uint64_t dialog_info_wait_ms(const struct contact *c);
