#include <gtest/gtest.h>

#include <portaudio.h>

#include <cerrno>

#include "engine/ua/audev.h"
#include "engine/ua/module.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/EnginePrint.h"

// An ALSA configuration without any device, set before the first ALSA call.
static const bool no_devices = (AlsaTestConfig::InstallEmpty(), true);

namespace {

void on_read(const uint8_t*, size_t, void*) {}

}

// Without devices the module loads, says so, and registers nothing, so a
// source under its name is not found.
TEST(PortAudioNoDevice, InitLogsCountAndRegistersNothing)
{
    ASSERT_TRUE(no_devices);
    module_init();
    EnginePrintCapture print;
    ASSERT_EQ(0, module_load(nullptr, "portaudio"));
    EXPECT_EQ(1u, print.count("Portaudio driver: Device count 0\n")) << print.all();
    EXPECT_EQ(0u, print.count(" device 0: "));
    EXPECT_EQ(nullptr, ausrc_find("portaudio"));
    EXPECT_EQ(nullptr, auplay_find("portaudio"));

    struct audev_prm prm = {0, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    EXPECT_EQ(ENOENT, ausrc_alloc(&st, "portaudio", &prm, "", on_read, nullptr, nullptr));
    module_close();
    EXPECT_EQ(paNotInitialized, Pa_GetDeviceCount()) << "close did not give back its count";
}
