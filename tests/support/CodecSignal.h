#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Test input for codecs, made on the spot: a voice-like mix of a swept
// tone, a second harmonic and a little pseudo-random noise, with the
// given number of interleaved channels (the channels differ in phase and
// level so that stereo coding has something to do). Same arguments, same
// samples.
std::vector<int16_t> codec_signal(size_t samples_per_channel, unsigned srate, unsigned channels = 1,
                                  unsigned seed = 1);

// Releases an engine-allocated codec state (mem_deref) in a unique_ptr.
struct MemDeref
{
    void operator()(void* p) const;
};
