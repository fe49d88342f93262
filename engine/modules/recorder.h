#pragma once

/*
 * recorder: writes the audio of the current call to a WAV file (44-byte
 * RIFF/WAVE header, 16-bit PCM at the stream's sample rate; the sizes are
 * written when the file is closed).
 *
 * The filter's two sides only append their blocks to a buffer each; a
 * worker thread per stream drains both every 50 ms and writes them: one
 * channel with the sent side, the received side or both mixed, or two
 * channels with the sent side left and the received side right. A stereo
 * stream is never recorded.
 *
 * A start request is taken by the next stream worker that finds it; the
 * file is closed when the stream ends. Setting up a stream's filters drops
 * a request made before, so a recording starts only once audio runs.
 *
 * recorder_start and recorder_pause run on the engine thread; the state
 * handler is called from the worker (states 1 and 2) and from the thread
 * that releases the stream (state 0).
 */

#include <cstddef>
#include <cstdint>

#include "engine/modules/vorn_module.h"

struct aufilt_enc_st;

/* init creates the recorder lock and registers the filter "recorder";
 * close unregisters it and releases the lock. */
extern const struct vorn_mod_export exports_recorder;

enum recorder_state {
	RECORDER_STOPPED = 0, /* the file was closed */
	RECORDER_RECORDING = 1,
	RECORDER_PAUSED = 2,
};

/* Mono recordings: which side goes into the file. */
enum recorder_side {
	RECORDER_SIDE_MIXED = 0, /* any value other than the two below */
	RECORDER_SIDE_SENT = 1,
	RECORDER_SIDE_RECEIVED = 2,
};

enum {
	RECORDER_FILE_MAX = 511, /* longest file name kept */
	RECORDER_HEADER_SIZE = 44,
};

/* The recorder argument identifies the stream's recording. */
struct recorder;
typedef void(recorder_state_h)(struct recorder *rec, uint8_t state);

/* Installs the handler of state changes (NULL: none). */
void recorder_set_state_handler(recorder_state_h *h);

/* Asks for a recording into file (cut to RECORDER_FILE_MAX characters)
 * with 1 or 2 channels and, for one channel, the side. While a request is
 * pending or a file is written, only clears the pause (a resume); the new
 * name and format are not taken. Returns -1 when the module is not loaded,
 * else 0. */
int recorder_start(const char *file, unsigned channels, uint8_t side);

/* Suspends writing: the paused time is missing from the file. */
void recorder_pause(void);

/* The sum of a sent and a received sample in a mixed recording, held to
 * 16 bits so that loud speech on both sides clips instead of wrapping
 * around into clicks. */
int16_t recorder_mix(int16_t sent, int16_t received);

/* Bytes of a stream's audio not yet taken by its worker, both sides
 * together (st: the stream's sending-side recorder state). For
 * diagnostics and tests. */
size_t recorder_pending(const struct aufilt_enc_st *st);
