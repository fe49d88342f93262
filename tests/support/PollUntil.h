#pragma once

#include <chrono>
#include <thread>

// Looks at condition every 10 ms until it holds (true) or timeoutMs have
// passed (false): for what another process brings about, which no event of
// this one tells.
template <typename Condition> bool PollUntil(Condition condition, int timeoutMs = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
