// The plugin host against real plugin files: listing, loading in order,
// the enabled-list rules, unloading and the files it refuses.
#include "tests/plugins/PluginFixture.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names come back in the order GetDlls holds them, so comparing the result with a vector checks
// the listing order as well as its content.
std::vector<std::string> listedNames()
{
    std::vector<std::string> out;
    for (const DllInfo& d : PhoneInterface::GetDlls())
        out.push_back(d.name);
    return out;
}

// Compares whole lines, so counting "Connect" does not pick up "Disconnect".
size_t count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

using PhoneHost = PluginFixture;

// Listing and loading have different demands. noshow.so is listed here although its load fails in
// AFailedLoadIsNotRetriedByTheSameList, because the listing only needs a description that says
// 1.0.
TEST_F(PhoneHost, ListsOnlyVersionOnePluginsInNameOrderAndSaysWhyNot)
{
    for (const char* v : {"sample", "iface11", "iface20", "nodesc", "noshow", "onlyfive"})
        AddPlugin(v);
    // x.so has the right ending but is no library, so it gets as far as the loader and leaves an
    // error in the log. readme.txt must be passed over without any log line.
    ASSERT_TRUE(WriteFileBytes(PhoneDir() + "/x.so", "not a shared object\n"));
    ASSERT_TRUE(WriteFileBytes(PhoneDir() + "/readme.txt", "ignored\n"));

    Scan();

    EXPECT_EQ(listedNames(), (std::vector<std::string>{"noshow.so", "onlyfive.so", "sample.so"}));
    EXPECT_EQ(PhoneInterface::GetDllDir(), PhoneDir() + "/");
    const std::string log = Log();
    EXPECT_NE(log.find("Enumerating phone device dlls...\n"), std::string::npos);
    EXPECT_NE(log.find("Directory: " + PhoneDir() + "/\n"), std::string::npos);
    EXPECT_NE(log.find("Library iface11.so has interface v.1.1 instead of required 1.0\n"),
              std::string::npos);
    EXPECT_NE(log.find("Library iface20.so has interface v.2.0 instead of required 1.0\n"),
              std::string::npos);
    EXPECT_NE(log.find("Library nodesc.so DOES NOT look like a compatible plugin "
                       "(GetPhoneInterfaceDescription() not found)\n"),
              std::string::npos);
    // The loader's own reason follows on a line of its own.
    const size_t failed = log.find("Failed to load x.so library (error ");
    ASSERT_NE(failed, std::string::npos);
    // The search starts at the failure message, so this is the start of the line after it. If
    // "Library x.so not loaded" stood right there, both positions would be equal and EXPECT_LT
    // would fail; a line with the reason has to lie between them.
    const size_t reasonLine = log.find('\n', failed) + 1;
    EXPECT_LT(reasonLine, log.find("Library x.so not loaded\n"));
    EXPECT_NE(log.find("Adding sample.so\n"), std::string::npos);
    EXPECT_EQ(log.find("readme"), std::string::npos);
    for (const DllInfo& d : PhoneInterface::GetDlls()) {
        // The version numbers are those the plugin wrote into its description, 1 and 0. The file
        // version stays empty for these files.
        EXPECT_EQ(d.fileVersion, "");
        EXPECT_EQ(d.interfaceMajor, 1);
        EXPECT_EQ(d.interfaceMinor, 0);
    }
}

// The plugin keeps its lines in memory until SetProfileDir names the trace file, so the calls made
// before that one still appear here, in their true order. The numbers are what the host passed in:
// a zeroed capabilities word and a ring setting of 1.
TEST_F(PhoneHost, LoadsInTheInterfaceOrderAndReportsItsProfileFolder)
{
    AddPlugin("sample");
    Scan();
    Apply({"sample.so"});

    const std::vector<std::string> expected = {"SetCallbacks",
                                               "GetPhoneCapabilities 0",
                                               "SetPagingTxCallback",
                                               "SetClearDialCallback",
                                               "SetGetNumberDescriptionCallback",
                                               "SetSetVariableCallback",
                                               "SetClearVariableCallback",
                                               "SetQueuePushCallback",
                                               "SetQueuePopCallback",
                                               "SetQueueClearCallback",
                                               "SetQueueGetSizeCallback",
                                               "SetRunScriptAsyncCallback",
                                               "SetAddTrayMenuItemCallback",
                                               "SetCallbackSetAppStatus",
                                               "GetPhoneSettings 1",
                                               "SetProfileDir " + profile.path(),
                                               "Connect"};
    std::vector<std::string> got;
    for (std::string l : Trace("sample.so")) {
        // The plugin prints the cookie pointer after this name and its value differs from run to
        // run, so only the name is kept. rfind with position 0 matches at the start of the line
        // only.
        if (l.rfind("SetCallbacks ", 0) == 0)
            l = "SetCallbacks";
        got.push_back(l);
    }
    // Without this check, begin() + expected.size() could run past the end of a short trace. More
    // lines may follow, such as the "Tray" line that Connect writes after registering its menu
    // items.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expected.size()), expected);
    // ShowSettings is an export the host insists on, but loading must not call it.
    EXPECT_EQ(count(got, "ShowSettings"), 0u);
    EXPECT_TRUE(Logged("Creating object using sample.so\n"));
    EXPECT_TRUE(Logged("Loaded sample.so\n"));
    // Starting at -1 shows that the 1 really came from GetConnectionInfo. It is the state the
    // plugin reported through its connect callback during Connect.
    int state = -1;
    AnsiString text;
    ASSERT_TRUE(PhoneInterface::GetConnectionInfo("sample.so", state, text));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(text, "Connected");
}

// The first spelling in the list wins: sample.so is the name kept, and SAMPLE.so neither adds a
// second entry nor connects the plugin again.
TEST_F(PhoneHost, NamesDifferingInCaseLoadOnePlugin)
{
    AddPlugin("sample");
    Scan();
    Apply({"sample.so", "SAMPLE.so"});
    EXPECT_EQ(PhoneInterface::LoadedNames(), (std::vector<AnsiString>{"sample.so"}));
    EXPECT_EQ(count(Trace("sample.so"), "Connect"), 1u);
}

// The host has to remember that a listed plugin failed. Otherwise each settings apply with an
// unchanged list would try the same broken file again and log the same errors.
TEST_F(PhoneHost, AFailedLoadIsNotRetriedByTheSameList)
{
    AddPlugin("noshow");
    Scan();
    Apply({"noshow.so"});
    EXPECT_TRUE(Logged("Dll load failed. Some of the required functions are missing\n"));
    EXPECT_TRUE(Logged("Error loading noshow.so\n"));
    EXPECT_TRUE(PhoneInterface::LoadedNames().empty());
    // No export was called: SetProfileDir never came, so nothing was written.
    EXPECT_TRUE(Trace("noshow.so").empty());

    // Emptied so that a "Creating object using" line found below could only come from the second
    // apply.
    ClearLog();
    Apply({"noshow.so"});
    EXPECT_FALSE(Logged("Creating object using"));
}

// There are two ways out for a plugin. Leaving the enabled list ends with Disconnect alone, while
// CloseAll also hands the settings back through SavePhoneSettings.
TEST_F(PhoneHost, DisablingDisconnectsOnlyAndClosingAlsoSaves)
{
    AddPlugin("sample");
    // The same build under a second file name. The plugin names its trace after its own file, so
    // the two copies write to separate traces.
    AddPlugin("sample", "other.so");
    Scan();
    Apply({"sample.so", "other.so"});
    Apply({"other.so"});
    EXPECT_TRUE(Logged("Unloading sample.so\n"));
    EXPECT_TRUE(TraceHas("sample.so", "Disconnect"));
    // 1 and 42 are the ring setting and plugin data that GetPhoneSettings filled in at load, so
    // the line would show that the host kept both values and returned them.
    EXPECT_FALSE(TraceHas("sample.so", "SavePhoneSettings 1 42"));

    PhoneInterface::CloseAll();
    const auto other = Trace("other.so");
    const auto disc = std::find(other.begin(), other.end(), "Disconnect");
    const auto save = std::find(other.begin(), other.end(), "SavePhoneSettings 1 42");
    ASSERT_NE(disc, other.end());
    ASSERT_NE(save, other.end());
    // Both iterators point into the same vector, so comparing them compares the order of the
    // calls: the plugin is disconnected first and saves afterwards.
    EXPECT_LT(disc, save);
    EXPECT_TRUE(PhoneInterface::LoadedNames().empty());
}

// The plugin appends to its trace file, so lines of both loads add up there: one Connect from the
// first apply and one from the third, with the empty list unloading in between.
TEST_F(PhoneHost, EnablingAgainLoadsAnew)
{
    AddPlugin("sample");
    Scan();
    Apply({"sample.so"});
    Apply({});
    Apply({"sample.so"});
    EXPECT_EQ(count(Trace("sample.so"), "Connect"), 2u);
}

TEST_F(PhoneHost, OnlyTheFiveRequiredExportsAreEnough)
{
    AddPlugin("onlyfive");
    Scan();
    Apply({"onlyfive.so"});
    EXPECT_EQ(PhoneInterface::LoadedNames(), (std::vector<AnsiString>{"onlyfive.so"}));
    // A plugin without the matching exports must be passed by in a broadcast, not called through a
    // missing function and not dropped.
    PhoneInterface::UpdateRing(1);
    PhoneInterface::UpdateCallState(1, "123");
    EXPECT_EQ(Send("key 1 1", "onlyfive.so"), -1); // no SendMessageText
}

// ring0 answers GetPhoneSettings with a ring setting of 0. The host does not skip such a plugin
// when the phone rings; it calls its Ring with 0 in place of 1.
TEST_F(PhoneHost, BroadcastsReachEveryPluginAndRingFollowsTheRingSetting)
{
    AddPlugin("sample");
    AddPlugin("ring0");
    Scan();
    Apply({"sample.so", "ring0.so"});
    PhoneInterface::UpdateRegistrationState(1);
    PhoneInterface::UpdateCallState(1, "555");
    PhoneInterface::UpdateRing(1);
    PhoneInterface::UpdateAudioError();
    for (const char* f : {"sample.so", "ring0.so"}) {
        EXPECT_TRUE(TraceHas(f, "SetRegistrationState 1")) << f;
        EXPECT_TRUE(TraceHas(f, "SetCallState 1 555")) << f;
        EXPECT_TRUE(TraceHas(f, "SetAudioError")) << f;
    }
    EXPECT_TRUE(TraceHas("sample.so", "Ring 1"));
    EXPECT_TRUE(TraceHas("ring0.so", "Ring 0"));
    EXPECT_FALSE(TraceHas("ring0.so", "Ring 1"));
}

// The two negative results tell the cases apart. -1 is the host's own answer when it finds no such
// plugin, while -2 comes from the queue callback and travels back through the plugin's
// SendMessageText.
TEST_F(PhoneHost, SendMessageBufferFindsAPluginInAnyCase)
{
    AddPlugin("sample");
    Scan();
    Apply({"sample.so"});
    EXPECT_EQ(Send("qsize nothing", "SAMPLE.SO"), -2); // reached it: no handler set
    EXPECT_TRUE(TraceHas("sample.so", "SendMessageText qsize nothing"));
    EXPECT_EQ(Send("qsize nothing", "absent.so"), -1);
    EXPECT_TRUE(Logged("SendMessageBuffer: DLL absent.so not found\n"));
}

// Names come from the settings file, patches and scripts: only a bare
// file name inside the plugin folder is ever loaded.
TEST_F(PhoneHost, NamesThatLeaveThePluginFolderAreRefused)
{
    AddPlugin("sample");
    // A real, loadable plugin outside the plugin folder. With it in place, the refusal of
    // "../elsewhere/evil.so" cannot be put down to a missing file.
    std::filesystem::create_directory(profile.file("elsewhere"));
    std::filesystem::copy_file(PhoneDir() + "/sample.so", profile.file("elsewhere/evil.so"));
    Scan();
    // The length is given for the name with a zero byte in it: 9 characters, the zero and 4 more
    // make 14. Without the length the string would end at the zero and become the valid name
    // sample.so.
    const std::vector<std::string> names = {
        "",
        PhoneDir() + "/sample.so",
        "../elsewhere/evil.so",
        "..",
        ".",
        "sub\\sample.so",
        std::string("sample.so\0.txt", 14),
        "libc.so.6", // would be found on the library search path
    };
    for (const auto& n : names) {
        // The log is emptied for each name, so the error line found below belongs to this name and
        // not to an earlier one.
        ClearLog();
        Apply({n});
        EXPECT_TRUE(PhoneInterface::LoadedNames().empty()) << n;
        EXPECT_TRUE(Logged("Error loading ")) << n;
        // Back to an empty list, so that each name starts from the same state.
        Apply({});
    }
}

// One way to make a good plugin file unacceptable, together with the log line that must give the
// reason.
struct RefusedFile
{
    // Names the case. It also becomes part of the test name, and "another owner" is compared as
    // text in the test body, so that one has to be changed in both places.
    const char* what;
    // Changes the file at the given path after it was copied in and before the scan. It is a plain
    // function pointer, so the lambdas used for it cannot capture anything.
    void (*spoil)(const std::string& path);
    const char* reason;
};

class PhoneHostRefusedFile : public PluginFixture, public ::testing::WithParamInterface<RefusedFile>
{
};

// The file is checked on both ways in. It is missing from the listing, and naming it in the
// enabled list all the same must fail too, as the settings can name a file that was never listed.
TEST_P(PhoneHostRefusedFile, IsNeitherListedNorLoaded)
{
    if (std::string(GetParam().what) == "another owner" && geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    AddPlugin("sample");
    GetParam().spoil(PhoneDir() + "/sample.so");
    Scan();
    EXPECT_TRUE(PhoneInterface::GetDlls().empty());
    EXPECT_TRUE(Logged(GetParam().reason)) << Log();
    Apply({"sample.so"});
    EXPECT_TRUE(PhoneInterface::LoadedNames().empty());
    EXPECT_TRUE(Logged("Error loading sample.so\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PhoneHostRefusedFile,
    ::testing::Values(RefusedFile{"group-writable",
                                  [](const std::string& p) {
                                      // 0775 gives write permission to the group but not to
                                      // others; 0757 in the next case does the reverse. Each bit
                                      // is thus tested alone.
                                      std::filesystem::permissions(p, std::filesystem::perms(0775));
                                  },
                                  "Refused: writable by group or others\n"},
                      RefusedFile{"other-writable",
                                  [](const std::string& p) {
                                      std::filesystem::permissions(p, std::filesystem::perms(0757));
                                  },
                                  "Refused: writable by group or others\n"},
                      RefusedFile{"another owner",
                                  [](const std::string& p) {
                                      // A failed ASSERT returns from this lambda only. The test
                                      // body runs on, but the failure is still recorded.
                                      ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
                                  },
                                  "Refused: owned by another user\n"},
                      RefusedFile{"symbolic link",
                                  [](const std::string& p) {
                                      // The target stays a good plugin, so it is the link itself
                                      // that gets refused. Its new name ends in ".real", and the
                                      // listing must stay empty with it in the folder.
                                      std::filesystem::rename(p, p + ".real");
                                      std::filesystem::create_symlink(p + ".real", p);
                                  },
                                  "Failed to load sample.so library (error 40)\n"},
                      // Opening it would wait for a writer for good.
                      RefusedFile{"FIFO",
                                  [](const std::string& p) {
                                      // mkfifo fails when the path exists, so the copied file has
                                      // to go first. Mode 0700 leaves group and others without
                                      // write permission, so the file type is the only reason left
                                      // for refusing it.
                                      std::filesystem::remove(p);
                                      ASSERT_EQ(mkfifo(p.c_str(), 0700), 0);
                                  },
                                  "Refused: not a regular file\n"}),
    [](const auto& info) {
        // googletest accepts only letters, digits and underscores here, so "symbolic link" becomes
        // "symbolic_link". The cast matters because isalnum is undefined for negative char values.
        std::string n = info.param.what;
        std::replace_if(
            n.begin(), n.end(), [](char c) { return !isalnum(static_cast<unsigned char>(c)); },
            '_');
        return n;
    });

// A key reported from inside a call into a plugin runs its handler at once;
// the script that handler starts may unload plugins (PluginEnable, a
// settings apply) while the host is still walking them, or while the
// plugin's own code is on the stack. Nothing unloaded is called again, and
// no library goes away under a running call.
struct NestedUnloadCase
{
    // Used unchanged as the test name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* arm; // sent to a.so before the action; empty for none
    void (*action)(const std::string& profileDir);
    // The profile_dir case waits for the "Broadcast runs" line, because loading has already left a
    // SetProfileDir line in the trace. That line is written after the nested command returns, so
    // it also shows that the plugin's code ran on after the unload request.
    const char* reached; // what a.so wrote down for the action
};

class PhoneHostNestedUnload : public PluginFixture,
                              public ::testing::WithParamInterface<NestedUnloadCase>
{
};

// The chain is: the action calls into a.so, which runs the key command from inside that call; the
// key callback reaches onKey, and that applies an empty list while a.so is still on the stack.
TEST_P(PhoneHostNestedUnload, UnloadsOnlyAfterTheWalkAndSkipsWhatItUnloaded)
{
    AddPlugin("sample", "a.so");
    AddPlugin("sample", "b.so");
    Scan();
    std::list<PhoneConf> conf = {PhoneConf{"a.so"}, PhoneConf{"b.so"}};
    PhoneInterface::ApplyConfig(conf);
    ASSERT_EQ(PhoneInterface::LoadedNames(), (std::vector<AnsiString>{"a.so", "b.so"}));
    int keys = 0;
    host.onKey = [&](int, int) {
        keys++;
        conf.clear();
        PhoneInterface::ApplyConfig(conf);
    };
    UseHost();
    // The message case has nothing to arm, since its action sends the key command directly.
    if (*GetParam().arm) {
        ASSERT_EQ(Send(GetParam().arm, "a.so"), 0);
    }
    // One more line than this is allowed later, the Disconnect. If the walk still called b.so
    // after unloading it, a second line would show up.
    const size_t bLinesBefore = Trace("b.so").size();

    GetParam().action(profile.path());

    // The plugin clears its armed command before running it, so one action gives one key.
    EXPECT_EQ(keys, 1);
    EXPECT_TRUE(PhoneInterface::LoadedNames().empty());
    EXPECT_TRUE(TraceHas("a.so", GetParam().reached)) << GetParam().name;
    EXPECT_TRUE(TraceHas("a.so", "Disconnect"));
    // b.so was unloaded before the walk came to it.
    const std::vector<std::string> b = Trace("b.so");
    ASSERT_EQ(b.size(), bLinesBefore + 1) << GetParam().name;
    EXPECT_EQ(b.back(), "Disconnect");
    // The host takes the plugins up again afterwards.
    conf = {PhoneConf{"a.so"}, PhoneConf{"b.so"}};
    PhoneInterface::ApplyConfig(conf);
    EXPECT_EQ(PhoneInterface::LoadedNames(), (std::vector<AnsiString>{"a.so", "b.so"}));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PhoneHostNestedUnload,
    ::testing::Values(
        NestedUnloadCase{"registration", "onbroadcast key 1 1",
                         [](const std::string&) { PhoneInterface::UpdateRegistrationState(1); },
                         "SetRegistrationState 1"},
        NestedUnloadCase{"call_state", "onbroadcast key 1 1",
                         [](const std::string&) { PhoneInterface::UpdateCallState(1, "555"); },
                         "SetCallState 1 555"},
        NestedUnloadCase{"ring", "onbroadcast key 1 1",
                         [](const std::string&) { PhoneInterface::UpdateRing(1); }, "Ring 1"},
        NestedUnloadCase{"audio_error", "onbroadcast key 1 1",
                         [](const std::string&) { PhoneInterface::UpdateAudioError(); },
                         "SetAudioError"},
        NestedUnloadCase{"profile_dir", "onbroadcast key 1 1",
                         [](const std::string& dir) { PhoneInterface::UpdateProfileDir(dir); },
                         "Broadcast runs key 1 1 -> 0"},
        NestedUnloadCase{
            "message", "",
            [](const std::string&) { PhoneInterface::SendMessageBuffer("a.so", "key 1 1"); },
            "SendMessageText key 1 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list being applied is the settings' own list, which the nested run
// changes while the apply walks it: the plugin whose Connect reported the
// key is unloaded once its Connect has returned, the rest of the list loads.
TEST_F(PhoneHost, AnApplyNestedInAConnectLeavesTheOuterApplyWhole)
{
    AddPlugin("keyconnect");
    AddPlugin("sample");
    Scan();
    std::list<PhoneConf> conf = {PhoneConf{"keyconnect.so"}, PhoneConf{"sample.so"}};
    int keys = 0;
    // Runs inside keyconnect.so's Connect, before that plugin has reported itself connected.
    // pop_front removes the very entry the outer apply is working on, so the outer walk cannot
    // depend on that element staying alive.
    host.onKey = [&](int key, int) {
        keys++;
        EXPECT_EQ(key, 5);
        conf.pop_front();
        PhoneInterface::ApplyConfig(conf);
    };
    UseHost();
    PhoneInterface::ApplyConfig(conf);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(PhoneInterface::LoadedNames(), (std::vector<AnsiString>{"sample.so"}));
    // The unload asked for during Connect is carried out once, neither lost nor repeated by the
    // outer apply.
    EXPECT_EQ(count(Trace("keyconnect.so"), "Disconnect"), 1u);
    EXPECT_TRUE(TraceHas("sample.so", "Connect"));
    // The applied list is the one the nested run left.
    PhoneInterface::ApplyConfig(conf);
    // Still 1: applying the shortened list again does not bring keyconnect.so back, or its Connect
    // would have reported another key.
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(PhoneInterface::LoadedNames(), (std::vector<AnsiString>{"sample.so"}));
    conf.push_front(PhoneConf{"keyconnect.so"});
    // keyconnect.so reports its key on every Connect. With the handler still set, the load below
    // would remove the entry again.
    host.onKey = nullptr;
    PhoneInterface::ApplyConfig(conf);
    EXPECT_EQ(PhoneInterface::LoadedNames(),
              (std::vector<AnsiString>{"keyconnect.so", "sample.so"}));
}
