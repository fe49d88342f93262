#pragma once

/*
 * Media NAT by STUN (module "stun", type "mnat"): finds the public address
 * of every RTP and RTCP socket of a call with Binding requests to a STUN
 * server, writes it into the call's SDP as the address the peer must send
 * to, keeps the NAT bindings open with a Binding request every 30 s and
 * tells the call once all its media have their public addresses.
 * Engine thread only.
 */

#include "engine/modules/vorn_module.h"

#include <cstdint>

/* Module record; init registers "stun" as a media NAT, close releases it. */
extern const struct vorn_mod_export exports_stun;

/* Retransmission of the Binding requests of media created afterwards: first
 * timeout in ms and number of tries before a server counts as silent
 * (libre's 500 ms and 7 unless set). Tests shorten it. */
void stunnat_timing_set(uint32_t rto_ms, uint32_t tries);
