#include "platform/WaveDevices.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

/*
 * Wave devices on ALSA: the PCM devices that ALSA's device hints list for
 * the direction ("default" among them, when the configuration offers it),
 * opened non-blocking with 16-bit interleaved samples; the mapper opens
 * "default".
 */

namespace {

/* The device's own buffering: room for a few packets, short enough that
 * speech stays close. */
constexpr unsigned latency_us = 80000;

std::vector<std::string> device_names(enum wave_dir dir)
{
    std::vector<std::string> names;
    void** hints = nullptr;

    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return names;

    const char* want = dir == WAVE_IN ? "Input" : "Output";
    for (void** h = hints; *h; h++) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* ioid = snd_device_name_get_hint(*h, "IOID");

        /* No IOID: the device works both ways. */
        if (name && (!ioid || !strcmp(ioid, want)))
            names.emplace_back(name);
        free(name);
        free(ioid);
    }
    snd_device_name_free_hint(hints);
    return names;
}

unsigned alsa_count(enum wave_dir dir)
{
    return (unsigned)device_names(dir).size();
}

int alsa_name(enum wave_dir dir, unsigned idx, std::string* name)
{
    const std::vector<std::string> names = device_names(dir);

    if (idx >= names.size())
        return ENOENT;
    *name = names[idx];
    return 0;
}

int alsa_open(void** hp, enum wave_dir dir, int id, const struct wave_format* fmt)
{
    std::string name = "default";
    snd_pcm_t* pcm = nullptr;

    if (id >= 0 && alsa_name(dir, (unsigned)id, &name))
        return ENODEV;

    if (snd_pcm_open(&pcm, name.c_str(),
                     dir == WAVE_IN ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return ENODEV;

    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, fmt->channels,
                           fmt->rate, 1, latency_us) < 0) {
        snd_pcm_close(pcm);
        return EINVAL;
    }
    *hp = pcm;
    return 0;
}

long alsa_transfer(void* h, uint8_t* p, size_t sz, int timeout_ms)
{
    auto* pcm = static_cast<snd_pcm_t*>(h);
    const bool capture = snd_pcm_stream(pcm) == SND_PCM_STREAM_CAPTURE;
    const ssize_t fb = snd_pcm_frames_to_bytes(pcm, 1);
    snd_pcm_sframes_t n;

    if (fb <= 0)
        return -EINVAL;

    switch (snd_pcm_state(pcm)) {
    case SND_PCM_STATE_SETUP:
        if (snd_pcm_prepare(pcm) < 0)
            return -EIO;
        break;
    default:
        break;
    }
    if (capture && snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
        (void)snd_pcm_start(pcm);

    n = snd_pcm_wait(pcm, timeout_ms);
    if (n == 0)
        return 0;

    n = capture ? snd_pcm_readi(pcm, p, sz / (size_t)fb) : snd_pcm_writei(pcm, p, sz / (size_t)fb);
    if (n == -EAGAIN)
        return 0;
    if (n < 0) {
        /* Over- and underruns are recovered here; the bytes of this
         * try are simply tried again. */
        return snd_pcm_recover(pcm, (int)n, 1) < 0 ? (long)n : 0;
    }
    return (long)(n * fb);
}

void alsa_drop(void* h)
{
    (void)snd_pcm_drop(static_cast<snd_pcm_t*>(h));
}

void alsa_close(void* h)
{
    snd_pcm_close(static_cast<snd_pcm_t*>(h));
}

const struct wave_backend alsa_backend = {
    alsa_count, alsa_name, alsa_open, alsa_transfer, alsa_drop, alsa_close,
};

} // namespace

const struct wave_backend* wave_backend_alsa(void)
{
    return &alsa_backend;
}
