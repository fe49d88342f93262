#pragma once

/*
 * Paging transmission: audio sent as RTP to a fixed address and port
 * without any SIP call. A send-only audio stream on an RTP stream whose
 * remote address is the target, fed by the configured audio source or by a
 * given source module (the file source for a WAV file). At most one runs;
 * the engine keeps it.
 *
 * Threads: alloc, start, hangup and release run on the engine thread. A
 * source error (or a file's end) may be reported on the source's own
 * thread and from inside the audio stream: the stop it asks for is carried
 * out on the engine thread after the report has returned. Other threads
 * (the GUI on restart or quit) ask for a stop with paging_tx_request_stop;
 * the engine's loop carries it out with paging_tx_handle_requests.
 */

#include <cstdint>

struct audio;
struct config;
struct paging_tx;
struct sa;

/* Called once per transmission when it ends, with 0, on the engine
 * thread. The engine's handler releases the transmission. */
typedef void(paging_tx_end_h)(int status);

enum { PAGING_CODEC_MAX = 63 };

/*
 * Creates a transmission to target. codec: "name", or "name/rate" with an
 * optional "/channels" (default 8000 Hz mono). src_mod and src_dev (NULL:
 * the configured ones) choose the source; ptime in ms.
 */
int paging_tx_alloc(struct paging_tx **txp, const struct config *cfg,
		    const struct sa *target, const char *src_mod,
		    const char *src_dev, const char *codec, uint32_t ptime);

/* Chooses the codec (it must have a static payload type) and starts
 * sending. EINVAL for an unknown codec or one that needs a dynamic payload
 * type; the caller then releases the transmission. */
int paging_tx_start(struct paging_tx *tx);

/* Stops it and calls the end handler, once; nothing when already ended.
 * EINVAL without a transmission. */
int paging_tx_hangup(struct paging_tx *tx);

int paging_tx_set_handler(paging_tx_end_h *endh);

struct audio *paging_tx_audio(const struct paging_tx *tx);

/* The codec parameters read from the codec text. */
const char *paging_tx_codec_name(const struct paging_tx *tx);
uint32_t paging_tx_srate(const struct paging_tx *tx);
uint8_t paging_tx_channels(const struct paging_tx *tx);

/* Any thread: ask the engine thread to stop the running transmission. */
void paging_tx_request_stop(void);

/*
 * Engine thread, once per pass of its loop: carries out a stop asked for
 * by paging_tx_request_stop on tx (which may be NULL: the request is then
 * dropped). Returns true when a request was taken.
 */
bool paging_tx_handle_requests(struct paging_tx *tx);
