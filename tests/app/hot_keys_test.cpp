// The global hot-key registry against a recording grabber: one grab per key
// and modifiers, unchanged keys kept, dropped ones released, failures
// counted, logged with the key's text and tried again, ids wrapping; local
// keys found by exact modifiers.

#include "app/HotKeys.h"
#include "config/Log.h"
#include "platform/KeyGrab.h"

#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

// Grants a key unless its code is in refusedKeys. The map mirrors what is held at the moment, so
// tests can check the registry's ids, key codes and modifiers after each sync.
class RecordingGrab : public KeyGrab
{
  public:
    std::map<int, std::pair<int, unsigned>> grabbed; // id -> vk, modifiers
    // Holds key codes, not ids: a listed key is refused whatever its id or modifiers.
    std::set<int> refusedKeys;
    int releases = 0;

    bool Grab(int id, int vk, unsigned modifiers) override
    {
        if (refusedKeys.count(vk))
            return false;
        grabbed[id] = {vk, modifiers};
        return true;
    }
    void Release(int id) override
    {
        grabbed.erase(id);
        // Counts calls, even for an id that was not held, so a needless release shows up in the
        // total.
        releases++;
    }
};

// The action is a plain number cast to the enum; tests use it only to tell bindings apart.
HotKeyConf binding(const char* key, int modifiers, bool global, int action = 0)
{
    HotKeyConf c;
    c.keyCode = key;
    c.modifiers = modifiers;
    c.global = global;
    c.action.type = static_cast<HotKeyConf::Action::Type>(action);
    return c;
}

// Each test gets a fresh registry, so its ids start at 0. The installed grabber and the log
// callback are global and point into the fixture, so TearDown must clear both before the fixture
// dies.
class HotKeysTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        KeyGrab::Install(&grab);
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
    }
    void TearDown() override
    {
        KeyGrab::Install(nullptr);
        CLog::Instance()->callbackLog = nullptr;
    }
    RecordingGrab grab;
    HotKeys keys;
    std::string logged;
};

TEST_F(HotKeysTest, SameKeyAndModifiersShareOneGrab)
{
    // Modifiers 6 are Ctrl and Alt, 1 is Shift. The two global F5 bindings share id 0, the local
    // F5 takes no id, and the A key gets id 1.
    const std::list<HotKeyConf> conf = {binding("VK_F5", 6, true, 1), binding("VK_F5", 6, true, 4),
                                        binding("VK_F5", 0, false), binding("A key", 1, true)};
    EXPECT_EQ(keys.RegisterGlobal(conf, nullptr), 0);
    ASSERT_EQ(grab.grabbed.size(), 2u);
    EXPECT_EQ(grab.grabbed[0], (std::pair<int, unsigned>{0x74, KeyGrab::CTRL | KeyGrab::ALT}));
    EXPECT_EQ(grab.grabbed[1], (std::pair<int, unsigned>{0x41, KeyGrab::SHIFT}));
    // The entry keeps the action of the first binding.
    ASSERT_NE(keys.FindGlobal(0), nullptr);
    EXPECT_EQ(keys.FindGlobal(0)->conf.action.type, 1);
    EXPECT_EQ(keys.FindGlobal(7), nullptr);
}

TEST_F(HotKeysTest, SyncKeepsUnchangedReleasesDroppedAndGrabsNew)
{
    keys.RegisterGlobal({binding("VK_F5", 2, true), binding("VK_F6", 2, true)}, nullptr);
    // F5 had id 0 and F6 id 1. This sync releases 0, leaves 1 alone and gives F7 id 2, although 0
    // is free again.
    keys.RegisterGlobal({binding("VK_F6", 2, true), binding("VK_F7", 2, true)}, nullptr);
    EXPECT_EQ(grab.releases, 1);
    ASSERT_EQ(grab.grabbed.size(), 2u);
    EXPECT_EQ(grab.grabbed[1].first, 0x75); // F6 kept its id
    EXPECT_EQ(grab.grabbed[2].first, 0x76);
    keys.Unregister(nullptr);
    EXPECT_TRUE(grab.grabbed.empty());
    // Unregister gives up the grabs but leaves the entries in the list.
    EXPECT_EQ(keys.Entries().size(), 2u);
}

TEST_F(HotKeysTest, RefusedAndUnknownKeysAreCountedLoggedAndRetried)
{
    // 0x74 is the code of F5. With the unknown name that makes two failures, while F6 is still
    // grabbed.
    grab.refusedKeys = {0x74};
    const std::list<HotKeyConf> conf = {binding("VK_F5", 6, true), binding("NO_SUCH_KEY", 0, true),
                                        binding("VK_F6", 0, true)};
    EXPECT_EQ(keys.RegisterGlobal(conf, nullptr), 2);
    EXPECT_NE(logged.find("Failed to register global hotkey Ctrl+Alt+VK_F5\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Failed to register global hotkey NO_SUCH_KEY\n"), std::string::npos);
    EXPECT_EQ(grab.grabbed.size(), 1u);
    grab.refusedKeys.clear();
    // F5 is tried again and now succeeds, F6 stays held, and the unknown name fails once more: one
    // failure, two grabs.
    EXPECT_EQ(keys.RegisterGlobal(conf, nullptr), 1);
    EXPECT_EQ(grab.grabbed.size(), 2u);
}

TEST_F(HotKeysTest, WithoutAGrabberEveryGlobalKeyFails)
{
    KeyGrab::Install(nullptr);
    // The local F7 needs no grab, so it is not counted as a failure.
    EXPECT_EQ(keys.RegisterGlobal({binding("VK_F5", 0, true), binding("VK_F6", 0, true),
                                   binding("VK_F7", 0, false)},
                                  nullptr),
              2);
}

TEST_F(HotKeysTest, IdsMoveOnAfterARelease)
{
    std::list<HotKeyConf> conf;
    const char* names[] = {"VK_F1", "VK_F2", "VK_F3"};
    for (int round = 0; round < 3; round++) {
        // Each round drops the previous key and takes a new id.
        conf = {binding(names[round], 0, true)};
        keys.RegisterGlobal(conf, nullptr);
    }
    ASSERT_EQ(grab.grabbed.size(), 1u);
    // The rounds took ids 0, 1 and 2; an id just freed is not handed out again at once.
    EXPECT_EQ(grab.grabbed.begin()->first, 2);
}

TEST_F(HotKeysTest, LocalKeyNeedsExactModifiers)
{
    const std::list<HotKeyConf> conf = {
        binding("VK_F5", 0, false, 3), binding("VK_F5", 1, false, 4), binding("VK_F6", 8, false, 5),
        binding("VK_F7", 0, true, 1)};
    ASSERT_NE(HotKeys::FindLocal(conf, 0x74, 0), nullptr);
    EXPECT_EQ(HotKeys::FindLocal(conf, 0x74, 0)->action.type, 3);
    EXPECT_EQ(HotKeys::FindLocal(conf, 0x74, 1)->action.type, 4);
    EXPECT_EQ(HotKeys::FindLocal(conf, 0x74, 2), nullptr);
    // F6 is bound with modifiers 8, and that bit is not ignored here: the binding is found neither
    // with 0 nor with 8.
    EXPECT_EQ(HotKeys::FindLocal(conf, 0x75, 0), nullptr);
    EXPECT_EQ(HotKeys::FindLocal(conf, 0x75, 8), nullptr); // bit 8 never matches
    EXPECT_EQ(HotKeys::FindLocal(conf, 0x76, 0), nullptr); // global only
}

TEST_F(HotKeysTest, IdsWrapFromTheTopToTheFirstFreeOne)
{
    // "A key" keeps id 0 throughout; the other key takes a new id each round.
    const char* names[] = {"VK_F1", "VK_F2"};
    std::list<HotKeyConf> conf = {binding("A key", 0, true)};
    keys.RegisterGlobal(conf, nullptr);
    // The names alternate because an unchanged key would keep its id. Round 1 takes id 1, round 2
    // id 2, and the last round reaches kMaxId.
    for (int round = 1; round <= HotKeys::kMaxId; round++) {
        conf = {binding("A key", 0, true), binding(names[round % 2], 0, true)};
        ASSERT_EQ(keys.RegisterGlobal(conf, nullptr), 0) << round;
    }
    ASSERT_EQ(grab.grabbed.size(), 2u);
    EXPECT_EQ(grab.grabbed.rbegin()->first, HotKeys::kMaxId);
    // After the top comes 0, which "A key" holds, so 1.
    conf = {binding("A key", 0, true), binding("VK_F3", 0, true)};
    keys.RegisterGlobal(conf, nullptr);
    ASSERT_EQ(grab.grabbed.size(), 2u);
    EXPECT_EQ(grab.grabbed.begin()->first, 0);
    EXPECT_EQ(std::next(grab.grabbed.begin())->first, 1);
    // 0x72 is F3, which shows that the new key, not a leftover, holds id 1.
    EXPECT_EQ(std::next(grab.grabbed.begin())->second.first, 0x72);
}

TEST_F(HotKeysTest, ModifierBitEightIsNotPassedToTheGrab)
{
    // Unlike in the local lookup, bit 8 does no harm here: the key registers without failure and
    // is grabbed with Ctrl alone.
    EXPECT_EQ(keys.RegisterGlobal({binding("VK_F5", 8 | HotKeyConf::MOD_CTRL, true)}, nullptr), 0);
    ASSERT_EQ(grab.grabbed.size(), 1u);
    EXPECT_EQ(grab.grabbed.begin()->second.second, static_cast<unsigned>(KeyGrab::CTRL));
}

} // namespace
