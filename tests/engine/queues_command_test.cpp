/*
 * Checks the queue that carries commands: a push method turns its arguments into one record and
 * tells its caller 0 or -1, and GetCommand hands the records back in push order. A table with a
 * row for each kind drives the tests that must hold for all of them, namely field contents,
 * refusal by a full ring and freedom from leftovers of earlier records. The queue and its wake
 * handler are shared by the whole process, so the fixture drains the one and removes the other
 * after each test. Further tests cover kind numbers, defaults, drop logging, wake-ups and the
 * clean-up of extra header lines.
 */
#include "config/Log.h"
#include "config/ScopedLock.h"
#include "engine/queues/ControlQueue.h"
#include "tests/support/CommandDrain.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Looks the instance up each time, so that no test goes on using a pointer obtained before
// Destroy() was called.
ControlQueue& cq()
{
    return *ControlQueue::Instance();
}

// The queue is process-wide: every test starts and ends with it empty.
class CommandQueue : public ::testing::Test
{
  protected:
    void SetUp() override { DrainCommands(); }
    void TearDown() override
    {
        // The handler goes first, since its argument may point to a local variable of the test
        // that has just ended, as woken does in the wake test.
        cq().SetWakeHandler(nullptr, nullptr);
        DrainCommands();
    }
};

// Every field of a Command as text, by its name.
const std::map<std::string, std::function<std::string(const Command&)>> fieldText = {
    {"target", [](const Command& c) { return c.target; }},
    {"extraHeaderLines", [](const Command& c) { return c.extraHeaderLines; }},
    {"accountId", [](const Command& c) { return std::to_string(c.accountId); }},
    {"callId", [](const Command& c) { return std::to_string(c.callId); }},
    {"sipCode", [](const Command& c) { return std::to_string(c.sipCode); }},
    {"key", [](const Command& c) { return std::string(1, c.key); }},
    {"state", [](const Command& c) { return std::to_string(c.state); }},
    {"audioMod", [](const Command& c) { return c.audioMod; }},
    {"audioDev", [](const Command& c) { return c.audioDev; }},
    {"pagingTxWaveFile", [](const Command& c) { return c.pagingTxWaveFile; }},
    {"pagingTxCodec", [](const Command& c) { return c.pagingTxCodec; }},
    {"pagingTxPtime", [](const Command& c) { return std::to_string(c.pagingTxPtime); }},
    {"recChannels", [](const Command& c) { return std::to_string(c.recChannels); }},
    {"recSide", [](const Command& c) { return std::to_string(c.recSide); }},
    {"softvolValue", [](const Command& c) { return std::to_string(c.softvolValue); }},
    {"requestUid", [](const Command& c) { return std::to_string(c.requestUid); }},
    {"method", [](const Command& c) { return c.method; }},
    {"text", [](const Command& c) { return c.text; }},
};

// One row of the table. Unlike a callback push, a command push has a result, so the same row can
// also show that a full ring refuses its kind.
struct PushCase
{
    const char* name;                     // the kind's name
    std::function<int()> push;            // 0 when queued, -1 when dropped
    // The names are looked up in fieldText with at(), which throws for one that is not there.
    std::vector<std::string> fields;      // the kind's fields, in order
    std::function<void(Command&)> expect; // sets what the push must have set
};

// Distinct values for every argument, so a swapped pair shows.
const std::vector<PushCase> pushCases = {
    {"CALL",
     [] { return cq().Call(3, "sip:100@x", "A: 1\r\n"); },
     {"accountId", "target", "extraHeaderLines"},
     [](Command& e) {
         e.accountId = 3;
         e.target = "sip:100@x";
         // This text is already one whole line with its CR LF, so it comes back unchanged. Texts
         // that get altered are covered by ExtraHeaderLinesAreNormalised.
         e.extraHeaderLines = "A: 1\r\n";
     }},
    {"ANSWER",
     [] { return cq().Answer(4, "winwave", "dev1"); },
     {"callId", "audioMod", "audioDev"},
     [](Command& e) {
         e.callId = 4;
         e.audioMod = "winwave";
         e.audioDev = "dev1";
     }},
    {"SEND_DIGIT",
     [] { return cq().SendDigit(5, '#'); },
     {"callId", "key"},
     [](Command& e) {
         e.callId = 5;
         e.key = '#';
     }},
    {"TRANSFER",
     [] { return cq().Transfer(6, "sip:200@x"); },
     {"callId", "target"},
     [](Command& e) {
         e.callId = 6;
         e.target = "sip:200@x";
     }},
    {"HOLD",
     [] { return cq().Hold(7, true); },
     {"callId", "state"},
     [](Command& e) {
         e.callId = 7;
         // The flag travels in state, which MUTE and the two logging switches use as well, so its
         // meaning depends on the kind.
         e.state = true;
     }},
    {"HANGUP",
     [] { return cq().Hangup(8, 486); },
     {"callId", "sipCode"},
     [](Command& e) {
         e.callId = 8;
         e.sipCode = 486;
     }},
    {"SET_MSG_LOGGING",
     [] { return cq().SetMsgLogging(true); },
     {"state"},
     [](Command& e) { e.state = true; }},
    {"SET_AUBUF_LOGGING",
     [] { return cq().SetAubufLogging(true); },
     {"state"},
     [](Command& e) { e.state = true; }},
    {"REREGISTER",
     [] { return cq().Reregister(9); },
     {"accountId"},
     [](Command& e) { e.accountId = 9; }},
    {"UNREGISTER",
     [] { return cq().Unregister(10); },
     {"accountId"},
     [](Command& e) { e.accountId = 10; }},
    {"MUTE",
     [] { return cq().Mute(11, true); },
     {"callId", "state"},
     [](Command& e) {
         e.callId = 11;
         e.state = true;
     }},
    {"START_RING",
     [] { return cq().StartRing("ring.wav"); },
     {"target"},
     [](Command& e) { e.target = "ring.wav"; }},
    {"STOP_RING", [] { return cq().StopRing(); }, {}, [](Command&) {}},
    {"PLAY",
     [] { return cq().PlayWave("play.wav"); },
     {"target"},
     [](Command& e) { e.target = "play.wav"; }},
    {"RECORD",
     [] { return cq().Record("/tmp/r.wav", 2, 1); },
     {"target", "recChannels", "recSide"},
     [](Command& e) {
         // The file path goes into target, the same field that holds the address for CALL and
         // TRANSFER.
         e.target = "/tmp/r.wav";
         e.recChannels = 2;
         e.recSide = 1;
     }},
    {"PAGING_TX",
     [] { return cq().StartPagingTx("239.0.0.1:4000", "page.wav", "PCMA", 30); },
     {"target", "pagingTxWaveFile", "pagingTxCodec", "pagingTxPtime"},
     [](Command& e) {
         e.target = "239.0.0.1:4000";
         e.pagingTxWaveFile = "page.wav";
         e.pagingTxCodec = "PCMA";
         e.pagingTxPtime = 30;
     }},
    {"SWITCH_AUDIO_SOURCE",
     [] { return cq().SwitchAudioSource(12, "aufile", "in.wav"); },
     {"callId", "audioMod", "audioDev"},
     [](Command& e) {
         // ANSWER, SWITCH_AUDIO_SOURCE and SWITCH_AUDIO_PLAYER fill the same three fields, so only
         // the kind tells these records apart.
         e.callId = 12;
         e.audioMod = "aufile";
         e.audioDev = "in.wav";
     }},
    {"SWITCH_AUDIO_PLAYER",
     [] { return cq().SwitchAudioPlayer(13, "nullaudio", "out"); },
     {"callId", "audioMod", "audioDev"},
     [](Command& e) {
         e.callId = 13;
         e.audioMod = "nullaudio";
         e.audioDev = "out";
     }},
    {"SET_SOFTVOL_TX",
     [] { return cq().SetSoftvolTx(64); },
     {"softvolValue"},
     [](Command& e) { e.softvolValue = 64; }},
    {"SET_SOFTVOL_RX",
     [] { return cq().SetSoftvolRx(256); },
     {"softvolValue"},
     [](Command& e) { e.softvolValue = 256; }},
    {"SEND_CUSTOM_REQUEST",
     [] { return cq().SendCustomRequest(14, "OPTIONS", "sip:300@x", "B: 2\r\n"); },
     {"requestUid", "method", "target", "extraHeaderLines"},
     [](Command& e) {
         e.requestUid = 14;
         e.method = "OPTIONS";
         e.target = "sip:300@x";
         e.extraHeaderLines = "B: 2\r\n";
     }},
    {"SEND_MESSAGE",
     [] { return cq().SendMessage(15, 16, "sip:400@x", "hello"); },
     {"requestUid", "accountId", "target", "text"},
     [](Command& e) {
         // The request number comes before the account number in the call. Both are plain
         // integers, so only their different values would reveal a swap.
         e.requestUid = 15;
         e.accountId = 16;
         e.target = "sip:400@x";
         e.text = "hello";
     }},
    {"RECORD_PAUSE", [] { return cq().RecordPause(); }, {}, [](Command&) {}},
};

// Turns the list into std::string values, because comparing the C strings directly would compare
// addresses and not text.
std::vector<std::string> names(std::span<const char* const> fields)
{
    return std::vector<std::string>(fields.begin(), fields.end());
}

} // namespace

// Pushes and pops one command per kind. Only the fields in the row's list are compared; the whole
// record is checked in EveryPushStartsFromAFreshRecord.
TEST_F(CommandQueue, EveryPushCarriesItsKindAndFields)
{
    // Fails as soon as Command has a kind with no row here, so the loops over the table cannot
    // silently miss one.
    ASSERT_EQ(pushCases.size(), Command::Kinds().size());
    for (const PushCase& pc : pushCases) {
        SCOPED_TRACE(pc.name);
        // A refused push would leave nothing to pop, so the test stops here.
        ASSERT_EQ(0, pc.push());
        Command got;
        ASSERT_EQ(0, cq().GetCommand(got));
        EXPECT_STREQ(pc.name, Command::TypeName(got.type));
        EXPECT_EQ(pc.fields, names(Command::FieldsOf(got.type)));
        // Its type stays NONE, since expect sets only fields; the kind has been checked by name
        // above.
        Command expected;
        pc.expect(expected);
        for (const std::string& f : pc.fields)
            EXPECT_EQ(fieldText.at(f)(expected), fieldText.at(f)(got)) << f;
        EXPECT_NE(0, cq().GetCommand(got)) << "one push, one record";
    }
}

TEST_F(CommandQueue, KindNumbersAndNames)
{
    // The position in the array is the kind's number: CALL is 0, SEND_DIGIT is 2 and RECORD_PAUSE
    // is 22. A new kind in the middle would shift all those after it.
    const char* const byValue[] = {"CALL",
                                   "ANSWER",
                                   "SEND_DIGIT",
                                   "TRANSFER",
                                   "HOLD",
                                   "HANGUP",
                                   "SET_MSG_LOGGING",
                                   "SET_AUBUF_LOGGING",
                                   "REREGISTER",
                                   "UNREGISTER",
                                   "MUTE",
                                   "START_RING",
                                   "STOP_RING",
                                   "PLAY",
                                   "RECORD",
                                   "PAGING_TX",
                                   "SWITCH_AUDIO_SOURCE",
                                   "SWITCH_AUDIO_PLAYER",
                                   "SET_SOFTVOL_TX",
                                   "SET_SOFTVOL_RX",
                                   "SEND_CUSTOM_REQUEST",
                                   "SEND_MESSAGE",
                                   "RECORD_PAUSE"};
    ASSERT_EQ(std::size(byValue), Command::Kinds().size());
    for (int v = 0; v < static_cast<int>(std::size(byValue)); v++) {
        auto type = static_cast<Command::type_e>(v);
        EXPECT_STREQ(byValue[v], Command::TypeName(type)) << v;
        // NONE has no entry in the array, so a lookup that succeeds without writing its result
        // fails the comparison for every kind.
        Command::type_e back = Command::NONE;
        EXPECT_TRUE(Command::TypeFromName(byValue[v], back));
        EXPECT_EQ(type, back);
    }
    EXPECT_EQ(23, Command::NONE);
    // A fresh command belongs to none of the named kinds, so a record that was never filled can be
    // told from a real one.
    EXPECT_EQ(Command::NONE, Command().type);
    EXPECT_STREQ("", Command::TypeName(Command::NONE));
    EXPECT_TRUE(Command::FieldsOf(Command::NONE).empty());
    // Near misses must fail as well: the empty string, the unnamed NONE, wrong case, a trailing
    // blank and a mere beginning of SEND_DIGIT. HOLD must survive each failed lookup.
    for (const char* unknown : {"", "NONE", "call", "CALL ", "SEND"}) {
        Command::type_e out = Command::HOLD;
        EXPECT_FALSE(Command::TypeFromName(unknown, out)) << unknown;
        EXPECT_EQ(Command::HOLD, out);
    }
}

TEST_F(CommandQueue, FreshRecordHoldsTheDefaults)
{
    Command c;
    // The ids and the SIP code start at -1, which keeps an unset one apart from 0, a value that
    // tests here pass as an ordinary argument.
    EXPECT_EQ(-1, c.accountId);
    EXPECT_EQ(-1, c.callId);
    EXPECT_EQ(-1, c.sipCode);
    EXPECT_EQ(-1, c.requestUid);
    EXPECT_EQ(0, c.key);
    EXPECT_FALSE(c.state);
    EXPECT_EQ(0, c.pagingTxPtime + c.recChannels + c.recSide + c.softvolValue);
    EXPECT_TRUE(c.target.empty() && c.extraHeaderLines.empty() && c.audioMod.empty() &&
                c.audioDev.empty() && c.pagingTxWaveFile.empty() && c.pagingTxCodec.empty() &&
                c.method.empty() && c.text.empty());
}

// Whatever kind comes when 1023 wait, it is dropped, its caller hears of it,
// and the waiting ones stay.
TEST_F(CommandQueue, FullRingDropsTheNewCommandOfEveryKind)
{
    for (const PushCase& pc : pushCases) {
        SCOPED_TRACE(pc.name);
        // Fills the ring with hang-ups whose SIP code is a running number, 0 to 1022, so each
        // waiting record can be recognised.
        for (int i = 0; i < ControlQueue::kCapacity; i++)
            ASSERT_EQ(0, cq().Hangup(0, i));
        // The result is the caller's only sign here that its command will not be carried out.
        EXPECT_EQ(-1, pc.push());
        Command c;
        for (int i = 0; i < ControlQueue::kCapacity; i++) {
            ASSERT_EQ(0, cq().GetCommand(c)) << i;
            ASSERT_EQ(Command::HANGUP, c.type) << i;
            // For the HANGUP row the refused command has the same kind as the waiting ones, so the
            // number and not the type shows that none was replaced.
            ASSERT_EQ(i, c.sipCode);
        }
        EXPECT_NE(0, cq().GetCommand(c)) << "the 1024th must not be queued";
    }
}

TEST_F(CommandQueue, OnePopMakesRoomForExactlyOneMore)
{
    // The request numbers 0 to 1022 fill the ring, and the two pushes with 9999 are then refused.
    for (int i = 0; i < ControlQueue::kCapacity; i++)
        ASSERT_EQ(0, cq().SendMessage(i, 0, "t", "m")) << i;
    EXPECT_EQ(-1, cq().SendMessage(9999, 0, "t", "m"));
    EXPECT_EQ(-1, cq().SendCustomRequest(9999, "INFO", "t", ""));
    Command c;
    ASSERT_EQ(0, cq().GetCommand(c));
    EXPECT_EQ(0, c.requestUid);
    // Popping request 0 left one free place. 5000 takes it, so 5001 and 5002 are refused,
    // whichever of the two kinds they are.
    EXPECT_EQ(0, cq().SendCustomRequest(5000, "INFO", "t", ""));
    EXPECT_EQ(-1, cq().SendMessage(5001, 0, "t", "m"));
    EXPECT_EQ(-1, cq().SendCustomRequest(5002, "INFO", "t", ""));
    // Begins at 1 because request 0 has been popped already.
    for (int i = 1; i < ControlQueue::kCapacity; i++) {
        ASSERT_EQ(0, cq().GetCommand(c));
        ASSERT_EQ(i, c.requestUid);
    }
    // 5000 must come last with nothing behind it, which also shows that no refused request slipped
    // in.
    ASSERT_EQ(0, cq().GetCommand(c));
    EXPECT_EQ(Command::SEND_CUSTOM_REQUEST, c.type);
    EXPECT_EQ(5000, c.requestUid);
    EXPECT_NE(0, cq().GetCommand(c));
}

TEST_F(CommandQueue, EmptyPopLeavesTheRecordUntouched)
{
    // Fields of several types are set to values a fresh record does not have, so a pop that resets
    // the record before it finds the queue empty would show.
    Command mine;
    mine.type = Command::PAGING_TX;
    mine.target = "keep";
    mine.callId = 42;
    mine.key = '7';
    mine.state = true;
    mine.text = "a text long enough to live outside the string's own buffer";
    const Command before = mine;
    EXPECT_NE(0, cq().GetCommand(mine));
    EXPECT_EQ(before, mine);
    // Also once the indexes have moved on.
    cq().StopRing();
    ASSERT_EQ(0, cq().GetCommand(mine));
    // The successful pop has just put the STOP_RING record in here, so the earlier contents are
    // restored before the second empty pop.
    mine = before;
    EXPECT_NE(0, cq().GetCommand(mine));
    EXPECT_EQ(before, mine);
}

// A slot that last carried a call hands out a later record of another kind
// with nothing of that call in the fields the later kind does not set.
TEST_F(CommandQueue, EveryPushStartsFromAFreshRecord)
{
    Command c;
    for (const PushCase& pc : pushCases) {
        SCOPED_TRACE(pc.name);
        // Once round the ring: every slot last carried this call.
        for (int i = 0; i < ControlQueue::kSlots; i++) {
            ASSERT_EQ(0, cq().Call(3, "sip:left@over", "X: 1\r\n"));
            ASSERT_EQ(0, cq().GetCommand(c));
        }
        ASSERT_EQ(0, pc.push());
        Command got;
        ASSERT_EQ(0, cq().GetCommand(got));
        Command expected;
        // The row does not set the kind, but whole records are compared here, so it is filled in
        // from the row's name.
        ASSERT_TRUE(Command::TypeFromName(pc.name, expected.type));
        pc.expect(expected);
        EXPECT_EQ(expected, got);
    }
}

// A burst of drops is logged once, with the first dropped kind; a queued
// command ends the burst, so the next full ring is logged again.
TEST_F(CommandQueue, DropsAreLoggedOncePerBurst)
{
    std::vector<std::string> lines;
    {
        // Holds the log mutex only while the handler is put in place and gives it back before the
        // queue is used.
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [&](const char* text) { lines.emplace_back(text); };
    }
    const std::string line = "Command queue full (1023 waiting): PLAY dropped, and every "
                             "command until there is room again\n";
    // Fills the ring with commands that all succeed, so nothing has been logged when the first
    // drop comes.
    for (int i = 0; i < ControlQueue::kCapacity; i++)
        ASSERT_EQ(0, cq().StopRing());
    EXPECT_EQ(-1, cq().PlayWave("a.wav"));
    // This drop and the next still return -1 to their callers but add no log line, so the single
    // line names PLAY.
    EXPECT_EQ(-1, cq().Hangup(0, 0));
    EXPECT_EQ(-1, cq().SendMessage(1, 0, "t", "m"));
    EXPECT_EQ(std::vector<std::string>{line}, lines);

    Command c;
    ASSERT_EQ(0, cq().GetCommand(c));
    // Uses the place that the pop has freed, which ends the burst; the PLAY after it is dropped
    // and logged afresh.
    ASSERT_EQ(0, cq().StopRing());
    EXPECT_EQ(-1, cq().PlayWave("c.wav"));
    // Without the extra parentheses the macro would take the comma between the two lines as a
    // separator of its arguments.
    EXPECT_EQ((std::vector<std::string>{line, line}), lines);
    {
        // The handler captured the local vector by reference, so it must be removed before that
        // vector is destroyed.
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = nullptr;
    }
}

TEST_F(CommandQueue, InstanceIsSharedAndTheQueueOutlivesIt)
{
    ControlQueue* a = ControlQueue::Instance();
    EXPECT_EQ(a, ControlQueue::Instance());
    a->Transfer(0, "sip:kept@x");
    // Ends the use of a. The command pushed through it must still be there for whoever asks for
    // the instance next.
    ControlQueue::Destroy();
    Command c;
    ASSERT_EQ(0, ControlQueue::Instance()->GetCommand(c));
    EXPECT_EQ(Command::TRANSFER, c.type);
    EXPECT_EQ("sip:kept@x", c.target);
}

TEST_F(CommandQueue, WakeHandlerRunsForEveryQueuedCommandOnly)
{
    int woken = 0;
    // The handler captures nothing and reaches the counter through the pointer that is registered
    // along with it.
    cq().SetWakeHandler([](void* arg) { ++*static_cast<int*>(arg); }, &woken);
    cq().StopRing();
    cq().Hangup(0, 0);
    // The counter is read straight after the two pushes, so the handler must have run before each
    // of them returned.
    EXPECT_EQ(2, woken);
    DrainCommands();
    for (int i = 0; i < ControlQueue::kCapacity; i++)
        cq().StopRing();
    // Draining in between woke nobody, so the count is 2 for the first commands plus 1023 for the
    // full ring, which makes 1025.
    EXPECT_EQ(2 + ControlQueue::kCapacity, woken);
    EXPECT_EQ(-1, cq().SendMessage(0, 0, "t", "m"));
    cq().StopRing();
    EXPECT_EQ(2 + ControlQueue::kCapacity, woken) << "dropped commands wake nobody";
    DrainCommands();
    cq().SetWakeHandler(nullptr, nullptr);
    // This command is queued as there is room again, yet the count stays at 1025 because the
    // handler has been removed.
    cq().StopRing();
    EXPECT_EQ(2 + ControlQueue::kCapacity, woken);
}

namespace {
// A header text as the caller passes it and the form in which the command must hold it.
struct HeaderCase
{
    const char* given;
    const char* stored;
};
} // namespace

// Extra header lines reach the request as whole header lines: a bare LF ends
// a line, an empty line (which would end the header block and push the rest
// into the body) is dropped, and the text ends in exactly one CR LF.
TEST_F(CommandQueue, ExtraHeaderLinesAreNormalised)
{
    // A lone CR ends a line just as a lone LF does, so in "A: 1\r\r\n" the first CR ends the
    // header and the CR LF after it is an empty line, which is dropped. Blanks are kept, both
    // inside a line and at the start of a folded one, and a text of nothing but line ends becomes
    // empty.
    const HeaderCase cases[] = {
        {"", ""},
        {"X", "X\r\n"},
        {"X\r\n", "X\r\n"},
        {"X\n", "X\r\n"},
        {"X\r", "X\r\n"},
        {"A: 1\nB: 2", "A: 1\r\nB: 2\r\n"},
        {"A: 1\r\nB: 2", "A: 1\r\nB: 2\r\n"},
        {"A: 1\r\n\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n"},
        {"A: 1\n\nB: 2\n", "A: 1\r\nB: 2\r\n"},
        {"\r\nA: 1", "A: 1\r\n"},
        {"A: 1\r\n\r\n", "A: 1\r\n"},
        {"A: 1\r\r\n", "A: 1\r\n"},
        {"\r\n", ""},
        {"\n\n\r\n", ""},
        {"A: x  y\r\n  folded\r\n", "A: x  y\r\n  folded\r\n"},
    };
    for (const HeaderCase& hc : cases) {
        // Prints the text with its CR and LF as escapes, since the raw characters would be
        // invisible in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(hc.given)));
        EXPECT_EQ(hc.stored, ControlQueue::NormalizeHeaderLines(hc.given));

        // The same text also goes through the two kinds that carry header lines, to show that each
        // push method applies the clean-up itself.
        cq().Call(0, "sip:x", hc.given);
        ASSERT_EQ(0, cq().SendCustomRequest(1, "INFO", "sip:x", hc.given));
        Command call, custom;
        // The call was pushed first, so it comes out first.
        ASSERT_EQ(0, cq().GetCommand(call));
        ASSERT_EQ(0, cq().GetCommand(custom));
        EXPECT_EQ(hc.stored, call.extraHeaderLines);
        EXPECT_EQ(hc.stored, custom.extraHeaderLines);
    }
}
