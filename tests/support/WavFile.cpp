/*
 * Builds WAV files in memory by appending each header field in little-endian order, whatever the
 * host's byte order.
 */
#include "tests/support/WavFile.h"

namespace {

void put16(std::string& s, uint16_t v)
{
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

void put32(std::string& s, uint32_t v)
{
    put16(s, uint16_t(v & 0xffff));
    put16(s, uint16_t(v >> 16));
}

} // namespace

std::string WavImage(uint16_t fmt_tag, uint16_t channels, uint32_t rate, uint16_t bits,
                     const std::string& data)
{
    std::string s = "RIFF";
    // Counts all that follows this field: 4 bytes of "WAVE", 24 of fmt chunk, 8 of data header,
    // then the data. 100 data bytes give 136.
    put32(s, uint32_t(36 + data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, fmt_tag);
    put16(s, channels);
    put32(s, rate);
    // Bytes per second, then bytes per frame: 8000 Hz mono at 16 bits gives 16000 and 2.
    put32(s, rate * channels * bits / 8);
    put16(s, uint16_t(channels * bits / 8));
    put16(s, bits);
    s += "data";
    put32(s, uint32_t(data.size()));
    return s + data;
}

std::string SamplesBytes(const std::vector<int16_t>& samples)
{
    std::string s;
    s.reserve(samples.size() * 2);
    for (int16_t v : samples)
        put16(s, uint16_t(v));
    return s;
}

std::string WavImageS16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    return WavImage(1, channels, rate, 16, SamplesBytes(samples));
}
