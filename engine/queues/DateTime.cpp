/*
 * Converts between calendar date and time and a day count held in a double, and measures elapsed
 * time on that count. Encoding turns the date into whole days since 1970, shifts them by
 * kUnixEpochDay and adds the time of day as a fraction; decoding reverses these steps. DateTimeNow
 * encodes the local wall clock, and SecondsSince subtracts from it.
 */
#include "engine/queues/DateTime.h"

#include <cmath>
#include <ctime>

namespace {

constexpr long long kMsPerDay = 86400000LL;

// Days between 1970-01-01 and 1899-12-30.
constexpr long long kUnixEpochDay = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, int m, int d)
{
    // The year is counted from March, so a leap day falls at its end: January 1970 belongs to year
    // 1969.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, DateTimeParts& out)
{
    z += 719468;
    // Division truncates toward zero, so a negative count is lowered first to get the floor.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365. The last day of an era, 146096,
    // gives (146096 - 100 + 4 - 1) / 365 = 399, not 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2));
}

} // namespace

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond)
{
    long long days = daysFromCivil(year, month, day) + kUnixEpochDay;
    long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay;
}

DateTimeParts DecodeDateTime(DateTime value)
{
    // Rounding the whole value before splitting it lets 23:59:59.9996 carry into the next day
    // instead of giving 1000 ms.
    long long totalMs = std::llround(value * kMsPerDay);
    long long days = totalMs / kMsPerDay;
    long long ms = totalMs % kMsPerDay;
    // A negative remainder borrows a day: -0.25 becomes day -1 at 18:00.
    if (ms < 0) {
        ms += kMsPerDay;
        days--;
    }
    DateTimeParts p;
    civilFromDays(days - kUnixEpochDay, p);
    p.millisecond = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.hour = static_cast<int>(ms / 3600000);
    return p;
}

DateTime DateTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

int SecondsSince(DateTime start)
{
    // The microsecond keeps a whole second that the day fraction holds a
    // hair short from counting one less.
    return static_cast<int>(std::floor((DateTimeNow() - start) * 86400.0 + 1e-6));
}
