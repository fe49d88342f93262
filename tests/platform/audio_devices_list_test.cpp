/*
 * Fills the device lists behind the combo boxes and checks what a box shows for a configured name.
 * AudioDevicesList is one shared object with four lists, pairing PortAudio or wave devices with
 * recording or playback. The FillComboBox tests write known names into those lists and put the old
 * ones back afterwards. The refresh tests let Refresh fill the same lists, from the ALSA test
 * configuration or a fake wave backend, and then compare them.
 */
#include "platform/PortaudioLock.h"
#include "platform/qt/AudioDevicesList.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FakeWaveBackend.h"

#include <QComboBox>
#include <algorithm>
#include <gtest/gtest.h>
#include <portaudio.h>
#include <string>
#include <vector>

namespace {

// Before anything in this program touches ALSA.
const AlsaTestConfig& alsa = AlsaTestConfig::Install();

std::vector<std::string> items(const QComboBox& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.count(); i++)
        out.push_back(box.itemText(i).toStdString());
    return out;
}

bool contains(const std::vector<AnsiString>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

class FillComboBox : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        AudioDevicesList& l = AudioDevicesList::Instance();
        // The order is portaudioIn, portaudioOut, winwaveIn, winwaveOut. TearDown restores by
        // index, so the two must change together.
        saved = {l.portaudioIn, l.portaudioOut, l.winwaveIn, l.winwaveOut};
        // The repeated "mic A" feeds the duplicate case, and the empty winwaveOut below feeds the
        // case of a configured name with no list to show.
        l.portaudioIn = {"mic A", "both", "mic A"};
        l.portaudioOut = {"both", "speaker"};
        l.winwaveIn = {"wave in"};
        l.winwaveOut = {};
    }
    void TearDown() override
    {
        AudioDevicesList& l = AudioDevicesList::Instance();
        l.portaudioIn = saved[0];
        l.portaudioOut = saved[1];
        l.winwaveIn = saved[2];
        l.winwaveOut = saved[3];
    }
    std::vector<std::vector<AnsiString>> saved;
};

struct FillCase
{
    const char* what;
    const char* module;
    bool out;
    // Configured device name; an empty one selects nothing and adds no entry.
    const char* selected;
    std::vector<std::string> items;
    int current; // -1: nothing selected
    // Expected kTagProperty: 1 when the selected entry is the not-found one, else 0.
    int tag;
};

TEST_F(FillComboBox, ListSelectionAndNotFoundEntry)
{
    const FillCase cases[] = {
        {"present device", "portaudio", false, "both", {"mic A", "both", "mic A"}, 1, 0},
        {"last of duplicates wins", "portaudio", false, "mic A", {"mic A", "both", "mic A"}, 2, 0},
        {"playback list", "portaudio", true, "speaker", {"both", "speaker"}, 1, 0},
        {"missing device",
         "portaudio",
         true,
         "gone",
         {"both", "speaker", "[NOT FOUND] gone"},
         2,
         1},
        {"nothing configured", "portaudio", true, "", {"both", "speaker"}, -1, 0},
        {"winwave", "winwave", false, "wave in", {"wave in"}, 0, 0},
        {"winwave2 shares winwave's names",
         "winwave2",
         false,
         "x",
         {"wave in", "[NOT FOUND] x"},
         1,
         1},
        {"empty list shows no placeholder", "winwave", true, "configured", {}, -1, 0},
        {"module compared with its case", "PortAudio", false, "both", {}, -1, 0},
        {"file module has no list", "aufile", false, "a.wav", {}, -1, 0},
    };
    for (const FillCase& c : cases) {
        QComboBox box;
        // A list left marked by an earlier fill.
        box.addItem("old");
        // Starting from 1 makes the rows that expect 0 prove that the fill resets the mark.
        // Likewise "old" is in no expected list, so the fill has to drop earlier entries.
        box.setProperty(AudioDevicesList::kTagProperty, 1);
        AudioDevicesList::FillComboBox(&box, c.module, c.out, c.selected);
        EXPECT_EQ(c.items, items(box)) << c.what;
        EXPECT_EQ(c.current, box.currentIndex()) << c.what;
        EXPECT_EQ(c.tag, box.property(AudioDevicesList::kTagProperty).toInt()) << c.what;
        EXPECT_EQ(c.tag == 1, AudioDevicesList::NotFoundSelected(&box)) << c.what;
    }
}

// The user moved off the not-found entry: the list's text is a real device.
TEST_F(FillComboBox, NotFoundOnlyWhileItsEntryIsSelected)
{
    QComboBox box;
    AudioDevicesList::FillComboBox(&box, "portaudio", true, "gone");
    ASSERT_TRUE(AudioDevicesList::NotFoundSelected(&box));
    // Entry 2 is "[NOT FOUND] gone"; moving to entry 0 has to turn the answer to false without
    // another fill.
    box.setCurrentIndex(0);
    EXPECT_FALSE(AudioDevicesList::NotFoundSelected(&box));
    EXPECT_EQ("both", box.currentText().toStdString());
}

// The hooks take no arguments, so their counts are kept at namespace scope and reset by the test.
int locks = 0;
int unlocks = 0;
void onLock()
{
    ++locks;
}
void onUnlock()
{
    ++unlocks;
}

// Under the tests' ALSA configuration (null and file devices): every device
// of both families is listed for both directions, PortAudio is initialised
// and terminated under the sound-library lock and left as found.
TEST(AudioDevicesRefresh, ListsTheDevicesUnderTheLock)
{
    locks = unlocks = 0;
    pa_lock_hooks_set(onLock, onUnlock);
    AudioDevicesList& l = AudioDevicesList::Instance();
    l.Refresh();
    // Taken out before the checks, so that only locking done by the refresh is counted.
    pa_lock_hooks_set(nullptr, nullptr);

    EXPECT_EQ(2, locks);
    EXPECT_EQ(2, unlocks);
    // PortAudio counts its initialisations: had the refresh left one open, this call would close
    // it and return paNoError instead.
    EXPECT_EQ(paNotInitialized, Pa_Terminate()) << "a refresh keeps the library initialised";
    for (const char* name : {"vorn_null", "vorn_file"}) {
        EXPECT_TRUE(contains(l.winwaveIn, name)) << name;
        EXPECT_TRUE(contains(l.winwaveOut, name)) << name;
    }
    EXPECT_FALSE(l.portaudioIn.empty());
    EXPECT_FALSE(l.portaudioOut.empty());
    // A device with both directions stands in both PortAudio lists.
    bool inBoth = false;
    // One shared name is enough; not every device has to work both ways.
    for (const AnsiString& n : l.portaudioIn)
        inBoth = inBoth || contains(l.portaudioOut, n);
    EXPECT_TRUE(inBoth);
}

// Wave devices are opened by their whole name, so the lists keep it whole;
// a device whose name cannot be read is left out, the others keep their order.
TEST(AudioDevicesRefresh, WaveNamesWholeAndUnreadableSkipped)
{
    const std::string longName = "USB Audio Device Headset with a long product name, analog";
    // Keeps the test meaningful: a name cut at 31 characters would read "USB Audio Device Headset
    // with a" and fail the comparisons below.
    ASSERT_GT(longName.size(), 31u);
    FakeWaveBackend fake({"first in", "hidden in", longName}, {longName, "last out"});
    // Index 1 counts from zero among the inputs, so "hidden in" is the one left out and longName
    // moves up to second place.
    fake.HideName(WAVE_IN, 1);
    AudioDevicesList& l = AudioDevicesList::Instance();
    l.Refresh();
    EXPECT_EQ((std::vector<AnsiString>{"first in", longName}), l.winwaveIn);
    EXPECT_EQ((std::vector<AnsiString>{longName, "last out"}), l.winwaveOut);

    QComboBox box;
    AudioDevicesList::FillComboBox(&box, "winwave", false, longName);
    EXPECT_EQ(longName, box.currentText().toStdString());
    EXPECT_EQ(0, box.property(AudioDevicesList::kTagProperty).toInt());
}

// The fixture relies on this: it sets the lists through Instance(), while FillComboBox is static
// and is handed no list object.
TEST(AudioDevicesRefresh, OneInstance)
{
    EXPECT_EQ(&AudioDevicesList::Instance(), &AudioDevicesList::Instance());
}

} // namespace
