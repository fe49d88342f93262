#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <thread>
#include <vector>

#include "app/CallbackPoll.h"
#include "engine/queues/CallbackQueue.h"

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
        poll = std::make_unique<CallbackPoll>(&timer, [this](const Callback& cb) { got.push_back(cb.type); });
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

TEST_F(CallbackPollTest, OneRecordPerTick)
{
    for (int i = 0; i < 3; i++)
        CallbackQueue::Instance()->OnAudioError();
    poll->Tick();
    EXPECT_EQ(got.size(), 1u);
    poll->Tick();
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(CallbackPollTest, GoneWindowIsNotWoken)
{
    poll.reset();
    CallbackQueue::Instance()->OnAudioError();
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.empty());
}

} // namespace
