/*
 * Opens a one-way PortAudio stream for each source or player the engine allocates and passes audio
 * between the library's callback and the engine's handler. src_alloc and play_alloc first go
 * through direction_ready, which sets the library up on first use, and then share state_alloc,
 * which builds a pa_state and opens and starts its stream. The callback reads that state on the
 * library's thread, gated by the ready flag. Dropping the last reference runs state_destructor,
 * which ends the stream before anything the callback uses goes away.
 */
#include "engine/modules/portaudio.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include <portaudio.h>

#include "engine/modules/sound_log.h"
#include "engine/print.h"
#include "engine/ua/audev.h"
#include "engine/ua/conf.h"
#include "platform/PortaudioLock.h"

namespace {

struct pa_state {
	const void *rec; /* referenced source or player record */
	PaStream *stream;
	// Exactly one of rh and wh is set, and that decides the stream's direction.
	ausrc_read_h *rh;
	auplay_write_h *wh;
	void *arg;
	uint8_t ch;
	std::atomic<bool> ready; /* read on the library's thread */
};

struct ausrc *ausrc_reg;
struct auplay *auplay_reg;
// Kept apart from pa_initialised so that a failed set-up can be told from one not yet attempted.
bool pa_tried; /* set-up attempted since the module loaded */
bool pa_initialised;
bool has_input; /* a default device in that direction */
bool has_output;

int direction_ready(bool input);

PaHostApiIndex alsa_host(void)
{
	return Pa_HostApiTypeIdToHostApiIndex(paALSA);
}

int stream_cb(const void *input, void *output, unsigned long frames,
	      const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags,
	      void *user)
{
	auto *st = static_cast<struct pa_state *>(user);
	const size_t sz = portaudio_callback_bytes(frames, st->ch);

	// Callbacks can arrive once Pa_StartStream has been called, before state_alloc sets ready;
	// audio captured in that time is dropped.
	if (st->ready) {
		if (st->rh && input)
			st->rh(static_cast<const uint8_t *>(input), sz,
			       st->arg);
		else if (st->wh && output)
			st->wh(static_cast<uint8_t *>(output), sz, st->arg);
	}
	else if (output) {
		/* Nothing to play yet: silence, not whatever the buffer
		 * held. */
		memset(output, 0, sz);
	}
	return paContinue;
}

void state_destructor(void *arg)
{
	auto *st = static_cast<struct pa_state *>(arg);

	// The order matters: the flag turns new callbacks away from the handler, closing the stream
	// ends them, and only then may the record's reference and the object itself go.
	st->ready = false;
	if (st->stream) {
		Pa_AbortStream(st->stream);
		Pa_CloseStream(st->stream);
	}
	mem_deref(const_cast<void *>(st->rec));
	st->~pa_state();
}

double suggested_latency(bool input)
{
	const struct config *cfg = conf_config();

	// PortAudio takes latencies in seconds, so the fallback is 100 ms.
	if (!cfg)
		return 0.1;
	return input ? cfg->portaudio.in_suggested_latency
		     : cfg->portaudio.out_suggested_latency;
}

int stream_open(struct pa_state *st, const struct audev_prm *prm,
		const char *device, bool input)
{
	const char *dir = input ? "read" : "write";
	PaStreamParameters sp = {};
	PaError perr;

	sp.device = portaudio_device_select(device, input);
	sp.channelCount = prm->ch;
	sp.sampleFormat = paInt16;
	sp.suggestedLatency = suggested_latency(input);
	sp.hostApiSpecificStreamInfo = nullptr;

	// One of the two parameter sets is null, which makes the stream capture-only or playback-only.
	perr = Pa_OpenStream(&st->stream, input ? &sp : nullptr,
			     input ? nullptr : &sp, prm->srate,
			     portaudio_frames_per_buffer(prm), paNoFlag,
			     stream_cb, st);
	if (perr != paNoError) {
		// Tells state_destructor that there is nothing to close. When Pa_StartStream fails
		// instead, the pointer stays and the destructor closes the opened stream.
		st->stream = nullptr;
		eng_printf("%s: Pa_OpenStream: %s\n", dir,
			   Pa_GetErrorText(perr));
		return EINVAL;
	}

	perr = Pa_StartStream(st->stream);
	if (perr != paNoError) {
		eng_printf("%s: Pa_StartStream: %s\n", dir,
			   Pa_GetErrorText(perr));
		return EINVAL;
	}

	const PaStreamInfo *info = Pa_GetStreamInfo(st->stream);
	if (info) {
		const double lat =
			input ? info->inputLatency : info->outputLatency;
		eng_printf("%s stream latency = %d ms\n", dir,
			   (int)(lat * 1000));
	}
	return 0;
}

int state_alloc(struct pa_state **stp, const void *rec, struct audev_prm *prm,
		const char *device, ausrc_read_h *rh, auplay_write_h *wh,
		void *arg)
{
	int err;

	// Written into the caller's own parameters, so that they agree with the paInt16 that
	// stream_open asks for.
	prm->fmt = AUFMT_S16LE;

	auto *st = static_cast<struct pa_state *>(
		mem_zalloc(sizeof(struct pa_state), state_destructor));
	if (!st)
		return ENOMEM;
	// mem_zalloc gives only zeroed memory; constructing the object in it starts the life of its
	// atomic. The explicit destructor call in state_destructor is the counterpart, so this must
	// come before any mem_deref of st.
	new (st) pa_state();

	// The reference keeps the record alive as long as the stream, even when module_close drops the
	// module's own.
	st->rec = mem_ref(const_cast<void *>(rec));
	st->rh = rh;
	st->wh = wh;
	st->arg = arg;
	st->ch = prm->ch;

	err = stream_open(st, prm, device, rh != nullptr);
	if (err) {
		mem_deref(st);
		return err;
	}
	// Set last, so the handler is not called for a stream whose opening may still fail.
	st->ready = true;
	*stp = st;
	return 0;
}

int src_alloc(struct ausrc_st **stp, const struct ausrc *as, void *,
	      struct audev_prm *prm, const char *device, ausrc_read_h *rh,
	      ausrc_error_h *, void *arg)
{
	struct pa_state *st = nullptr;
	int err;

	if (!stp || !as || !prm || !rh)
		return EINVAL;
	err = direction_ready(true);
	if (err)
		return err;

	err = state_alloc(&st, as, prm, device, rh, nullptr, arg);
	if (!err)
		*stp = reinterpret_cast<struct ausrc_st *>(st);
	return err;
}

int play_alloc(struct auplay_st **stp, const struct auplay *ap,
	       struct audev_prm *prm, const char *device, auplay_write_h *wh,
	       void *arg)
{
	struct pa_state *st = nullptr;
	int err;

	if (!stp || !ap || !prm || !wh)
		return EINVAL;
	err = direction_ready(false);
	if (err)
		return err;

	err = state_alloc(&st, ap, prm, device, nullptr, wh, arg);
	if (!err)
		*stp = reinterpret_cast<struct auplay_st *>(st);
	return err;
}

/* The library is set up when a stream is first asked for, not at module
 * load: its device walk (ALSA, JACK) costs tens of milliseconds, and the
 * engine answers SIP before any call needs a device. Once per load: the
 * device list is logged, and a direction without a default device stays
 * unusable (ENOENT, as a source or player that is not there). */
int library_ready(void)
{
	PaError perr;

	if (pa_tried)
		return pa_initialised ? 0 : ENODEV;
	// Set before the attempt, so a failure is remembered: later allocations get ENODEV without
	// another try until module_init or module_close clears the flag.
	pa_tried = true;

	sound_log_install();
	perr = pa_lock_initialize();
	if (perr != paNoError) {
		eng_printf("PortAudio init: %s\n", Pa_GetErrorText(perr));
		return ENODEV;
	}
	pa_initialised = true;

	const int n = Pa_GetDeviceCount();
	eng_printf("Portaudio driver: Device count %d\n", n);
	for (int i = 0; i < n; i++) {
		const PaDeviceInfo *di = Pa_GetDeviceInfo(i);

		if (!di)
			continue;
		eng_printf(" device %d: %s (channels in: %d, out: %d)\n", i,
			   di->name, di->maxInputChannels,
			   di->maxOutputChannels);
	}
	// A null name asks for the default device, so these flags tell whether there is one, not
	// whether a device configured by name exists.
	has_input = portaudio_device_select(nullptr, true) != paNoDevice;
	has_output = portaudio_device_select(nullptr, false) != paNoDevice;
	return 0;
}

int direction_ready(bool input)
{
	const int err = library_ready();

	if (err)
		return err;
	return (input ? has_input : has_output) ? 0 : ENOENT;
}

int module_init(void)
{
	int err;

	pa_tried = false;
	has_input = false;
	has_output = false;
	err = ausrc_register(&ausrc_reg, "portaudio", src_alloc);
	// Both registrations are attempted whatever the first returns; the combined value tells only
	// that something failed, since two errno values may be mixed in it.
	err |= auplay_register(&auplay_reg, "portaudio", play_alloc);
	return err;
}

int module_close(void)
{
	// mem_deref returns null, so the pointer is cleared together with the reference.
	ausrc_reg = static_cast<struct ausrc *>(mem_deref(ausrc_reg));
	auplay_reg = static_cast<struct auplay *>(mem_deref(auplay_reg));

	/* Only the count this module took: a failed init took none, and the
	 * device lists' own count must survive. */
	if (pa_initialised) {
		pa_lock_terminate();
		pa_initialised = false;
	}
	pa_tried = false;
	return 0;
}

}

unsigned long portaudio_frames_per_buffer(const struct audev_prm *prm)
{
	return prm ? prm->frame_size : 0;
}

size_t portaudio_callback_bytes(unsigned long frames, uint8_t channels)
{
	// Two bytes for each 16-bit sample: 160 frames of two channels make 640 bytes.
	return (size_t)frames * channels * 2;
}

int portaudio_device_select(const char *name, bool input)
{
	const PaHostApiIndex host = alsa_host();
	// Without an ALSA host the index is negative and hi stays null; the search below then covers
	// the devices of every host, and PortAudio's overall default is the fallback.
	const PaHostApiInfo *hi =
		host >= 0 ? Pa_GetHostApiInfo(host) : nullptr;
	const int n = Pa_GetDeviceCount();

	if (name && name[0]) {
		for (int i = 0; i < n; i++) {
			const PaDeviceInfo *di = Pa_GetDeviceInfo(i);

			if (!di || (hi && di->hostApi != host))
				continue;
			if ((input ? di->maxInputChannels
				   : di->maxOutputChannels) < 1)
				continue;
			if (!strcmp(di->name, name))
				return i;
		}
	}

	if (hi)
		return input ? hi->defaultInputDevice
			     : hi->defaultOutputDevice;
	return input ? Pa_GetDefaultInputDevice()
		     : Pa_GetDefaultOutputDevice();
}

const struct vorn_mod_export exports_portaudio = {
	VORN_MODULE_ABI_VERSION,
	"portaudio",
	"sound",
	module_init,
	module_close,
};
