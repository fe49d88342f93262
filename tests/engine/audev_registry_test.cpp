/*
 * Checks the registries of audio sources, players and filters: how an entry is found, refused or
 * removed. The fake alloc handlers open nothing; each leaves its own number in lastAllocated, so a
 * test can tell which registration a lookup picked, or that no handler was called. The tests
 * register, look up and then release what they registered. The source and filter tests need an
 * empty registry at the start, as they check which entry comes first or how many there are.
 */
#include "engine/ua/audev.h"
#include "engine/ua/aufilt.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace {

int lastAllocated = 0;

int allocA(struct ausrc_st**, const struct ausrc*, void*, struct audev_prm*, const char*,
           ausrc_read_h*, ausrc_error_h*, void*)
{
    lastAllocated = 1;
    return 0;
}
int allocB(struct ausrc_st**, const struct ausrc*, void*, struct audev_prm*, const char*,
           ausrc_read_h*, ausrc_error_h*, void*)
{
    lastAllocated = 2;
    return 0;
}
int allocPlay(struct auplay_st**, const struct auplay*, struct audev_prm*, const char*,
              auplay_write_h*, void*)
{
    lastAllocated = 3;
    return 0;
}

} // namespace

TEST(AudioDeviceRegistry, FindsByNameWithoutCaseAndFirstWhenEmpty)
{
    struct ausrc* a = nullptr;
    struct ausrc* b = nullptr;
    ASSERT_EQ(0, ausrc_register(&a, "winwave", allocA));
    ASSERT_EQ(0, ausrc_register(&b, "PortAudio", allocB));

    struct audev_prm prm = {AUFMT_S16LE, 8000, 1, 160};
    const struct
    {
        const char* name;
        int result;
        int allocated;
    } rows[] = {
        {"portaudio", 0, 2}, {"WINWAVE", 0, 1},        {"", 0, 1},
        {nullptr, 0, 1},     {"nullaudio", ENOENT, 0},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so that the 0 expected with ENOENT means no handler ran, and not
        // that a number from the row before was left over.
        lastAllocated = 0;
        EXPECT_EQ(row.result, ausrc_alloc(nullptr, row.name, &prm, "", nullptr, nullptr, nullptr))
            << (row.name ? row.name : "(null)");
        EXPECT_EQ(row.allocated, lastAllocated) << (row.name ? row.name : "(null)");
    }

    mem_deref(a); // releasing the registration removes it
    EXPECT_EQ(std::string("PortAudio"), ausrc_name(ausrc_find(nullptr)));
    mem_deref(b);
    EXPECT_EQ(nullptr, ausrc_find(nullptr));
}

TEST(AudioDeviceRegistry, PlayerRefusesRateOrChannelsZero)
{
    struct auplay* p = nullptr;
    ASSERT_EQ(0, auplay_register(&p, "nullaudio", allocPlay));
    struct audev_prm good = {AUFMT_S16LE, 8000, 1, 160};
    struct audev_prm noRate = {AUFMT_S16LE, 0, 1, 160};
    struct audev_prm noCh = {AUFMT_S16LE, 8000, 0, 160};
    lastAllocated = 0;
    EXPECT_EQ(EINVAL, auplay_alloc(nullptr, "nullaudio", &noRate, "", nullptr, nullptr));
    EXPECT_EQ(EINVAL, auplay_alloc(nullptr, "nullaudio", &noCh, "", nullptr, nullptr));
    // Still 0 after both calls: the parameters are refused before the handler of the player is
    // reached.
    EXPECT_EQ(0, lastAllocated);
    EXPECT_EQ(0, auplay_alloc(nullptr, "NULLAUDIO", &good, "", nullptr, nullptr));
    EXPECT_EQ(3, lastAllocated);
    mem_deref(p);
}

TEST(AudioFilterRegistry, KeepsRegistrationOrder)
{
    struct aufilt first = {};
    struct aufilt second = {};
    first.name = "aec";
    second.name = "softvol";
    aufilt_register(&first);
    aufilt_register(&second);
    struct list* l = aufilt_list();
    ASSERT_EQ(2u, list_count(l));
    EXPECT_EQ(&first, l->head->data);
    EXPECT_EQ(&second, l->tail->data);
    // With the head gone the second filter moves up, so it is now head and tail in one.
    aufilt_unregister(&first);
    EXPECT_EQ(&second, l->head->data);
    aufilt_unregister(&second);
    EXPECT_EQ(0u, list_count(l));
}
