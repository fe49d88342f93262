#pragma once

/*
 * WAV file reading for the file sources, on librem's audio file reader.
 * Kept in a unit of its own because librem's sample-format enumeration
 * and the engine's share a name.
 */

#include <cstddef>
#include <cstdint>

struct aufile_wav;

struct aufile_wav_info {
	uint32_t srate;
	uint8_t channels;
	bool s16le; /* samples are signed 16-bit little-endian */
};

/* Opens path for reading; 0 or the reader's error. A WAV file whose
 * samples the reader cannot decode (PCM of other than 16 bits, float)
 * opens without a reader: *wp is NULL and info tells its rate and
 * channels, with s16le false. */
int aufile_wav_open(struct aufile_wav **wp, struct aufile_wav_info *info,
		    const char *path);
/* Reads up to *sz bytes of samples; *sz = 0 at the end of the data.
 * EINVAL without a reader. */
int aufile_wav_read(struct aufile_wav *w, uint8_t *p, size_t *sz);
