/*
 * Exercises the stores for script variables and script queues directly through their static calls,
 * without running a script. Their contents outlive a single test, so the variable tests begin with
 * ClearAll and the queue tests keep to different queue names. Flags and return codes tell apart
 * states that the value or size alone would not.
 */
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(ScriptVariablesTest, UnsetAndEmptyAreDifferentStates)
{
    ScriptVariables::ClearAll();
    // Starts as the opposite of what is expected, so the check fails if Get leaves the flag alone.
    bool isSet = true;
    EXPECT_EQ(ScriptVariables::Get("v", isSet), "");
    EXPECT_FALSE(isSet);
    EXPECT_EQ(ScriptVariables::Set("v", ""), 0);
    EXPECT_EQ(ScriptVariables::Get("v", isSet), "");
    EXPECT_TRUE(isSet);
}

TEST(ScriptVariablesTest, NamesAreCaseSensitiveAndSetReplaces)
{
    ScriptVariables::ClearAll();
    ScriptVariables::Set("A", "1");
    ScriptVariables::Set("a", "2");
    ScriptVariables::Set("A", "3");
    bool isSet = false;
    EXPECT_EQ(ScriptVariables::Get("A", isSet), "3");
    EXPECT_EQ(ScriptVariables::Get("a", isSet), "2");
    // Clearing a name that was never set also gives 0, unlike ScriptQueues::Clear, which gives -1
    // for a missing queue.
    EXPECT_EQ(ScriptVariables::Clear("never"), 0);
    EXPECT_EQ(ScriptVariables::Clear("A"), 0);
    ScriptVariables::Get("A", isSet);
    EXPECT_FALSE(isSet);
    ScriptVariables::Get("a", isSet);
    EXPECT_TRUE(isSet);
    ScriptVariables::ClearAll();
    ScriptVariables::Get("a", isSet);
    EXPECT_FALSE(isSet);
}

TEST(ScriptQueuesTest, MissingEmptyAndClearedQueues)
{
    AnsiString value = "untouched";
    EXPECT_EQ(ScriptQueues::Pop("q-missing", value), -1);
    ScriptQueues::Push("q1", "x");
    EXPECT_EQ(ScriptQueues::GetSize("q1"), 1);
    EXPECT_EQ(ScriptQueues::Pop("q1", value), 0);
    EXPECT_EQ(value, "x");
    value = "untouched";
    // Taking the last value leaves the queue in existence: Pop gives -2 for empty, and -1 only
    // once Clear has removed it. GetSize is 0 in both states, and a failed Pop leaves `value` as
    // it was.
    EXPECT_EQ(ScriptQueues::Pop("q1", value), -2);
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(ScriptQueues::GetSize("q1"), 0);
    EXPECT_EQ(ScriptQueues::Clear("q1"), 0);
    EXPECT_EQ(ScriptQueues::Clear("q1"), -1);
    EXPECT_EQ(ScriptQueues::Pop("q1", value), -1);
    EXPECT_EQ(ScriptQueues::GetSize("q1"), 0);
}

// Two producer threads against a consumer popping at the same time: every
// value arrives exactly once and each producer's values stay in order.
TEST(ScriptQueuesTest, ConcurrentPushesArriveOnceInOrder)
{
    constexpr int kPerThread = 100000;
    ScriptQueues::Clear("mt");
    auto producer = [](char tag) {
        for (int i = 0; i < kPerThread; i++)
            ScriptQueues::Push("mt", std::string(1, tag) + std::to_string(i));
    };
    std::thread a(producer, 'a');
    std::thread b(producer, 'b');
    int next[2] = {0, 0};
    int received = 0;
    while (received < 2 * kPerThread) {
        AnsiString v;
        // Covers both -1, before the first push creates the queue, and -2, when the consumer has
        // caught up; either way it tries again.
        if (ScriptQueues::Pop("mt", v) != 0)
            continue;
        const int who = v[0] == 'a' ? 0 : 1;
        // The value a17 must come when next[0] is 17, so a lost, doubled or reordered value fails
        // at once.
        ASSERT_EQ(std::stoi(v.substr(1)), next[who]) << v;
        next[who]++;
        received++;
    }
    a.join();
    b.join();
    EXPECT_EQ(next[0], kPerThread);
    EXPECT_EQ(next[1], kPerThread);
    EXPECT_EQ(ScriptQueues::GetSize("mt"), 0);
}

} // namespace
