#pragma once

/*
 * G.711 codecs PCMU (mu-law, payload type 0) and PCMA (A-law, payload
 * type 8), 8000 Hz mono, one byte per sample. Stateless: neither codec has
 * an encoder or decoder update, so their states stay NULL.
 */

#include "engine/modules/vorn_module.h"

/* init registers PCMU, then PCMA; close unregisters PCMA, then PCMU. */
extern const struct vorn_mod_export exports_g711;
