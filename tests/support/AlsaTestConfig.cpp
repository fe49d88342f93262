/*
 * Writes an ALSA configuration into a temporary folder and points ALSA_CONFIG_PATH at it. One
 * variant offers null and file devices, the other a default device that cannot be opened. Either
 * must be installed before ALSA first reads its configuration.
 */
#include "tests/support/AlsaTestConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

std::string make_dir()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char tmpl[] = "/tmp/vorn-alsa-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("no temporary folder for the ALSA configuration");
    return tmpl;
}

void write_config(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // variable names it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // PortAudio's JACK host would try to start a server otherwise.
    setenv("JACK_NO_START_SERVER", "1", 1);
}

} // namespace

AlsaTestConfig::AlsaTestConfig() : dir_(make_dir())
{
    // Creates an empty input file, so the path given as infile exists.
    std::ofstream(capture_in(), std::ios::binary | std::ios::trunc);
    write_config(dir_ + "/asound.conf",
                 "pcm.default { type null hint { show on description \"Default\" } }\n"
                 "pcm.vorn_null { type null hint { show on description \"Null\" } }\n"
                 "pcm.vorn_file {\n"
                 "  type file\n"
                 "  slave.pcm \"vorn_null\"\n"
                 "  file \"" +
                     playback_out() +
                     "\"\n"
                     "  infile \"" +
                     capture_in() +
                     "\"\n"
                     "  format \"raw\"\n"
                     "  hint { show on description \"File\" }\n"
                     "}\n");
}

AlsaTestConfig::~AlsaTestConfig()
{
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

const AlsaTestConfig& AlsaTestConfig::Install()
{
    static const AlsaTestConfig config;
    return config;
}

void AlsaTestConfig::InstallEmpty()
{
    static const std::string dir = make_dir();
    // ALSA needs at least one device definition; this one never opens, as
    // on a machine without a sound card.
    write_config(dir + "/asound.conf", "pcm.default { type hw card 99 }\n");
}
