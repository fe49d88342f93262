#pragma once

/*
 * Codec registry: the codecs that built-in modules and codec module
 * libraries offer, in registration order. Records stay owned by their
 * module; the registry only links them. Engine thread only.
 */

#include <cstdint>

#include "engine/modules/vorn_module.h"

struct list;

/* Appends the codec (a record already registered is left in place). */
void aucodec_register(struct aucodec *ac);
void aucodec_unregister(struct aucodec *ac);
/* First codec whose name matches without regard to case (NULL: any), whose
 * rate matches (0: any) and whose channel count matches (0: any). */
const struct aucodec *aucodec_find(const char *name, uint32_t srate,
				   uint32_t ch);
/* Each element's data is a struct aucodec. */
const struct list *aucodec_list(void);
