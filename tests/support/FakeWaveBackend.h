#pragma once

#include "platform/WaveDevices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A wave-device backend for tests: named devices that move bytes only as
// far as the test allows. Capture hands out a fixed byte pattern
// (CaptureByte), playback keeps what it was given. Installed for the
// devices opened while the object lives; one at a time.
class FakeWaveBackend
{
  public:
    FakeWaveBackend(std::vector<std::string> in, std::vector<std::string> out);
    ~FakeWaveBackend();
    FakeWaveBackend(const FakeWaveBackend&) = delete;
    FakeWaveBackend& operator=(const FakeWaveBackend&) = delete;

    // Lets the devices of a direction move this many more bytes.
    void Grant(wave_dir dir, size_t bytes);
    // Bytes moved so far in the direction.
    size_t Moved(wave_dir dir) const;
    // Waits (up to ms) until the direction has moved at least bytes.
    bool WaitMoved(wave_dir dir, size_t bytes, unsigned ms) const;
    // Everything playback devices were given, in order.
    std::string Played() const;
    static uint8_t CaptureByte(size_t i) { return uint8_t(1 + i % 251); }

    // Device ids opened so far (WAVE_MAPPER for the default), per direction.
    std::vector<int> Opened(wave_dir dir) const;
    int OpenHandles() const;
    // Makes every open fail with ENODEV.
    void FailOpen(bool fail);
    // Makes reading the name of this index fail.
    void HideName(wave_dir dir, unsigned idx);

    struct Impl;

  private:
    Impl* impl_;
};
