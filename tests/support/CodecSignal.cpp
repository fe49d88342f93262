/*
 * Computes a repeatable test signal from its arguments alone, sample by sample, with the channels
 * interleaved.
 */
#include "tests/support/CodecSignal.h"

#include <cmath>

extern "C" {
#include <re.h>
}

std::vector<int16_t> codec_signal(size_t samples_per_channel, unsigned srate, unsigned channels,
                                  unsigned seed)
{
    std::vector<int16_t> v(samples_per_channel * channels);
    // Unsigned arithmetic wraps around by definition, so a seed gives the same noise on any
    // platform.
    uint32_t rnd = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < samples_per_channel; i++) {
        const double t = (double)i / srate;
        // 200 Hz rising to about 1400 Hz over a second.
        const double phase = 2 * M_PI * (200 * t + 600 * t * t);
        for (unsigned c = 0; c < channels; c++) {
            rnd = rnd * 1103515245u + 12345u;
            const double noise = (double)((rnd >> 16) & 0x7fff) / 32768.0 - 0.5;
            const double level = c ? 0.6 : 1.0;
            const double s =
                level * (9000 * std::sin(phase + c * 0.7) + 3000 * std::sin(2 * phase + c)) +
                1500 * noise;
            // The largest sum is 9000 + 3000 + 750 = 12750, so the cast to 16 bits cannot
            // overflow.
            v[i * channels + c] = (int16_t)std::lround(s);
        }
    }
    return v;
}

void MemDeref::operator()(void* p) const
{
    mem_deref(p);
}
