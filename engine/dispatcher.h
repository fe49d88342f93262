#pragma once

/*
 * The per-pass hook of the engine's event loop: it first acts on a pending
 * restart or quit request (the pass that starts the stop takes no command,
 * so commands queued meanwhile wait for the restarted engine), otherwise
 * carries out at most one queued command. Engine thread only.
 */

#include <cstdint>

#include "engine/queues/Command.h"

void ProcessControlQueue(void);

/* Carries out one command against the running engine. */
void eng_dispatch(const Command &cmd);

/* The first call of a run stops gracefully (user agents un-register and end
 * their calls; the loop ends when the stack has closed); a later one
 * forces the stop and ends the loop. */
void app_exit(int signal);

/* The port of a paging target "host:port": the number when the text after
 * the colon is a decimal number from 1 to 65535, else 4000. */
uint16_t eng_paging_port(const char *text);
