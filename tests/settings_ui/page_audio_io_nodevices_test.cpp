// The Audio I/O page on a machine without any sound device: the device
// lists stay empty and Apply keeps every configured device name.
#include "config/Settings.h"
#include "platform/qt/AudioDevicesList.h"
#include "settings_ui/pages/AudioIOPage.h"
#include "tests/support/AlsaTestConfig.h"

#include <QComboBox>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Takes one settings copy through the page's Fill and ReadBack while the device lists are empty.
// The empty ALSA setup has to be installed before the shared device list is refreshed, and the
// asserts stop the test if a device turns up after all. All five audio roles carry a device name
// that no list can contain, and each must come back with its module unchanged.
TEST(AudioIOPageWithoutDevices, ConfiguredDevicesAreKept)
{
    AlsaTestConfig::InstallEmpty();
    AudioDevicesList::Instance().Refresh();
    ASSERT_TRUE(AudioDevicesList::Instance().winwaveOut.empty());
    ASSERT_TRUE(AudioDevicesList::Instance().portaudioIn.empty());

    Settings cfg;
    const struct
    {
        // A reference into cfg, so the last loop reads what ReadBack stored there.
        UaConf::AudioCfg& field;
        const char* mod;
    } fields[] = {
        {cfg.uaConf.audioCfgSrc, "portaudio"},        {cfg.uaConf.audioCfgPlay, "winwave"},
        {cfg.uaConf.audioCfgAlert, "winwave2"},       {cfg.uaConf.audioCfgRing, "portaudio"},
        {cfg.uaConf.audioCfgPlayIntercom, "winwave"},
    };
    for (const auto& f : fields) {
        std::strcpy(f.field.mod, f.mod);
        std::strcpy(f.field.dev, "Headset unplugged");
    }
    AudioIOPage page;
    page.Fill(cfg);
    EXPECT_EQ(0, page.cbSoundInputDev->count()) << "no placeholder in an empty list";
    EXPECT_EQ(0, page.cbSoundOutputDev->count());
    ASSERT_TRUE(page.ReadBack(cfg));
    for (const auto& f : fields) {
        EXPECT_STREQ(f.mod, f.field.mod);
        EXPECT_STREQ("Headset unplugged", f.field.dev) << f.mod;
    }
}

} // namespace
