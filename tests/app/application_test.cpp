/*
 * Checks, through a fake dialog recorder, how Application shows an error text and keeps its
 * terminate flag. Title and flag are static and outlast a test, so each test sets its starting
 * state first.
 */
#include "app/Application.h"
#include "tests/support/FakeDialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationTest, EscapedErrorIsShownOnceWithAFullStopUnderTheTitle)
{
    FakeDialogs dialogs;
    Application::SetTitle("Desk phone");
    const std::pair<const char*, const char*> cases[] = {
        {"Access violation", "Access violation."},
        {"Already ends.", "Already ends."},
        {"", ""},
    };
    for (auto [message, shown] : cases) {
        // Emptied so that a size of 1 counts this call alone; even the empty text must bring up a
        // box.
        dialogs.boxes.clear();
        Application::ShowException(message);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << message;
        EXPECT_EQ(dialogs.boxes[0].text, shown);
        EXPECT_EQ(dialogs.boxes[0].caption, "Desk phone");
        EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Error);
        EXPECT_EQ(dialogs.boxes[0].buttons, Dialogs::Buttons::Ok);
    }
}

TEST(ApplicationTest, TerminateIsRememberedUntilReset)
{
    Application::ResetTerminated();
    EXPECT_FALSE(Application::Terminated());
    Application::Terminate();
    EXPECT_TRUE(Application::Terminated());
    Application::ResetTerminated();
    EXPECT_FALSE(Application::Terminated());
}

} // namespace
