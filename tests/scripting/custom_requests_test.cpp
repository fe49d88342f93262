/*
 * Checks the custom request functions against the real UaCustomRequests table and ControlQueue. A
 * script's send stores a request and returns its uid, a reply is then fed in by hand through
 * NotifyReply, and a second script reads the request and its reply.
 */
#include "engine/UaCustomRequests.h"
#include "engine/queues/ControlQueue.h"
#include "tests/scripting/ScriptRunFixture.h"
#include "tests/support/CommandDrain.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

class CustomRequestsTest : public ScriptRunFixture
{
  public:
    // The command queue, the request table and the uid counter outlive a test, so all three are
    // reset here before the next test counts on them.
    void TearDown() override
    {
        DrainCommands();
        UaCustomRequests::Clear();
        UaCustomRequests::SetLastUid(0);
        ScriptRunFixture::TearDown();
    }
};

TEST_F(CustomRequestsTest, UidsCountFromOneAndTheTableIsReadable)
{
    UaCustomRequests::SetLastUid(0);
    Run("print(SendCustomRequest('sip:a@127.0.0.1', 'OPTIONS', 'X-A: 1'), "
        "SendCustomRequest('sip:b@127.0.0.1', 'INFO'))");
    // Only request 2 is answered: its reply reads 1, 0, 200, while request 1 still reads 0, 0, 0.
    UaCustomRequests::NotifyReply(2, 0, 200, "SIP/2.0 200 OK");
    logged.clear();
    Run("print(GetCustomRequest(1)) print(GetCustomRequestReply(1)) "
        "print(GetCustomRequestReply(2)) "
        "print(GetCustomRequestReplyText(2)) print(select('#', GetCustomRequest(9))) "
        "DeleteCustomRequest(1) print(select('#', GetCustomRequest(1))) ClearCustomRequests() "
        "print(select('#', GetCustomRequestReply(2)))");
    EXPECT_EQ(Printed(),
              "1\t2|sip:a@127.0.0.1\tOPTIONS\tX-A: 1|0\t0\t0|1\t0\t200|SIP/2.0 200 OK|0|0|0");
}

TEST_F(CustomRequestsTest, FullCommandQueueGivesMinusOneAndStoresNothing)
{
    // Fills the queue to its capacity so that the script's request finds no room.
    for (int i = 0; i < ControlQueue::kCapacity; i++)
        ControlQueue::Instance()->StopRing();
    Run("print(SendCustomRequest('sip:a@127.0.0.1', 'OPTIONS'))");
    EXPECT_EQ(Printed(), "-1");
    EXPECT_EQ(UaCustomRequests::Get(UaCustomRequests::LastUid()), nullptr);
}

TEST_F(CustomRequestsTest, MissingUriOrMethodIsLogged)
{
    // The uri is checked before the method, so a call without arguments logs only the uri.
    Run("print(select('#', SendCustomRequest())) print(select('#', "
        "SendCustomRequest('sip:a@127.0.0.1')))");
    EXPECT_EQ(Printed(), "0|0");
    EXPECT_EQ(logged, "Lua error: uri == NULL for SendCustomRequest()\nLua error: method == NULL "
                      "for SendCustomRequest()\n");
}

} // namespace
