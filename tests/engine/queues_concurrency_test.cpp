#include "engine/queues/CallbackQueue.h"
#include "engine/queues/ControlQueue.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kProducers = 2;
constexpr int kPerProducer = 20000; // wraps the ring many times
// Never more records waiting than this, so no push meets a full ring and
// every loss would be the queue's fault.
constexpr int kMaxWaiting = 1000;

// What a record says about its push.
struct Mark
{
    int producer;
    int seq;    // per producer
    int global; // order of the pushes across producers (when they are serialised)
};

// Heap-sized text derived from the mark, so torn or shared string copies show.
std::string body(int producer, int seq)
{
    return "producer " + std::to_string(producer) + " record " + std::to_string(seq) +
           " with text past the small-string buffer";
}

struct QueueCase
{
    const char* name;
    std::function<void(const Mark&)> push;
    std::function<bool(Mark&, std::string&)> pop; // false when empty
};

const QueueCase queues[] = {
    {"commands",
     [](const Mark& m) {
         ControlQueue::Instance()->SendMessage(m.seq, m.producer, std::to_string(m.global),
                                               body(m.producer, m.seq));
     },
     [](Mark& m, std::string& text) {
         Command c;
         if (ControlQueue::Instance()->GetCommand(c) != 0)
             return false;
         m = {c.accountId, c.requestUid, std::stoi(c.target)};
         text = c.text;
         return true;
     }},
    {"callbacks",
     [](const Mark& m) {
         CallbackQueue::Instance()->OnMessageStatus(m.seq, m.producer, m.global,
                                                    body(m.producer, m.seq));
     },
     [](Mark& m, std::string& text) {
         Callback c;
         if (CallbackQueue::Instance()->GetCallback(c) != 0)
             return false;
         m = {c.requestError, c.requestUid, c.scode};
         text = c.reason;
         return true;
     }},
};

// Two producers push while one consumer pops. With `serialised`, the
// producers take turns under a lock of the test, so the push order across
// threads is known and must come out unchanged.
void runProducersAndConsumer(const QueueCase& q, bool serialised)
{
    std::atomic<int> waiting{0}; // pushes begun and not yet popped
    std::atomic<int> producersDone{0};
    std::atomic<bool> stop{false};
    std::mutex turn;
    int nextGlobal = 0;
    auto produce = [&](int producer) {
        for (int seq = 0; seq < kPerProducer && !stop; seq++) {
            while (waiting.fetch_add(1) >= kMaxWaiting) {
                waiting.fetch_sub(1);
                if (stop)
                    break;
                std::this_thread::yield();
            }
            if (serialised) {
                std::lock_guard<std::mutex> lock(turn);
                q.push({producer, seq, nextGlobal++});
            } else {
                q.push({producer, seq, -1});
            }
        }
        producersDone++;
    };

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; p++)
        producers.emplace_back(produce, p);

    int expectedSeq[kProducers] = {};
    int expectedGlobal = 0;
    int faults = 0;
    for (int got = 0; got < kProducers * kPerProducer;) {
        // Read before the pop: a record counted here is either in the ring
        // or still being pushed by one of the producers.
        int begun = waiting.load();
        bool finished = producersDone.load() == kProducers;
        Mark m{};
        std::string text;
        if (!q.pop(m, text)) {
            if (begun > kProducers) {
                ADD_FAILURE() << begun << " records begun, none in the queue: records lost";
                break;
            }
            if (finished)
                break; // every push is done and the queue is empty
            std::this_thread::yield();
            continue;
        }
        waiting.fetch_sub(1);
        got++;
        bool ok = m.producer >= 0 && m.producer < kProducers && m.seq == expectedSeq[m.producer] &&
                  text == body(m.producer, m.seq) && (!serialised || m.global == expectedGlobal);
        if (!ok && faults++ < 5)
            ADD_FAILURE() << "record " << got << ": producer " << m.producer << " seq " << m.seq
                          << " global " << m.global << " text '" << text << "'";
        if (m.producer >= 0 && m.producer < kProducers)
            expectedSeq[m.producer] = m.seq + 1;
        expectedGlobal = m.global + 1;
    }
    stop = true;
    for (auto& t : producers)
        t.join();

    for (int p = 0; p < kProducers; p++)
        EXPECT_EQ(kPerProducer, expectedSeq[p]) << "producer " << p;
    Mark extra{};
    std::string text;
    EXPECT_FALSE(q.pop(extra, text)) << "nothing may come out twice";
    while (q.pop(extra, text)) {
    }
}

} // namespace

TEST(QueueConcurrency, FreeProducersKeepTheirOrderNothingLostNothingTwice)
{
    for (const QueueCase& q : queues) {
        SCOPED_TRACE(q.name);
        runProducersAndConsumer(q, false);
    }
}

TEST(QueueConcurrency, RecordsComeOutInPushOrderWhicheverThreadPushed)
{
    for (const QueueCase& q : queues) {
        SCOPED_TRACE(q.name);
        runProducersAndConsumer(q, true);
    }
}
