/*
 * Drives the custom request table through its static calls and reads the results from three
 * places: the command queue, the table and the log. A successful Send puts one command in the
 * queue and one entry in the table under the same uid; NotifyReply later fills that entry in by
 * uid. The queue and the table are emptied independently, so a test can drain commands while the
 * entries stay held. The fixture collects log lines through a callback, which lets tests check
 * their text and order.
 */
#include "config/Log.h"
#include "engine/UaCustomRequests.h"
#include "engine/queues/ControlQueue.h"
#include "tests/support/CommandDrain.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The table, its uid counter and the command queue are process-wide: every
// test starts with all three fresh and leaves them so.
class CustomRequestsTable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DrainCommands();
        UaCustomRequests::Clear();
        UaCustomRequests::SetLastUid(0);
        // The lambda captures this fixture and stays installed in a process-wide logger, so
        // TearDown has to remove it before the fixture and its vector are destroyed.
        CLog::Instance()->callbackLog = [this](const char* t) { logged.push_back(t); };
    }
    void TearDown() override
    {
        CLog::Instance()->callbackLog = nullptr;
        DrainCommands();
        UaCustomRequests::Clear();
        UaCustomRequests::SetLastUid(0);
    }
    std::vector<std::string> logged;
};

TEST_F(CustomRequestsTable, SendQueuesTheCommandAndStoresTheCallersText)
{
    int uid = 0;
    ASSERT_EQ(0, UaCustomRequests::Send("sip:bob@127.0.0.1", "OPTIONS", "X-A: 1\nX-B: 2", uid));
    EXPECT_EQ(1, uid);

    Command c;
    ASSERT_EQ(0, ControlQueue::Instance()->GetCommand(c));
    EXPECT_EQ(Command::SEND_CUSTOM_REQUEST, c.type);
    EXPECT_EQ(1, c.requestUid);
    EXPECT_EQ("OPTIONS", c.method);
    EXPECT_EQ("sip:bob@127.0.0.1", c.target);
    // The lone \n becomes \r\n and the missing final line end is added, so two header lines give
    // two complete SIP lines.
    EXPECT_EQ("X-A: 1\r\nX-B: 2\r\n", c.extraHeaderLines) << "the command's copy is normalised";

    const UaCustomRequests::Request* r = UaCustomRequests::Get(1);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, r->uid);
    EXPECT_EQ("OPTIONS", r->method);
    EXPECT_EQ("sip:bob@127.0.0.1", r->uri);
    EXPECT_EQ("X-A: 1\nX-B: 2", r->extraHeaderLines) << "the table keeps the script's text";
    EXPECT_FALSE(r->haveReply);
    EXPECT_EQ(0, r->errorCode);
    EXPECT_EQ(0, r->sipStatusCode);
    EXPECT_EQ("", r->replyText);

    int second = 0;
    ASSERT_EQ(0, UaCustomRequests::Send("sip:x@127.0.0.1", "INFO", "", second));
    EXPECT_EQ(2, second);
}

TEST_F(CustomRequestsTable, GetOfUnknownOrDeletedUidIsNull)
{
    int uid = 0;
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid));
    EXPECT_EQ(nullptr, UaCustomRequests::Get(uid + 1));
    EXPECT_EQ(nullptr, UaCustomRequests::Get(0));
    UaCustomRequests::Delete(uid);
    EXPECT_EQ(nullptr, UaCustomRequests::Get(uid));
    UaCustomRequests::Delete(uid); // deleting again is harmless
}

TEST_F(CustomRequestsTable, LaterReplyOverwritesTheEarlierAndIsLogged)
{
    int uid = 0;
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid));
    ASSERT_EQ(0, UaCustomRequests::NotifyReply(uid, 0, 180, "SIP/2.0 180 Ringing\r\n\r\n"));
    ASSERT_EQ(0, UaCustomRequests::NotifyReply(uid, 0, 200, "SIP/2.0 200 OK\r\n\r\n"));
    const UaCustomRequests::Request* r = UaCustomRequests::Get(uid);
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(r->haveReply);
    EXPECT_EQ(0, r->errorCode);
    EXPECT_EQ(200, r->sipStatusCode);
    EXPECT_EQ("SIP/2.0 200 OK\r\n\r\n", r->replyText);
    // Send adds no log line and each NotifyReply adds one, so index 1 belongs to the 200 reply.
    ASSERT_EQ(2u, logged.size());
    EXPECT_EQ("UaCustomRequests: NotifyReply for 1: err = 0, SIP status code = 200\n", logged[1]);

    // A send failure in the engine arrives as an error without status.
    ASSERT_EQ(0, UaCustomRequests::NotifyReply(uid, 110, 0, ""));
    // r was fetched before this third reply. Reading it here relies on NotifyReply updating the
    // entry in place, so that the pointer stays valid.
    EXPECT_EQ(110, r->errorCode);
    EXPECT_EQ(0, r->sipStatusCode);
}

TEST_F(CustomRequestsTable, ReplyAfterClearIsLoggedAsNotFound)
{
    int uid = 0;
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid));
    UaCustomRequests::Clear();
    EXPECT_EQ(nullptr, UaCustomRequests::Get(uid));
    EXPECT_EQ(-1, UaCustomRequests::NotifyReply(uid, 0, 200, "x"));
    // The notification is logged before the lookup, so an unknown uid gives two lines: the
    // notification, then the failure.
    ASSERT_EQ(2u, logged.size());
    EXPECT_EQ("UaCustomRequests: NotifyReply for 1: err = 0, SIP status code = 200\n", logged[0]);
    EXPECT_EQ("UaCustomRequests: request uid 1 not found\n", logged[1]);
}

TEST_F(CustomRequestsTable, FullQueueStoresNothingAndTheNextSendTakesTheFollowingUid)
{
    // Each StopRing takes one slot of the queue, so kCapacity of them leave no room for the
    // command that Send needs to add.
    for (int i = 0; i < ControlQueue::kCapacity; i++)
        ControlQueue::Instance()->StopRing();
    int uid = 77;
    EXPECT_EQ(-1, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid));
    EXPECT_EQ(77, uid) << "uid untouched";
    EXPECT_EQ(nullptr, UaCustomRequests::Get(1));

    DrainCommands();
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid));
    // The refused Send used up uid 1 although it stored nothing, so the counter goes on to 2.
    EXPECT_EQ(2, uid);
    EXPECT_NE(nullptr, UaCustomRequests::Get(2));
}

// After the largest int the uids start again at 1 (no signed overflow, which
// the sanitizer build would report), skipping uids that are still held.
TEST_F(CustomRequestsTable, UidsWrapAfterTheLargestIntAndSkipHeldOnes)
{
    int uid = 0;
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid)); // 1
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid)); // 2
    // Makes room in the queue only; entries 1 and 2 stay in the table, which the skipping below
    // depends on.
    DrainCommands();

    UaCustomRequests::SetLastUid(INT_MAX - 1);
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid));
    EXPECT_EQ(INT_MAX, uid);
    ASSERT_EQ(0, UaCustomRequests::Send("sip:a@127.0.0.1", "OPTIONS", "", uid));
    // The counter stands at INT_MAX, so the search restarts at 1, finds 1 and 2 held and settles
    // on 3.
    EXPECT_EQ(3, uid) << "1 and 2 are still in the table";
    EXPECT_NE(nullptr, UaCustomRequests::Get(INT_MAX));
    EXPECT_NE(nullptr, UaCustomRequests::Get(1));
}

} // namespace
