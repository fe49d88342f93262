#pragma once

/*
 * Wave devices: numbered capture ("in") and playback ("out") devices that
 * work on buffers the caller queues, as the sound modules winwave and
 * winwave2 expect of them.
 *
 * A device is opened for a 16-bit PCM format with a callback. The caller
 * prepares buffer headers, queues them (capture: to be filled; playback:
 * to be played) and gets each back, in queuing order, through the
 * callback's WAVE_DATA from the device's own driver thread, marked done.
 * WAVE_OPEN comes from inside the open, WAVE_CLOSE from inside the close.
 * Capture fills buffers only after start; stop returns the buffer being
 * filled, reset returns every queued buffer (both capture and playback),
 * their WAVE_DATA calls made on the calling thread before it returns.
 *
 * Every function may be called from the callback (so a buffer can be
 * queued again from there), except close. The device's own waits are
 * bounded (the backend is asked in slices of a few milliseconds), so
 * stop, reset and close never hang on a silent device.
 *
 * The devices come from a backend: ALSA by default (names from the ALSA
 * device hints), another one in tests.
 */

#include <cstddef>
#include <cstdint>
#include <string>

enum wave_dir
{
    WAVE_IN,
    WAVE_OUT
};
enum wave_msg
{
    WAVE_OPEN,
    WAVE_CLOSE,
    WAVE_DATA
};

/* The system's default device of the direction. */
constexpr int WAVE_MAPPER = -1;

/* Header flags */
constexpr uint32_t WAVE_HDR_PREPARED = 1u;
constexpr uint32_t WAVE_HDR_INQUEUE = 2u;
constexpr uint32_t WAVE_HDR_DONE = 4u;

struct wave_hdr
{
    uint8_t* data;
    size_t length;   /* bytes of data */
    size_t recorded; /* capture: bytes filled when done */
    uint32_t flags;
    void* user; /* the caller's */
};

struct wave_format
{
    uint16_t channels;
    uint32_t rate; /* 16-bit PCM, interleaved */
};

struct wave_dev;

/* hdr: the returned buffer for WAVE_DATA, else NULL. */
typedef void(wave_cb_h)(struct wave_dev* dev, enum wave_msg msg, struct wave_hdr* hdr, void* arg);

/* Number of devices and the name of one (ENOENT: no such index). */
unsigned wave_count(enum wave_dir dir);
int wave_name(enum wave_dir dir, unsigned idx, std::string* name);

/* id: a device index or WAVE_MAPPER. 0 or an errno value (the device does
 * not open: ENODEV, EINVAL for a format it refuses). */
int wave_open(struct wave_dev** devp, enum wave_dir dir, int id, const struct wave_format* fmt,
              wave_cb_h* cb, void* arg);
/* EBUSY while the device still holds the buffer. */
int wave_prepare(struct wave_dev* dev, struct wave_hdr* hdr);
int wave_unprepare(struct wave_dev* dev, struct wave_hdr* hdr);
/* Queues a prepared buffer (EINVAL when not prepared or already queued). */
int wave_queue(struct wave_dev* dev, struct wave_hdr* hdr);
/* Capture only. */
int wave_start(struct wave_dev* dev);
int wave_stop(struct wave_dev* dev);
int wave_reset(struct wave_dev* dev);
/* Resets, ends the driver thread, calls WAVE_CLOSE and frees the device. */
int wave_close(struct wave_dev* dev);

/*
 * The backend behind the devices. transfer moves up to sz bytes (whole
 * frames) within about timeout_ms: the bytes moved, 0 when the device had
 * nothing yet, or a negative errno value. drop discards what the device
 * holds (stop, reset). A backend's functions are called from the driver
 * thread and the caller's thread, never at once for one handle.
 */
struct wave_backend
{
    unsigned (*count)(enum wave_dir dir);
    int (*name)(enum wave_dir dir, unsigned idx, std::string* name);
    int (*open)(void** hp, enum wave_dir dir, int id, const struct wave_format* fmt);
    long (*transfer)(void* h, uint8_t* p, size_t sz, int timeout_ms);
    void (*drop)(void* h);
    void (*close)(void* h);
};

/* The ALSA backend (the default). */
const struct wave_backend* wave_backend_alsa(void);
/* Replaces the backend for devices opened from now on (NULL: ALSA). */
void wave_backend_set(const struct wave_backend* be);
