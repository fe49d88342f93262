#pragma once

/*
 * What the two file sources (aufile, aufile_mm) share: loading a WAV file
 * whole into an audio buffer, producing one frame (resampled when the
 * file's rate differs from the stream's) and the end-of-file check on the
 * engine thread, which reports the end once through the error handler
 * (err 0, "end of file").
 *
 * Loading, the check and closing run on the engine thread; frames are
 * produced on the module's pacing thread.
 */

#include <cstddef>
#include <cstdint>

#include "engine/ua/audev.h"

extern "C" {
#include <re.h>
}

struct eaubuf;
struct SpeexResamplerState_;

struct aufile_core {
	const struct ausrc *as; /* referenced source record */
	struct tmr eof_tmr;
	struct eaubuf *aubuf; /* the whole file's samples */
	uint32_t ptime;	      /* ms */
	uint64_t frame_ns;    /* one stream frame, exactly */
	uint8_t ch;
	size_t sampc;	   /* stream frame, samples of all channels */
	size_t file_sampc; /* the same time span at the file's rate */
	struct SpeexResamplerState_ *rsmp; /* none when the rates agree */
	ausrc_read_h *rh;
	ausrc_error_h *errh;
	void *arg;
};

/* Clears the core and loads path for a stream with the parameters (whose
 * format becomes S16LE). 0, or the error after logging it; on an error
 * aufile_core_close still has to run. */
int aufile_core_load(struct aufile_core *c, const struct ausrc *as,
		     struct audev_prm *prm, const char *path, ausrc_read_h *rh,
		     ausrc_error_h *errh, void *arg);

/* Starts the 100 ms end-of-file check (engine thread). */
void aufile_core_eof_start(struct aufile_core *c);

/* One frame to the read handler. file_buf: file_sampc samples (used only
 * with a resampler); stream_buf: sampc samples. Pacing thread. */
void aufile_core_frame(struct aufile_core *c, int16_t *file_buf,
		       int16_t *stream_buf);

/* Cancels the check and releases everything (engine thread, after the
 * pacing has stopped). */
void aufile_core_close(struct aufile_core *c);
