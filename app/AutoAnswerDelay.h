#pragma once

// Delays of an automatic answer in milliseconds, worked out in 64 bits and
// clamped to the longest a timer takes (2147483647 ms), so a large
// answer-after or range never wraps into a short delay.

constexpr unsigned kMaxTimerMs = 2147483647u;

// answer-after seconds (0 or more), raised to minMs.
unsigned AnswerAfterDelayMs(int answerAfterSeconds, unsigned minMs);
// The configured delay: minMs plus a value from 0 to span - 1, span being
// maxMs - minMs + 1 as 32-bit unsigned (0: no random part). a and b are two
// draws of the generator (each 0 to RAND_MAX).
unsigned ConfiguredDelayMs(unsigned minMs, unsigned maxMs, unsigned a, unsigned b);
