/*
 * Pushes records into the process-wide callback queue and pops them again, checking kind, field
 * values and order on the way. One table holds a push for each kind together with the values it
 * should leave, and a second table turns a field into text, so that one loop can compare numbers,
 * flags and strings by field name. Since the tests share a single queue, each has to pop what it
 * pushed, and the fixture drains whatever a failed test leaves. Full and empty rings, null texts,
 * fixed enum numbers, drop logging and the life of the instance are covered by tests of their own.
 */
#include "config/Log.h"
#include "config/ScopedLock.h"
#include "engine/queues/CallbackQueue.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Asks for the instance on each call instead of keeping a pointer, because one test calls
// Destroy() and a pointer from before that call must not be used again.
CallbackQueue& cbq()
{
    return *CallbackQueue::Instance();
}

// The queue is process-wide: every test starts and ends with it empty.
class CallbackQueueTest : public ::testing::Test
{
  protected:
    void SetUp() override { drain(); }
    // Runs even when an ASSERT has ended the test body early, so records left by a failed test do
    // not reach the next one.
    void TearDown() override { drain(); }
    // Pops until GetCallback returns something other than 0, which is how it reports an empty
    // queue.
    static void drain()
    {
        Callback c;
        while (cbq().GetCallback(c) == 0) {
        }
    }
};

// Takes an int, so flags and enum values are printed as numbers too: true becomes "1".
std::string num(int v)
{
    return std::to_string(v);
}

// Every field of a Callback as text, by its name.
const std::map<std::string, std::function<std::string(const Callback&)>> fieldText = {
    {"state", [](const Callback& c) { return num(c.state); }},
    {"regState", [](const Callback& c) { return num(c.regState); }},
    {"regText", [](const Callback& c) { return c.regText; }},
    {"pagingTxActive", [](const Callback& c) { return num(c.pagingTxActive); }},
    {"appState", [](const Callback& c) { return num(c.appState); }},
    {"recorderState", [](const Callback& c) { return num(c.recorderState); }},
    {"caller", [](const Callback& c) { return c.caller; }},
    {"callerName", [](const Callback& c) { return c.callerName; }},
    {"scode", [](const Callback& c) { return num(c.scode); }},
    {"reason", [](const Callback& c) { return c.reason; }},
    {"alertInfo", [](const Callback& c) { return c.alertInfo; }},
    {"accessUrl", [](const Callback& c) { return c.accessUrl; }},
    {"accessUrlMode", [](const Callback& c) { return num(c.accessUrlMode); }},
    {"accountId", [](const Callback& c) { return num(c.accountId); }},
    {"contactId", [](const Callback& c) { return num(c.contactId); }},
    {"answerAfter", [](const Callback& c) { return num(c.answerAfter); }},
    {"initialRxInvite", [](const Callback& c) { return c.initialRxInvite; }},
    {"paiPeerUri", [](const Callback& c) { return c.paiPeerUri; }},
    {"paiPeerName", [](const Callback& c) { return c.paiPeerName; }},
    {"codecName", [](const Callback& c) { return c.codecName; }},
    {"dlgInfoState", [](const Callback& c) { return num(c.dlgInfoState); }},
    {"dlgInfoDirection", [](const Callback& c) { return num(c.dlgInfoDirection); }},
    {"remoteIdentity", [](const Callback& c) { return c.remoteIdentity; }},
    {"remoteIdentityDisplay", [](const Callback& c) { return c.remoteIdentityDisplay; }},
    {"presenceState", [](const Callback& c) { return num(c.presenceState); }},
    {"presenceNote", [](const Callback& c) { return c.presenceNote; }},
    {"mwiNew", [](const Callback& c) { return num(c.mwiNew); }},
    {"mwiOld", [](const Callback& c) { return num(c.mwiOld); }},
    {"dtmf", [](const Callback& c) { return c.dtmf; }},
    {"dtmfDown", [](const Callback& c) { return num(c.dtmfDown); }},
    {"requestUid", [](const Callback& c) { return num(c.requestUid); }},
    {"requestError", [](const Callback& c) { return num(c.requestError); }},
    {"replyText", [](const Callback& c) { return c.replyText; }},
    {"recorderId", [](const Callback& c) { return num(c.recorderId); }},
    {"messageContentType", [](const Callback& c) { return c.messageContentType; }},
    {"messageBody", [](const Callback& c) { return c.messageBody; }},
};

// One row of the table. The push is kept as a function because the table is built before the tests
// run, and nothing may be queued until a test asks for it.
struct PushCase
{
    const char* name;
    // Must queue exactly one record: the tests pop once for it and then expect the queue to be
    // empty.
    std::function<void()> push;
    // Each name has to be a key of fieldText as well, since at() throws for an unknown one.
    std::vector<std::string> fields; // the kind's fields, in order
    // Sets only the listed fields and leaves the type alone, so its result is compared field by
    // field and not as a whole record.
    std::function<void(Callback&)> expect;
};

using CB = Callback;

// Distinct values for every argument, so a swapped pair shows.
const std::vector<PushCase> pushCases = {
    {"CALL_STATE",
     [] {
         // Seven of the eleven arguments are texts, so the compiler would accept two of them in
         // the wrong order; only the differing values reveal it.
         cbq().ChangeCallState(CB::CALL_STATE_INCOMING, "sip:a@x", "Alice", 180, 5, "<ring2>",
                               "http://u", 2, "sip:pai@x", "PAI", "PCMU");
     },
     {"state", "caller", "callerName", "scode", "answerAfter", "alertInfo", "accessUrl",
      "accessUrlMode", "paiPeerUri", "paiPeerName", "codecName"},
     [](Callback& e) {
         e.state = CB::CALL_STATE_INCOMING;
         e.caller = "sip:a@x";
         e.callerName = "Alice";
         e.scode = 180;
         e.answerAfter = 5;
         e.alertInfo = "<ring2>";
         e.accessUrl = "http://u";
         e.accessUrlMode = 2;
         e.paiPeerUri = "sip:pai@x";
         e.paiPeerName = "PAI";
         e.codecName = "PCMU";
     }},
    {"CALL_REINVITE_RECEIVED",
     [] { cbq().OnReinviteReceived("sip:b@x", "Bob", "sip:pb@x", "PB"); },
     {"caller", "callerName", "paiPeerUri", "paiPeerName"},
     [](Callback& e) {
         e.caller = "sip:b@x";
         e.callerName = "Bob";
         e.paiPeerUri = "sip:pb@x";
         e.paiPeerName = "PB";
     }},
    {"DTMF_STATE",
     [] { cbq().OnDtmfReceived("5", true); },
     {"dtmf", "dtmfDown"},
     [](Callback& e) {
         e.dtmf = "5";
         e.dtmfDown = true;
     }},
    {"REG_STATE",
     [] { cbq().ChangeRegState(3, CB::REG_STATE_ERROR, "403 Forbidden"); },
     {"accountId", "regState", "regText"},
     [](Callback& e) {
         e.accountId = 3;
         e.regState = CB::REG_STATE_ERROR;
         e.regText = "403 Forbidden";
     }},
    {"APP_STATE",
     [] { cbq().ChangeAppState(CB::APP_START_FAILED); },
     {"appState"},
     [](Callback& e) { e.appState = CB::APP_START_FAILED; }},
    {"DLG_INFO_STATE",
     [] { cbq().ChangeDlgInfoState(4, 3, 2, "sip:c@x", "Carol"); },
     {"contactId", "dlgInfoState", "dlgInfoDirection", "remoteIdentity", "remoteIdentityDisplay"},
     [](Callback& e) {
         e.contactId = 4;
         e.dlgInfoState = 3;
         e.dlgInfoDirection = 2;
         e.remoteIdentity = "sip:c@x";
         e.remoteIdentityDisplay = "Carol";
     }},
    {"MWI_STATE",
     [] { cbq().ChangeMwiState(6, 7); },
     {"mwiNew", "mwiOld"},
     [](Callback& e) {
         e.mwiNew = 6;
         e.mwiOld = 7;
     }},
    {"PRESENCE_STATE",
     [] { cbq().ChangePresenceState(8, 3, "in a meeting"); },
     {"contactId", "presenceState", "presenceNote"},
     [](Callback& e) {
         e.contactId = 8;
         e.presenceState = 3;
         e.presenceNote = "in a meeting";
     }},
    {"PAGING_TX_STATE",
     [] { cbq().ChangePagingTxState(true); },
     {"pagingTxActive"},
     [](Callback& e) { e.pagingTxActive = true; }},
    {"EVENT_TALK", [] { cbq().OnEventTalk(); }, {}, [](Callback&) {}},
    {"CALL_INITIAL_RX_INVITE",
     [] { cbq().OnInitialRxInvite("INVITE sip:me SIP/2.0\r\n\r\n"); },
     {"initialRxInvite"},
     [](Callback& e) { e.initialRxInvite = "INVITE sip:me SIP/2.0\r\n\r\n"; }},
    {"AUDIO_ERROR", [] { cbq().OnAudioError(); }, {}, [](Callback&) {}},
    {"CUSTOM_REQUEST_STATUS",
     [] { cbq().OnCustomRequestStatus(9, 110, 200, "SIP/2.0 200 OK"); },
     {"requestUid", "requestError", "scode", "replyText"},
     [](Callback& e) {
         // An error number and a reply code can be present in the same record, and both must come
         // through as given.
         e.requestUid = 9;
         e.requestError = 110;
         e.scode = 200;
         e.replyText = "SIP/2.0 200 OK";
     }},
    {"MESSAGE_RECEIVED",
     [] { cbq().OnMessageReceived("sip:d@x", "text/plain", "hi"); },
     {"caller", "messageContentType", "messageBody"},
     [](Callback& e) {
         // The first argument lands in caller, the field that the call kinds use as well.
         e.caller = "sip:d@x";
         e.messageContentType = "text/plain";
         e.messageBody = "hi";
     }},
    {"MESSAGE_STATUS",
     [] { cbq().OnMessageStatus(10, 11, 404, "Not Found"); },
     {"requestUid", "requestError", "scode", "reason"},
     [](Callback& e) {
         e.requestUid = 10;
         e.requestError = 11;
         e.scode = 404;
         // The status text of a message goes into reason, while CUSTOM_REQUEST_STATUS puts its
         // text into replyText.
         e.reason = "Not Found";
     }},
    {"RECORDER_STATE",
     [] { cbq().ChangeRecorderState(12, 2); },
     {"recorderId", "recorderState"},
     [](Callback& e) {
         e.recorderId = 12;
         e.recorderState = 2;
     }},
};

// Copies the C strings into std::string so that the field lists are compared by their characters;
// as plain pointers they would be compared by address.
std::vector<std::string> names(std::span<const char* const> fields)
{
    return std::vector<std::string>(fields.begin(), fields.end());
}

} // namespace

// Handles one kind at a time on an empty queue. Fields that are not in the row's list are not
// looked at here; EveryPushStartsFromAFreshRecord does that for a DTMF record.
TEST_F(CallbackQueueTest, EveryPushCarriesItsKindAndFields)
{
    // A kind added to Callback without a row in the table fails here, before the loop could pass
    // without covering it.
    ASSERT_EQ(pushCases.size(), Callback::Kinds().size());
    for (const PushCase& pc : pushCases) {
        SCOPED_TRACE(pc.name);
        pc.push();
        Callback got;
        // Stops the test if nothing came out, because the checks below would otherwise read a
        // record that was never filled.
        ASSERT_EQ(0, cbq().GetCallback(got));
        EXPECT_STREQ(pc.name, Callback::TypeName(got.type));
        // Compares the order of the names too, so a row must list its fields just as FieldsOf
        // gives them.
        EXPECT_EQ(pc.fields, names(Callback::FieldsOf(got.type)));
        Callback expected;
        pc.expect(expected);
        for (const std::string& f : pc.fields)
            EXPECT_EQ(fieldText.at(f)(expected), fieldText.at(f)(got)) << f;
        // A second record from the same push would also shift the pops of the cases that follow.
        EXPECT_NE(0, cbq().GetCallback(got)) << "one push, one record";
    }
}

// A std::string must not be built from a null pointer, so the three push methods used here have to
// turn a null text into an empty one themselves.
TEST_F(CallbackQueueTest, NullTextsBecomeEmpty)
{
    // Leave non-empty texts in the slots first, so an unset field would show.
    cbq().ChangeRegState(0, CB::REG_STATE_REGISTERED, "old");
    cbq().ChangeDlgInfoState(0, 1, 1, "old", "old");
    cbq().ChangePresenceState(0, 1, "old");
    Callback c;
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(0, cbq().GetCallback(c));
    cbq().ChangeRegState(0, CB::REG_STATE_UNREGISTERED, nullptr);
    cbq().ChangeDlgInfoState(1, 0, 0, nullptr, nullptr);
    cbq().ChangePresenceState(2, 0, nullptr);
    // Records leave in the order they were pushed, so the kinds are expected as REG_STATE,
    // DLG_INFO_STATE and PRESENCE_STATE.
    ASSERT_EQ(0, cbq().GetCallback(c));
    EXPECT_EQ(CB::REG_STATE, c.type);
    EXPECT_EQ("", c.regText);
    ASSERT_EQ(0, cbq().GetCallback(c));
    EXPECT_EQ(CB::DLG_INFO_STATE, c.type);
    EXPECT_EQ("", c.remoteIdentity);
    EXPECT_EQ("", c.remoteIdentityDisplay);
    ASSERT_EQ(0, cbq().GetCallback(c));
    EXPECT_EQ(CB::PRESENCE_STATE, c.type);
    EXPECT_EQ("", c.presenceNote);
}

// Ties each number to its name in both directions, so inserting or reordering a kind fails here.
TEST_F(CallbackQueueTest, KindAndStateNumbers)
{
    // 10 is a gap between the kinds and 17 lies just past the last one. Both must give an empty
    // string and not a null pointer, which EXPECT_STREQ tells apart.
    const std::map<int, const char*> kinds = {
        {0, "CALL_STATE"},
        {1, "CALL_REINVITE_RECEIVED"},
        {2, "DTMF_STATE"},
        {3, "REG_STATE"},
        {4, "APP_STATE"},
        {5, "DLG_INFO_STATE"},
        {6, "MWI_STATE"},
        {7, "PRESENCE_STATE"},
        {8, "PAGING_TX_STATE"},
        {9, "EVENT_TALK"},
        {10, ""},
        {11, "CALL_INITIAL_RX_INVITE"},
        {12, "AUDIO_ERROR"},
        {13, "CUSTOM_REQUEST_STATUS"},
        {14, "MESSAGE_RECEIVED"},
        {15, "MESSAGE_STATUS"},
        {16, "RECORDER_STATE"},
        {17, ""},
    };
    for (const auto& [value, name] : kinds) {
        auto type = static_cast<Callback::type_e>(value);
        EXPECT_STREQ(name, Callback::TypeName(type)) << value;
        // Starts as a real kind, so a lookup that reports success without writing its result is
        // caught for every name except AUDIO_ERROR itself.
        Callback::type_e back = Callback::AUDIO_ERROR;
        // The lookup must succeed exactly when the number has a name; looking up the empty string
        // has to fail.
        EXPECT_EQ(*name != 0, Callback::TypeFromName(name, back)) << value;
        if (*name)
            EXPECT_EQ(type, back);
        else
            EXPECT_TRUE(Callback::FieldsOf(type).empty());
    }
    // A failed lookup must leave the caller's variable as it was.
    Callback::type_e untouched = Callback::MWI_STATE;
    EXPECT_FALSE(Callback::TypeFromName("call_state", untouched)) << "names have exact case";
    EXPECT_EQ(Callback::MWI_STATE, untouched);

    // Scripts and the call history see these numbers.
    EXPECT_EQ(0, CB::CALL_STATE_CLOSED);
    EXPECT_EQ(3, CB::CALL_STATE_TRYING);
    EXPECT_EQ(6, CB::CALL_STATE_ESTABLISHED);
    EXPECT_EQ(8, CB::CALL_STATE_TRANSFER_OOD);
    EXPECT_EQ(2, CB::REG_STATE_REGISTERED);
    EXPECT_EQ(5, CB::REG_STATE_UNREGISTER_ERROR);
    EXPECT_EQ(0, CB::APP_INITIALIZED);
    EXPECT_EQ(2, CB::APP_START_FAILED);
}

TEST_F(CallbackQueueTest, FreshRecordIsAllZeroAndEmpty)
{
    EXPECT_EQ(Callback(), Callback{});
    Callback c;
    // 0 is also the number of CALL_STATE, so the type alone cannot show that a record is unfilled.
    // Callers have to go by the return value of GetCallback.
    EXPECT_EQ(0, c.type);
    EXPECT_EQ(0, c.accessUrlMode);
    EXPECT_EQ(0, c.answerAfter);
    EXPECT_EQ(0, c.requestUid);
    EXPECT_TRUE(c.caller.empty() && c.replyText.empty() && c.messageBody.empty());
}

// Whatever kind comes when 1023 wait, it is lost and the waiting ones stay.
TEST_F(CallbackQueueTest, FullRingLosesTheNewRecordOfEveryKind)
{
    // Each kind meets its own full ring: 1023 records numbered 0 to 1022 wait, then the case's
    // push comes as the 1024th.
    for (const PushCase& pc : pushCases) {
        SCOPED_TRACE(pc.name);
        for (int i = 0; i < CallbackQueue::kCapacity; i++)
            cbq().ChangeMwiState(i, -i);
        pc.push();
        Callback c;
        for (int i = 0; i < CallbackQueue::kCapacity; i++) {
            ASSERT_EQ(0, cbq().GetCallback(c)) << i;
            ASSERT_EQ(CB::MWI_STATE, c.type) << i;
            // The running number shows that no waiting record was overwritten or moved. For the
            // MWI_STATE case the type check alone could not tell.
            ASSERT_EQ(i, c.mwiNew);
        }
        EXPECT_NE(0, cbq().GetCallback(c)) << "the 1024th must not be queued";
    }
    // After 1023, one pop makes room for exactly one more.
    for (int i = 0; i < CallbackQueue::kCapacity; i++)
        cbq().ChangeMwiState(i, 0);
    Callback c;
    // Takes out record 0, leaving 1022. EVENT_TALK then fills the one free place and AUDIO_ERROR
    // finds the ring full again.
    ASSERT_EQ(0, cbq().GetCallback(c));
    cbq().OnEventTalk();
    cbq().OnAudioError();
    // Starts at 1 because record 0 is already gone; after these 1022 pops only EVENT_TALK is left.
    for (int i = 1; i < CallbackQueue::kCapacity; i++)
        ASSERT_EQ(0, cbq().GetCallback(c));
    ASSERT_EQ(0, cbq().GetCallback(c));
    EXPECT_EQ(CB::EVENT_TALK, c.type);
    EXPECT_NE(0, cbq().GetCallback(c));
}

// A poll on an empty queue must neither clear the caller's record nor exchange it with a slot. The
// type, a short text, a long text and a number are set so that either would show.
TEST_F(CallbackQueueTest, EmptyPopLeavesTheRecordUntouched)
{
    Callback mine;
    mine.type = CB::MESSAGE_RECEIVED;
    mine.caller = "sip:keep@x";
    mine.messageBody = "a body long enough to live outside the string's own buffer";
    mine.mwiOld = 17;
    const Callback before = mine;
    EXPECT_NE(0, cbq().GetCallback(mine));
    EXPECT_EQ(before, mine);
}

// A DTMF record in a slot that last held a call state carries nothing of
// that call: every field its kind does not set is the fresh record's.
TEST_F(CallbackQueueTest, EveryPushStartsFromAFreshRecord)
{
    Callback c;
    // Pushes and pops in turn, so the ring never fills while the call state passes through as many
    // slots as there are.
    for (int i = 0; i < CallbackQueue::kSlots; i++) {
        cbq().ChangeCallState(CB::CALL_STATE_RINGING, "sip:e@x", "Eve", 180, 5, "alert", "http://x",
                              2, "sip:pai@x", "Pai", "PCMA");
        ASSERT_EQ(0, cbq().GetCallback(c));
    }
    cbq().OnDtmfReceived("5", true);
    Callback got;
    ASSERT_EQ(0, cbq().GetCallback(got));
    // The whole record is compared, so the type is set by hand and every field not named here must
    // still have its fresh value.
    Callback expected;
    expected.type = CB::DTMF_STATE;
    expected.dtmf = "5";
    expected.dtmfDown = true;
    EXPECT_EQ(expected, got);
}

// A burst of lost records is logged once, with the first lost kind; a
// queued record ends the burst.
TEST_F(CallbackQueueTest, DropsAreLoggedOncePerBurst)
{
    std::vector<std::string> lines;
    {
        // The handler is changed under the log mutex, and the inner scope releases it before the
        // pushes below cause any log lines.
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [&](const char* text) { lines.emplace_back(text); };
    }
    // The capacity is written out in the text, so a change of kCapacity needs a change here too.
    const std::string line = "Callback queue full (1023 waiting): AUDIO_ERROR dropped, and "
                             "every report until there is room again\n";
    for (int i = 0; i < CallbackQueue::kCapacity; i++)
        cbq().OnEventTalk();
    cbq().OnAudioError();
    // The second loss in the same burst adds no line, so only AUDIO_ERROR is named.
    cbq().ChangeMwiState(1, 2);
    EXPECT_EQ(std::vector<std::string>{line}, lines);
    Callback c;
    ASSERT_EQ(0, cbq().GetCallback(c));
    // Fits into the place just freed and so ends the burst; the AUDIO_ERROR after it is lost again
    // and gives the second line.
    cbq().OnEventTalk();
    cbq().OnAudioError();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{line, line}), lines);
    {
        // The handler refers to the local vector, so it has to be gone before this function
        // returns.
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = nullptr;
    }
}

TEST_F(CallbackQueueTest, InviteTextComesJustBeforeItsIncomingState)
{
    // The two reports are separate pushes, so a reader can match the text to its call only if the
    // queue keeps their order.
    cbq().OnInitialRxInvite("INVITE ...");
    cbq().ChangeCallState(CB::CALL_STATE_INCOMING, "sip:f@x", "", 0, -1, "", "", -1, "", "", "");
    Callback first, second;
    ASSERT_EQ(0, cbq().GetCallback(first));
    ASSERT_EQ(0, cbq().GetCallback(second));
    EXPECT_EQ(CB::CALL_INITIAL_RX_INVITE, first.type);
    EXPECT_EQ(CB::CALL_STATE, second.type);
    EXPECT_EQ(CB::CALL_STATE_INCOMING, second.state);
}

TEST_F(CallbackQueueTest, InstanceIsSharedAndTheQueueOutlivesIt)
{
    CallbackQueue* a = CallbackQueue::Instance();
    EXPECT_EQ(a, CallbackQueue::Instance());
    a->ChangeMwiState(2, 1);
    // The pointer in a is not used after this; the pop asks for the instance anew and still finds
    // the record pushed before.
    CallbackQueue::Destroy();
    Callback c;
    ASSERT_EQ(0, CallbackQueue::Instance()->GetCallback(c));
    EXPECT_EQ(CB::MWI_STATE, c.type);
    EXPECT_EQ(2, c.mwiNew);
}
