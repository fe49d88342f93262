#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A RIFF/WAVE file image with one fmt chunk and one data chunk.
// fmt_tag: 1 PCM, 6 A-law, 7 mu-law.
std::string WavImage(uint16_t fmt_tag, uint16_t channels, uint32_t rate, uint16_t bits,
                     const std::string& data);
// 16-bit PCM WAV of the samples (interleaved when channels > 1).
std::string WavImageS16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples);
// The samples as little-endian bytes.
std::string SamplesBytes(const std::vector<int16_t>& samples);
