#pragma once

/*
 * GSM 06.10 full rate (payload type 3) on libgsm, 8000 Hz mono: exactly
 * one 160-sample (20 ms) frame per 33-byte packet.
 */

#include "engine/modules/vorn_module.h"

/* init registers GSM/8000/1; close unregisters it. */
extern const struct vorn_mod_export exports_gsm;
