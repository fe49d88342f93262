#pragma once

#include <string>

// An ALSA configuration of the tests' own, so audio tests never need a
// sound card. Install it before the first ALSA (or PortAudio) call of the
// test program: ALSA reads its configuration once.
//
// Devices: "default" and "vorn_null" (null devices: capture silence,
// playback discarded) and "vorn_file" (capture reads capture_in(),
// playback writes into playback_out(), both raw bytes). None of them is
// paced in real time: a stream on them runs as fast as it is served.
class AlsaTestConfig
{
  public:
    // Installs the configuration above (once per process) and returns it.
    static const AlsaTestConfig& Install();
    // Installs a configuration without any device.
    static void InstallEmpty();
    ~AlsaTestConfig();

    const std::string& dir() const { return dir_; }
    std::string capture_in() const { return dir_ + "/capture_in.raw"; }
    std::string playback_out() const { return dir_ + "/playback_out.raw"; }

  private:
    AlsaTestConfig();
    std::string dir_;
};
