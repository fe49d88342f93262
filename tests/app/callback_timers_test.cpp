// The main window's periodic duties on timers of their own, each running
// only while it has work: the running call time once a second while a
// call is connected, the contacts file check with its configured period.
// No 10 ms tick is left running in a call or while idle.
#include "app/CallSession.h"
#include "config/WholeFile.h"
#include "engine/queues/CallbackQueue.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class CallbackTimersTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(profile.path());
        Callback drop;
        while (CallbackQueue::Instance()->GetCallback(drop) == 0) {
        }
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        drain();
        std::filesystem::current_path(oldDir);
    }

    static QTimer* timer(const char* name) { return frmMain->findChild<QTimer*>(name); }
    // The timers of the window that would wake the GUI thread every 10 ms.
    static int fastTimersRunning()
    {
        int n = 0;
        for (QTimer* t : frmMain->findChildren<QTimer*>())
            n += t->isActive() && t->interval() <= 10;
        return n;
    }
    static bool pollIdle() { return !child<QTimer>(frmMain, "tmrCallbackPoll")->isActive(); }
    void pushState(Callback::ua_state_e state)
    {
        CallbackQueue::Instance()->ChangeCallState(state, "abc", "", 0, -1, "", "", -1, "", "",
                                                   "PCMU");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return frmMain->Session()->CurrentCall().state == state; }, 5000));
    }
    static std::string statusFile()
    {
        std::string bytes;
        (void)ReadWholeFile("myfile.txt", bytes);
        return bytes;
    }

    std::filesystem::path oldDir;
};

TEST_F(CallbackTimersTest, ConnectedCallTicksOnceASecondOnlyWhileConnected)
{
    create();
    ASSERT_TRUE(QTest::qWaitFor(pollIdle, 5000));
    frmMain->MakeCall("abc");
    drain();
    pushState(Callback::CALL_STATE_OUTGOING);
    pushState(Callback::CALL_STATE_ESTABLISHED);
    ASSERT_TRUE(frmMain->Session()->CurrentCall().connected);

    // Nothing waits: the poll is idle for the whole call.
    EXPECT_TRUE(pollIdle());
    EXPECT_EQ(fastTimersRunning(), 0);
    QTimer* callTime = timer("tmrCallTime");
    ASSERT_NE(callTime, nullptr);
    EXPECT_TRUE(callTime->isActive());
    EXPECT_EQ(callTime->interval(), 1000);
    EXPECT_FALSE(callTime->isSingleShot());

    // The label and the status file as they always read.
    ASSERT_TRUE(QTest::qWaitFor([] { return callStateText() == "Connected, 00:01"; }, 5000))
        << callStateText().toStdString();
    EXPECT_EQ(statusFile(), "abc;;Connected, 00:01");
    EXPECT_TRUE(pollIdle());

    pushState(Callback::CALL_STATE_CLOSED);
    EXPECT_FALSE(callTime->isActive());
    EXPECT_TRUE(pollIdle());
    EXPECT_EQ(statusFile(), ";;");
}

TEST_F(CallbackTimersTest, IdleContactsCheckRunsOnItsOwnTimerAndRereadsAChangedFile)
{
    appSettings.Contacts.CheckIfFileUpdated = true;
    appSettings.Contacts.CheckIfFileUpdatedPeriod = 1;
    const std::string file = GetContactsFileName();
    std::ofstream(file) << "{}";
    create();
    // The first look at the queue is made; then nothing ticks every 10 ms.
    ASSERT_TRUE(QTest::qWaitFor(pollIdle, 5000));
    EXPECT_EQ(fastTimersRunning(), 0);
    QTimer* check = timer("tmrContactsCheck");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isActive());
    EXPECT_EQ(check->interval(), 1000);

    auto nextLook = [&] {
        QSignalSpy fired(check, &QTimer::timeout);
        return fired.wait(10000);
    };
    // The first look may read the file the window has not read yet; an
    // unchanged file is not read again at the next one.
    const char* reload = "Contacts file time stamp changed - reloading...\n";
    ASSERT_TRUE(nextLook());
    clearLog();
    ASSERT_TRUE(nextLook());
    EXPECT_EQ(count(reload), 0);
    EXPECT_TRUE(check->isActive());
    EXPECT_TRUE(pollIdle());

    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                               std::chrono::seconds(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(reload) == 1; }, 10000)) << log();
    EXPECT_EQ(fastTimersRunning(), 0);
}

// The period in seconds becomes the check's timer period, at least one
// second; it is taken in 64 bits, so a period of days is waited out in
// parts and never wraps into a short one. Switched off, nothing runs.
TEST_F(CallbackTimersTest, ContactsCheckFollowsThePeriodWithoutWrapping)
{
    create();
    QTimer* check = timer("tmrContactsCheck");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isActive());
    struct Case
    {
        bool enabled;
        unsigned period;
        int firstWaitMs; // -1: not running
    } const cases[] = {
        {true, 1, 1000},
        {true, 2, 2000},
        {true, 0, 1000}, // the minimum
        {true, 60, 60000},
        // 4294968 s in ms wraps to 704 in 32 bits.
        {true, 4294968, INT_MAX},
        {false, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const Settings previous = appSettings;
        appSettings.Contacts.CheckIfFileUpdated = c.enabled;
        appSettings.Contacts.CheckIfFileUpdatedPeriod = c.period;
        frmMain->ApplySettings(previous);
        EXPECT_EQ(check->isActive(), c.firstWaitMs >= 0);
        if (c.firstWaitMs >= 0) {
            EXPECT_EQ(check->interval(), c.firstWaitMs);
        }
    }
}

} // namespace
