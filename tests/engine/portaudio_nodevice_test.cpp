#include "engine/ua/audev.h"
#include "engine/ua/module.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/EnginePrint.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <portaudio.h>

// An ALSA configuration without any device, set before the first ALSA call.
static const bool no_devices = (AlsaTestConfig::InstallEmpty(), true);

namespace {

void on_read(const uint8_t*, size_t, void*) {}

} // namespace

bool on_write(uint8_t*, size_t, void*)
{
    return true;
}

// The module loads without asking the library anything. Without devices
// the first stream asked for sets the library up, which says so, and both
// directions fail as if nothing were registered; the count the set-up took
// is given back at close.
TEST(PortAudioNoDevice, FirstOpenLogsCountAndFindsNothing)
{
    ASSERT_TRUE(no_devices);
    module_init();
    EnginePrintCapture print;
    ASSERT_EQ(0, module_load(nullptr, "portaudio"));
    EXPECT_EQ(0u, print.count("Portaudio driver: ")) << print.all();
    EXPECT_EQ(paNotInitialized, Pa_GetDeviceCount()) << "loading set the library up";

    struct audev_prm prm = {0, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    struct auplay_st* play = nullptr;
    EXPECT_EQ(ENOENT, ausrc_alloc(&st, "portaudio", &prm, "", on_read, nullptr, nullptr));
    EXPECT_EQ(ENOENT, auplay_alloc(&play, "portaudio", &prm, "", on_write, nullptr));
    EXPECT_EQ(nullptr, st);
    EXPECT_EQ(nullptr, play);
    EXPECT_EQ(1u, print.count("Portaudio driver: Device count 0\n")) << print.all();
    EXPECT_EQ(0u, print.count(" device 0: "));
    module_close();
    EXPECT_EQ(paNotInitialized, Pa_GetDeviceCount()) << "close did not give back its count";
}
