#pragma once

// A point in local time as days since 1899-12-30 00:00, the fraction being
// the time of day (0.5 is noon). Dates before 1899-12-30 are not used.
using DateTime = double;

// From a local calendar date and time of day; month and day count from 1.
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0);

struct DateTimeParts
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Back to calendar date and time of day, rounded to the millisecond.
DateTimeParts DecodeDateTime(DateTime value);

// The current local time.
DateTime DateTimeNow();

// Whole seconds from start to now, the fraction cut off toward the past: a
// start half a second ahead of now (the clock was set back) gives -1.
int SecondsSince(DateTime start);
