/*
 * Follows windows held in FormSlot objects from first use to closing. FormSlots::Open lets the
 * slots build, get() builds on demand, and FormSlots::Close deletes what was built. The two window
 * types log their construction and destruction in a shared list, which the tests compare to check
 * order and count.
 */
#include "platform/qt/FormSlot.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Defined before the slots and so destroyed after them, since statics in one file go in reverse
// order.
std::vector<std::string> events;

struct First : QWidget
{
    First() { events.push_back("built first"); }
    ~First() override { events.push_back("deleted first"); }
};

struct Second : QWidget
{
    Second() { events.push_back("built second"); }
    ~Second() override { events.push_back("deleted second"); }
};

FormSlot<First> first;
FormSlot<Second> second;

class FormSlotTest : public ::testing::Test
{
  protected:
    void SetUp() override { events.clear(); }
    // The slots outlive each test, so closing here keeps windows and set-ups from reaching the
    // next one.
    void TearDown() override { FormSlots::Close(); }
};

TEST_F(FormSlotTest, NothingIsBuiltUntilFirstUsedAndThenOnceWithItsSetUp)
{
    int setUps = 0;
    first.OnBuilt([&](First& f) {
        setUps++;
        f.setObjectName("set up");
    });
    FormSlots::Open();
    // An open slot counts as true before its window exists; existing() looks without building,
    // whereas get() builds.
    EXPECT_TRUE(static_cast<bool>(first));
    EXPECT_EQ(first.existing(), nullptr);
    EXPECT_TRUE(events.empty());

    First* built = first.get();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->objectName(), "set up");
    EXPECT_EQ(first->objectName(), "set up");
    EXPECT_EQ(first.get(), built);
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"built first"}));
}

TEST_F(FormSlotTest, CloseDeletesNewestFirstAndBuildsNoMore)
{
    FormSlots::Open();
    // Built in the opposite order to the slots' definitions, so the deletions below show that
    // build order decides.
    second.get();
    first.get();
    FormSlots::Close();
    EXPECT_EQ(events, (std::vector<std::string>{"built second", "built first", "deleted first",
                                                "deleted second"}));
    EXPECT_EQ(first.existing(), nullptr);
    EXPECT_FALSE(static_cast<bool>(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(FormSlotTest, SetUpEndsWithCloseSoNothingItCapturedIsCalledLater)
{
    bool called = false;
    first.OnBuilt([&](First&) { called = true; });
    FormSlots::Close();
    FormSlots::Open();
    first.get();
    EXPECT_FALSE(called);
}

TEST_F(FormSlotTest, APlacedWindowStaysItsMakersOwn)
{
    First own;
    first = &own;
    EXPECT_TRUE(first == &own);
    EXPECT_TRUE(first == static_cast<QWidget*>(&own));
    FormSlots::Open();
    EXPECT_EQ(first.get(), &own);
    FormSlots::Close();
    // Close deleted nothing: only "built first" from the window above.
    EXPECT_EQ(events, (std::vector<std::string>{"built first"}));
    // The slot outlives this test's window, so its pointer is cleared before that window goes.
    first = nullptr;
}

TEST_F(FormSlotTest, ClosedSlotsBuildNothing)
{
    EXPECT_FALSE(static_cast<bool>(second));
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_TRUE(events.empty());
}

} // namespace
