#include "app/CallbackPoll.h"
#include "engine/queues/CallbackQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class CallbackPollTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Callback drop;
        while (CallbackQueue::Instance()->GetCallback(drop) == 0) {
        }
        timer.setInterval(10);
        poll = std::make_unique<CallbackPoll>(
            &timer, [this](const Callback& cb) { got.push_back(cb.type); });
    }

    QTimer timer;
    std::unique_ptr<CallbackPoll> poll;
    std::vector<Callback::type_e> got;
};

TEST_F(CallbackPollTest, IdleQueueStopsTheTimerAndAPushFromAnyThreadStartsIt)
{
    // The first look finds nothing: no more ticks until something comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 5000));
    std::thread engine([] {
        CallbackQueue::Instance()->ChangeAppState(Callback::APP_INITIALIZED);
        CallbackQueue::Instance()->OnAudioError();
    });
    engine.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, 5000));
    EXPECT_EQ(got[0], Callback::APP_STATE);
    EXPECT_EQ(got[1], Callback::AUDIO_ERROR);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 5000));
}

// A burst is handed on whole by the wake it caused, oldest first: the
// records do not wait for ticks of their own.
TEST_F(CallbackPollTest, OneWakeHandsOnEveryWaitingRecordInOrder)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 5000));
    const int n = 50;
    std::thread engine([] {
        for (int i = 0; i < n; i++) {
            if (i % 2)
                CallbackQueue::Instance()->OnAudioError();
            else
                CallbackQueue::Instance()->ChangeAppState(Callback::APP_INITIALIZED);
        }
    });
    engine.join();
    QSignalSpy ticks(&timer, &QTimer::timeout);
    QDeadlineTimer deadline(5000);
    while (got.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The first pass of the event loop that handed anything on handed all.
    ASSERT_EQ(got.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        EXPECT_EQ(got[static_cast<size_t>(i)], i % 2 ? Callback::AUDIO_ERROR : Callback::APP_STATE)
            << i;
    EXPECT_EQ(ticks.count(), 0);
    EXPECT_FALSE(timer.isActive());

    // A direct look hands on all that waits, too.
    got.clear();
    for (int i = 0; i < 3; i++)
        CallbackQueue::Instance()->OnAudioError();
    poll->Tick();
    EXPECT_EQ(got.size(), 3u);
}

// A handler that runs a nested event loop (a script that pumps events)
// lets the records after its own be handed on meanwhile: each once, in
// the order they were pushed.
TEST_F(CallbackPollTest, RecordsHandedOnInANestedEventLoopComeInOrderOnce)
{
    std::vector<int> order;
    bool nested = false;
    bool nestedCame = false;
    poll.reset();
    poll = std::make_unique<CallbackPoll>(&timer, [&](const Callback& cb) {
        order.push_back(cb.recorderId);
        if (cb.recorderId == 1 && !nested) {
            nested = true;
            std::thread engine([] {
                for (int id = 3; id <= 5; id++)
                    CallbackQueue::Instance()->ChangeRecorderState(id, 0);
            });
            engine.join();
            // Waits inside the handler until the nested records came.
            nestedCame = QTest::qWaitFor([&] { return order.size() >= 5; }, 5000);
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 5000));
    for (int id = 0; id <= 2; id++)
        CallbackQueue::Instance()->ChangeRecorderState(id, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() >= 6; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(nestedCame);
}

TEST_F(CallbackPollTest, GoneWindowIsNotWoken)
{
    poll.reset();
    CallbackQueue::Instance()->OnAudioError();
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.empty());
}

} // namespace
