/*
 * Turns seconds, or a range and two random draws, into a timer delay; both ways end in clampMs.
 */
#include "app/AutoAnswerDelay.h"

#include <algorithm>
#include <cstdint>

namespace {

unsigned clampMs(uint64_t ms)
{
    return static_cast<unsigned>(std::min<uint64_t>(ms, kMaxTimerMs));
}

} // namespace

unsigned AnswerAfterDelayMs(int answerAfterSeconds, unsigned minMs)
{
    const uint64_t ms = static_cast<uint64_t>(std::max(answerAfterSeconds, 0)) * 1000u;
    return clampMs(std::max<uint64_t>(ms, minMs));
}

unsigned ConfiguredDelayMs(unsigned minMs, unsigned maxMs, unsigned a, unsigned b)
{
    // The low 16 bits of each draw form one number: a = 1 and b = 2 give 65538. With a range of
    // 1000 to 1999, span is 1000 and the delay 1538.
    const uint32_t r = ((a & 0xFFFFu) << 16) | (b & 0xFFFFu);
    const uint32_t span = maxMs - minMs + 1u;
    uint64_t ms = minMs;
    // Taking the remainder by a zero span would be a division by zero.
    if (span != 0)
        ms += r % span;
    return clampMs(ms);
}
