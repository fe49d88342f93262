#include "engine/queues/Call.h"
#include "engine/queues/Callback.h"
#include "engine/queues/DateTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

// A record as it stands at the end of a call with everything set.
Call usedCall()
{
    Call c;
    c.incoming = c.progress = c.connected = c.disconnecting = true;
    c.uri = "sip:100@example.org";
    c.initialTarget = "100";
    c.peerName = "Alice";
    c.accessUrl = "http://example.org/a";
    c.accessUrlMode = 2;
    c.initialRxInvite = "INVITE sip:me SIP/2.0\r\n";
    c.timestamp = EncodeDateTime(2024, 5, 6, 7, 8, 9);
    c.timeConnected = c.timestamp + 1.0 / 86400;
    c.state = Callback::CALL_STATE_ESTABLISHED;
    c.recordFile = "/tmp/rec.wav";
    c.recording = 1;
    c.dtmfRx = {'1', '2', '#'};
    c.ringStarted = 1;
    c.paiPeerUri = "sip:pai@example.org";
    c.paiPeerName = "PAI";
    c.codecName = "opus/48000/2";
    return c;
}

} // namespace

TEST(CallRecord, DefaultsAreThoseOfANewCall)
{
    Call c;
    EXPECT_FALSE(c.incoming || c.progress || c.connected || c.disconnecting);
    EXPECT_EQ(Callback::CALL_STATE_CLOSED, c.state);
    EXPECT_EQ(0.0, c.timestamp);
    EXPECT_EQ(0.0, c.timeConnected);
    EXPECT_EQ(0, c.accessUrlMode + c.recording + c.ringStarted);
    EXPECT_TRUE(c.dtmfRx.empty());
    EXPECT_TRUE(c.uri.empty() && c.initialTarget.empty() && c.peerName.empty() &&
                c.accessUrl.empty() && c.initialRxInvite.empty() && c.recordFile.empty() &&
                c.paiPeerUri.empty() && c.paiPeerName.empty() && c.codecName.empty());
}

// Both ways of starting afresh clear every field, the key queue included.
TEST(CallRecord, ResetAndAssigningADefaultRecordClearEverything)
{
    Call reset = usedCall();
    ASSERT_NE(Call(), reset);
    reset.Reset();
    EXPECT_EQ(Call(), reset);
    EXPECT_TRUE(reset.dtmfRx.empty());
    EXPECT_EQ(0, reset.state);

    Call assigned = usedCall();
    assigned = Call();
    EXPECT_EQ(Call(), assigned);
}

TEST(CallRecord, CopiesAreIndependentAndKeepTheKeyOrder)
{
    Call original = usedCall();
    Call copy;
    copy = original;
    EXPECT_EQ(original, copy);
    ASSERT_EQ(3u, copy.dtmfRx.size());
    EXPECT_EQ('1', copy.dtmfRx[0]);
    EXPECT_EQ('2', copy.dtmfRx[1]);
    EXPECT_EQ('#', copy.dtmfRx[2]);
    original.dtmfRx.push_back('9');
    original.uri = "changed";
    EXPECT_EQ(3u, copy.dtmfRx.size());
    EXPECT_EQ("sip:100@example.org", copy.uri);
    Call constructed(copy);
    EXPECT_EQ(copy, constructed);
}

namespace {
struct DateCase
{
    int year, month, day, hour, minute, second, ms;
    double days; // since 1899-12-30
};
} // namespace

TEST(DateTimeValue, DaysSince18991230)
{
    const DateCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 0, 1.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1900, 3, 1, 0, 0, 0, 0, 61.0}, // 1900 has no 29 February
        {1970, 1, 1, 0, 0, 0, 0, 25569.0},
        {2000, 1, 1, 0, 0, 0, 0, 36526.0},
        {2000, 3, 1, 0, 0, 0, 0, 36586.0}, // 2000 has one
        {2024, 2, 29, 12, 0, 0, 0, 45351.5},
        {2024, 2, 29, 6, 0, 0, 0, 45351.25},
        {2024, 3, 1, 18, 0, 0, 0, 45352.75},
    };
    for (const DateCase& dc : cases) {
        SCOPED_TRACE(std::to_string(dc.year) + "-" + std::to_string(dc.month) + "-" +
                     std::to_string(dc.day) + " " + std::to_string(dc.hour) + "h");
        EXPECT_DOUBLE_EQ(dc.days, EncodeDateTime(dc.year, dc.month, dc.day, dc.hour, dc.minute,
                                                 dc.second, dc.ms));
        DateTimeParts p = DecodeDateTime(dc.days);
        EXPECT_EQ(dc.year, p.year);
        EXPECT_EQ(dc.month, p.month);
        EXPECT_EQ(dc.day, p.day);
        EXPECT_EQ(dc.hour, p.hour);
        EXPECT_EQ(0, p.minute + p.second + p.millisecond);
    }
}

TEST(DateTimeValue, TimeOfDayRoundTripsToTheMillisecond)
{
    const DateCase cases[] = {
        {2023, 12, 31, 23, 59, 59, 999, 0},
        {2024, 1, 1, 0, 0, 0, 1, 0},
        {2019, 7, 4, 13, 37, 42, 500, 0},
        {1999, 12, 31, 0, 0, 59, 0, 0},
    };
    for (const DateCase& dc : cases) {
        DateTime v =
            EncodeDateTime(dc.year, dc.month, dc.day, dc.hour, dc.minute, dc.second, dc.ms);
        DateTimeParts p = DecodeDateTime(v);
        EXPECT_EQ(dc.year, p.year);
        EXPECT_EQ(dc.month, p.month);
        EXPECT_EQ(dc.day, p.day);
        EXPECT_EQ(dc.hour, p.hour);
        EXPECT_EQ(dc.minute, p.minute);
        EXPECT_EQ(dc.second, p.second);
        EXPECT_EQ(dc.ms, p.millisecond);
    }
}

// The current time is local time: checked in a zone 5 h 30 min east of UTC,
// bracketed by the system clock read before and after.
TEST(DateTimeValue, NowIsLocalTime)
{
    const char* old = getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "VRN-05:30", 1);
    tzset();

    auto utcDays = [](time_t t) {
        tm u{};
        gmtime_r(&t, &u);
        return EncodeDateTime(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min,
                              u.tm_sec);
    };
    const double offset = 5.5 / 24;
    // The bracket reads the clock DateTimeNow reads: time() follows the
    // coarse clock, which lags it by up to a tick, so just after a second
    // boundary time() still gives the second before.
    auto realSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    time_t before = realSeconds();
    DateTime now = DateTimeNow();
    time_t after = realSeconds() + 1; // `now` carries milliseconds `after` lacks
    EXPECT_GE(now, utcDays(before) + offset - 1e-9);
    EXPECT_LE(now, utcDays(after) + offset + 1e-9);

    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Seconds since a start are rounded down, also before the start: the history
// stores one more than the whole seconds of a call, and a start just ahead of
// now must not count as a second already run.
TEST(DateTimeValue, SecondsSinceCutsTheFractionTowardThePast)
{
    constexpr double kSecond = 1.0 / 86400.0;
    const struct
    {
        double secondsAgo;
        int seconds;
    } cases[] = {{0.0, 0}, {2.5, 2}, {3.0, 3}, {59.9, 59}, {3600.2, 3600}, {-0.5, -1}, {-1.5, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(SecondsSince(DateTimeNow() - c.secondsAgo * kSecond), c.seconds) << c.secondsAgo;
}
