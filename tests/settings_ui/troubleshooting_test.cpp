// The troubleshooting checks over the global settings: which entries fire,
// in table order, and what a finding reads back as.

#include "config/Settings.h"
#include "platform/qt/AudioDevicesList.h"
#include "settings_ui/Troubleshooting.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FakeWaveBackend.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// strncpy writes no terminator when the name fills the limit, so the last byte is set by hand and
// a longer name is cut to fit.
void setMod(UaConf::AudioCfg& cfg, const char* mod)
{
    strncpy(cfg.mod, mod, sizeof(cfg.mod) - 1);
    cfg.mod[sizeof(cfg.mod) - 1] = '\0';
}

// Indices are taken in list order and repeats are kept, so comparing the result checks order and
// count as well as which entries fired.
std::vector<int> found()
{
    std::vector<int> out;
    for (const Troubleshooting::Item& item : Troubleshooting::GetItems())
        out.push_back(item.index);
    return out;
}

// The first entry is a real PCMU so that entry 8 stays quiet whatever the length. codecs(11) gives
// PCMU plus codec1 to codec10; any n below 2 still gives the one PCMU entry.
std::vector<std::string> codecs(int n)
{
    std::vector<std::string> out = {"PCMU/8000/1"};
    for (int i = 1; i < n; i++)
        out.push_back("codec" + std::to_string(i) + "/8000/1");
    return out;
}

// Settings that raise nothing: a registering account with the common
// codecs at 20 ms, a local port, audio modules without device lists.
Settings quiet()
{
    Settings s;
    UaConf::Account& a = s.uaConf.accounts.at(0);
    // Each value keeps certain rules quiet: an expiry above zero holds back 9 and 10, 20 ms holds
    // back 7 and 14, and the two G.711 codecs hold back 8 and 12.
    a.reg_expires = 600;
    a.ptime = 20;
    a.audio_codecs = {"PCMU/8000/1", "PCMA/8000/1"};
    s.uaConf.localAddress = "0.0.0.0:5060";
    // This module is neither a wave module nor PortAudio, so the device rules 0 and 1 have no list
    // to look at.
    setMod(s.uaConf.audioCfgSrc, "nullaudio");
    setMod(s.uaConf.audioCfgPlay, "nullaudio");
    return s;
}

// The reference points into the given settings, so edits through it take effect there. at() throws
// if the accounts were cleared, so cases that clear them must not call this afterwards.
UaConf::Account& account0(Settings& s)
{
    return s.uaConf.accounts.at(0);
}

// A case is an edit applied to a new copy of the quiet settings, plus the entries it should raise.
// One microphone and one speaker are the default, so only cases about missing devices name the
// wave lists.
struct PerformCase
{
    const char* what;
    std::function<void(Settings&)> change;
    std::vector<int> expected;
    // The wave devices the machine has.
    std::vector<std::string> waveIn = {"mic"};
    std::vector<std::string> waveOut = {"speaker"};
};

TEST(TroubleshootingPerform, FindingsOverSettings)
{
    const PerformCase cases[] = {
        {"nothing to report", [](Settings&) {}, {}},
        {"no account: the account rules stay quiet",
         [](Settings& s) {
             // With an account, a missing port can matter to entry 10; with none there is nothing
             // to apply the account rules to, and the list stays empty.
             s.uaConf.accounts.clear();
             s.uaConf.localAddress = "0.0.0.0";
         },
         {}},
        {"no account, no wave devices, preprocessor on",
         [](Settings& s) {
             // Entries 0, 1 and 11 depend on the audio settings alone, so they fire even when no
             // account is left.
             s.uaConf.accounts.clear();
             s.uaConf.localAddress = "";
             s.uaConf.audioPreprocTx.enabled = true;
             setMod(s.uaConf.audioCfgSrc, "winwave");
             setMod(s.uaConf.audioCfgPlay, "winwave2");
         },
         {0, 1, 11},
         {},
         {}},
        {"wave devices present",
         [](Settings& s) {
             // The two module names are swapped against the case above, so each is tried for input
             // and for output.
             setMod(s.uaConf.audioCfgSrc, "winwave2");
             setMod(s.uaConf.audioCfgPlay, "winwave");
         },
         {}},
        {"no wave input only",
         [](Settings& s) {
             setMod(s.uaConf.audioCfgSrc, "winwave");
             setMod(s.uaConf.audioCfgPlay, "winwave");
         },
         {0},
         {},
         {"speaker"}},
        {"no wave output only",
         [](Settings& s) {
             setMod(s.uaConf.audioCfgSrc, "winwave");
             setMod(s.uaConf.audioCfgPlay, "winwave");
         },
         {1},
         {"mic"},
         {}},
        {"another module never fires",
         [](Settings& s) {
             // Module names are compared with case, so "WinWave" is not the wave module, and the
             // empty device lists raise nothing.
             setMod(s.uaConf.audioCfgSrc, "aufile");
             setMod(s.uaConf.audioCfgPlay, "WinWave");
         },
         {},
         {},
         {}},
        {"empty codec list", [](Settings& s) { account0(s).audio_codecs.clear(); }, {8, 12}},
        {"eleven codecs", [](Settings& s) { account0(s).audio_codecs = codecs(11); }, {13}},
        {"ten codecs", [](Settings& s) { account0(s).audio_codecs = codecs(10); }, {}},
        {"codec names compared exactly",
         [](Settings& s) {
             // Neither entry matches: one is in lower case, the other lacks the channel count.
             // Entry 12 stays quiet because the list is not empty.
             account0(s).audio_codecs = {"pcmu/8000/1", "PCMA/8000"};
         },
         {8}},
        {"only PCMA", [](Settings& s) { account0(s).audio_codecs = {"PCMA/8000/1"}; }, {}},
        {"no registration with a local port",
         [](Settings& s) { account0(s).reg_expires = 0; },
         {9}},
        {"no registration without a local port",
         [](Settings& s) {
             // Entry 10 needs both conditions, no registration and no port. The case above has a
             // port and raises 9 alone.
             account0(s).reg_expires = 0;
             s.uaConf.localAddress = "0.0.0.0";
         },
         {9, 10}},
        {"negative expiry",
         [](Settings& s) {
             account0(s).reg_expires = -1;
             s.uaConf.localAddress = "";
         },
         {9, 10}},
        {"no local port while registering",
         [](Settings& s) { s.uaConf.localAddress = "0.0.0.0"; },
         {}},
        {"preprocessor", [](Settings& s) { s.uaConf.audioPreprocTx.enabled = true; }, {11}},
        {"ptime 30 with G.711", [](Settings& s) { account0(s).ptime = 30; }, {7, 14}},
        {"ptime 30 without G.711",
         [](Settings& s) {
             // Entry 7 looks at the ptime alone, so it fires for opus too. Entry 14 also needs
             // PCMU or PCMA in the list, which is why 8 takes its place here.
             account0(s).ptime = 30;
             account0(s).audio_codecs = {"opus/48000/2"};
         },
         {7, 8}},
        {"table order, not by level",
         [](Settings& s) {
             // Levels here run 2, 2, 2, 1, 1, so sorting by level would move 11 and 12 to the
             // front. Entry 14 is absent because the emptied list has no G.711 codec, and 10
             // because the quiet settings carry a port.
             account0(s).ptime = 10;
             account0(s).audio_codecs.clear();
             account0(s).reg_expires = 0;
             s.uaConf.audioPreprocTx.enabled = true;
         },
         {7, 8, 9, 11, 12}},
    };
    for (const PerformCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake devices must be in place before Perform runs, because the wave rules depend on
        // them.
        FakeWaveBackend waves(c.waveIn, c.waveOut);
        // The global settings are rebuilt for each case, so an edit made by one cannot raise an
        // entry in the next.
        appSettings = quiet();
        c.change(appSettings);
        Troubleshooting::Perform();
        EXPECT_EQ(c.expected, found());
        // Findings raised by the rules carry no text of their own; what they say comes from the
        // table by index.
        for (const Troubleshooting::Item& item : Troubleshooting::GetItems())
            EXPECT_EQ("", item.text);
    }
}

TEST(TroubleshootingPerform, EachRunReplacesTheList)
{
    FakeWaveBackend waves({"mic"}, {"speaker"});
    appSettings = quiet();
    // Entry 3 is planted before the run. If Perform appended to the list, it would show up ahead
    // of 8 and 12.
    Troubleshooting::AddItem(3, "left over");
    account0(appSettings).audio_codecs.clear();
    Troubleshooting::Perform();
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ((std::vector<int>{8, 12}), found());
    appSettings = quiet();
    // With quiet settings the second run has nothing to add, so an empty list shows that the
    // earlier findings were removed.
    Troubleshooting::Perform();
    EXPECT_TRUE(Troubleshooting::GetItems().empty());
}

struct ItemCase
{
    int index;
    int level;
    std::string name;
    std::string description;
};

// Level, name and description follow from the index alone, so items are built by hand and no
// settings or Perform call are needed.
TEST(TroubleshootingItem, LookUpByIndex)
{
    // Entries 4 and 5 share this advice after their own first line; 5 adds one more sentence
    // behind it.
    const std::string adviceEnd =
        "It is very likely that this configuration would not be usable, e.g. would not allow "
        "registering to server.\nYou may/should bind to other network interface by entering local "
        "address or network adapter GUID in \"Network\" settings tab.";
    const ItemCase cases[] = {
        {0, 1, "No audio input device", ""},
        {1, 1, "No audio output device", ""},
        {2, 1, "Missing wave file for audio input",
         "Audio file specified as input device does not exist."},
        {3, 1, "Incorrect wav file format", "Invalid file format for input device."},
        {4, 1, "Binding to VirtualBox network adapter",
         "Local address seems to be the address of VirtualBox network adapter.\n" + adviceEnd},
        {5, 1, "Binding to network adapter with automatic private IP address",
         "Local address seems to be Windows' automatic private IP address.\n" + adviceEnd +
             "If this is correct interface - make sure ethernet cable is connected / DHCP server "
             "is "
             "working."},
        {6, 1, "Invalid frame ptime",
         "Selected RTP ptime may not work well with specified codec(s), exceeding network MTU."},
        {7, 2, "Selected ptime is different then commonly used 20ms.",
         "Ptime other than 20ms with commonly used codecs may cause interoperability problems."},
        {8, 2, "Popular codecs are disabled",
         "Note: popular/commonly used codecs (G.711a, G.711u) are not enabled."},
        {9, 2, "No registration",
         "Note: registration is not enabled (registration expires value is set to zero in account "
         "configuration)."},
        {10, 2, "No local port assigned",
         "Softphone is configured without registration but local port is not assigned.\nYou most "
         "likely won't be able to receive calls with this configuration."},
        {11, 1, "Speex preprocessing enabled",
         "Audio preprocessing function may be unstable (rare crashes related to this functions "
         "were "
         "reported), it is for test purposes only."},
        {12, 1, "No codecs enabled", "List of enabled codecs is empty."},
        {13, 1, "List of enabled codecs might be too long",
         "Having too many codecs activated might cause problems with UDP message fragmentation."},
        {14, 1, "Packetization time (ptime) other than 20 ms for PCMU/PCMA",
         "For PCMU/PCMA (G.711u/a) codecs 20 ms packetization time is recommended for "
         "compatibility "
         "reasons."},
        {15, 3, "???", "???"},
        {-1, 3, "???", "???"},
        {1000, 3, "???", "???"},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.index);
        Troubleshooting::Item item;
        item.index = c.index;
        EXPECT_EQ(c.level, item.GetLevel());
        EXPECT_EQ(c.name, item.GetName());
        EXPECT_EQ(c.description, item.GetDescription());
    }
}

// A new item starts at 15, one past the last entry, so an item whose index was not set reads as
// unknown and not as entry 0.
TEST(TroubleshootingItem, DefaultNamesNoEntry)
{
    const Troubleshooting::Item item;
    EXPECT_EQ(15, item.index);
    EXPECT_EQ("", item.text);
    EXPECT_EQ(Troubleshooting::kLevelNone, item.GetLevel());
    EXPECT_STREQ("???", item.GetName());
}

// An ALSA configuration of the tests' own with `count` devices, each with
// capture and playback (null devices), put in place of the previous one.
void installDevices(const TempDir& dir, int count)
{
    std::string text;
    for (int i = 0; i < count; i++) {
        // The first device is "default" and the rest are numbered, so a count of 3 gives default,
        // vorn_null1 and vorn_null2.
        const std::string name = i == 0 ? "default" : "vorn_null" + std::to_string(i);
        text += "pcm." + name + " { type null hint { show on description \"Null\" } }\n";
    }
    // For zero devices the loop writes nothing. The file then holds a default that points at card
    // 99, which is not expected to exist, so that no device can be listed.
    if (count == 0)
        text = "pcm.default { type hw card 99 }\n";
    const std::string path = dir.file("asound" + std::to_string(count) + ".conf");
    // On failure this returns before the environment is changed. The caller has to check for it,
    // since the assertion ends only this function.
    ASSERT_TRUE(WriteFileBytes(path, text));
    // The last argument allows overwriting; without it the second case would keep the file of the
    // first.
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // Keeps the JACK client library from starting a server when PortAudio looks for devices.
    setenv("JACK_NO_START_SERVER", "1", 1);
}

// PortAudio counts one listed device as missing, as well as none; two are
// enough. The lists are refreshed by the check itself.
TEST(TroubleshootingPerform, PortaudioDevicesOfTheAlsaConfiguration)
{
    AlsaTestConfig::Install();
    TempDir dir;
    struct DeviceCase
    {
        // The counts run 1, 2, 0, 3, so the lists have to shrink as well as grow between cases,
        // and results kept from the case before would show.
        int devices;
        std::vector<int> expected;
    } cases[] = {{1, {0, 1}}, {2, {}}, {0, {0, 1}}, {3, {}}};
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.devices);
        ASSERT_NO_FATAL_FAILURE(installDevices(dir, c.devices));
        appSettings = quiet();
        setMod(appSettings.uaConf.audioCfgSrc, "portaudio");
        setMod(appSettings.uaConf.audioCfgPlay, "portaudio");
        // Three made-up inputs would satisfy the check and hide entry 0. For counts 1, 2 and 0 the
        // size comparison below also fails unless Perform has refreshed the list.
        AudioDevicesList::Instance().portaudioIn = {"stale 1", "stale 2", "stale 3"};
        Troubleshooting::Perform();
        // Each null device serves both directions, so the input and output lists must have the
        // same length.
        EXPECT_EQ(static_cast<size_t>(c.devices), AudioDevicesList::Instance().portaudioIn.size());
        EXPECT_EQ(static_cast<size_t>(c.devices), AudioDevicesList::Instance().portaudioOut.size());
        EXPECT_EQ(c.expected, found());
    }
}

} // namespace
