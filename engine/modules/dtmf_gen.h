#pragma once

/*
 * In-band DTMF: a queue of dual tones, each followed by a pause, played
 * sample by sample into the sending path while keys are queued.
 *
 * One writer (dtmf_gen_put, engine thread) and one reader
 * (dtmf_gen_next_sample, the audio source's thread): each index is written
 * by one side only, and an entry is complete before the write index moves
 * past it. A zeroed generator is an empty queue.
 */

#include <atomic>
#include <cstdint>

enum {
	DTMF_GEN_ENTRIES = 128,	  /* a key takes two: at most 63 keys */
	DTMF_GEN_DEFAULT_MS = 40, /* tone and pause length for 0 */
	DTMF_GEN_MAX_MS = 8191,
};

struct dtmf_gen_entry {
	float cos1;
	float cos2;
	float sin1;
	float sin2;
	uint16_t duration; /* samples */
};

struct dtmf_gen {
	struct dtmf_gen_entry entries[DTMF_GEN_ENTRIES];
	std::atomic<uint16_t> read;  /* entry being played */
	std::atomic<uint16_t> write; /* next free entry */
	float osc1_re;
	float osc2_re;
	float osc1_im;
	float osc2_im;
	int sample; /* samples produced of the current entry */
};

/* Queues the key's tone and a pause; 0 ms means 40 ms, more than 8191 ms
 * is cut. A key missing from the table plays silence. ENOMEM: the queue
 * is full; EINVAL: no generator or sample rate 0. */
int dtmf_gen_put(struct dtmf_gen *gen, char key, unsigned srate,
		 uint16_t tone_ms, uint16_t pause_ms);
bool dtmf_gen_is_empty(const struct dtmf_gen *gen);
/* The next sample of the queue; EINVAL (sample untouched) when empty. */
int dtmf_gen_next_sample(struct dtmf_gen *gen, int16_t *sample);
