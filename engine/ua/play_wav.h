#pragma once

/*
 * WAV reading for the tone player, through librem's WAV reader. Kept apart
 * from the player because librem's sample-format names clash with those of
 * our device registry (engine/ua/audev.h).
 */

#include <cstdint>

struct mbuf;

/* Reads the whole file as 16-bit linear samples in host order: 16-bit PCM
 * as stored, A-law and u-law expanded; any other format is ENOTSUP (or
 * librem's own error for a file it cannot read). *mbp gets a new buffer
 * positioned at its start. */
int play_wav_read(struct mbuf **mbp, uint32_t *srate, uint8_t *ch,
		  const char *path);
