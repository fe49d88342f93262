#include "platform/qt/AudioDevicesList.h"
#include "tests/support/AlsaTestConfig.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// A machine without any sound device: the refresh leaves every list empty
// and the program goes on; a configured device then shows no placeholder.
TEST(AudioDevicesWithoutDevices, RefreshLeavesListsEmpty)
{
    AlsaTestConfig::InstallEmpty();
    AudioDevicesList& l = AudioDevicesList::Instance();
    l.portaudioIn = {"stale"};
    l.winwaveOut = {"stale"};
    l.Refresh();
    l.Refresh();
    EXPECT_TRUE(l.portaudioIn.empty());
    EXPECT_TRUE(l.portaudioOut.empty());
    EXPECT_TRUE(l.winwaveIn.empty());
    EXPECT_TRUE(l.winwaveOut.empty());

    for (const char* module : {"portaudio", "winwave"}) {
        QComboBox box;
        AudioDevicesList::FillComboBox(&box, module, false, "configured mic");
        EXPECT_EQ(0, box.count()) << module;
        EXPECT_EQ(0, box.property(AudioDevicesList::kTagProperty).toInt()) << module;
    }
}

} // namespace
