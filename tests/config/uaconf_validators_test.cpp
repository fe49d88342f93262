// The RTP option checks: each accepts usable values untouched and otherwise
// puts back its own defaults, leaving the other members alone.

#include "config/UaConf.h"

#include <gtest/gtest.h>

namespace {

// Tries the three range checks of UaConf::Avt at and around their limits. Each table loop takes a
// fresh group from Marked(), overwrites the members under test and calls one check. A result of 0
// must leave them as set, and -1 must come with the defaults; members belonging to the other
// checks are compared with the marked values.
UaConf::Avt Marked()
{
    // Values other than the defaults, to see what a failing check resets.
    UaConf::Avt avt;
    avt.portMin = 3000;
    avt.portMax = 4000;
    avt.jbufDelayMin = 2;
    avt.jbufDelayMax = 8;
    avt.rtpTimeout = 60;
    return avt;
}

TEST(UaConfAvtValidatePorts, Table)
{
    // The ports must be at least two apart: 5000..5002 passes and 5000..5001 fails. Port 0 and
    // anything above 65535 are refused.
    struct Row
    {
        unsigned int min, max;
        int result;
    } rows[] = {
        {1024, 49152, 0}, {5000, 5002, 0},   {5000, 5001, -1},
        {5000, 5000, -1}, {5000, 4000, 0}, // unsigned difference wraps to a large range
        {1, 65535, 0},    {1024, 65536, -1}, {0, 49152, -1},
    };
    for (const Row& r : rows) {
        UaConf::Avt avt = Marked();
        avt.portMin = r.min;
        avt.portMax = r.max;
        EXPECT_EQ(r.result, avt.ValidatePorts()) << r.min << ".." << r.max;
        // A failure resets both ports, even when one was usable: 5000..5001 becomes 1024..49152.
        EXPECT_EQ(r.result == 0 ? r.min : 1024u, avt.portMin);
        EXPECT_EQ(r.result == 0 ? r.max : 49152u, avt.portMax);
        EXPECT_EQ(2u, avt.jbufDelayMin);
        EXPECT_EQ(60u, avt.rtpTimeout);
    }
}

TEST(UaConfAvtValidateJbufDelay, Table)
{
    // The minimum must be below the maximum, and the maximum may not exceed 1000.
    struct Row
    {
        unsigned int min, max;
        int result;
    } rows[] = {
        {5, 10, 0},   {0, 1000, 0},  {999, 1000, 0},   {10, 10, -1},
        {11, 10, -1}, {5, 1001, -1}, {1001, 1002, -1},
    };
    for (const Row& r : rows) {
        UaConf::Avt avt = Marked();
        avt.jbufDelayMin = r.min;
        avt.jbufDelayMax = r.max;
        EXPECT_EQ(r.result, avt.ValidateJbufDelay()) << r.min << ".." << r.max;
        // Both delays fall back together, so 5..1001 becomes 5..10.
        EXPECT_EQ(r.result == 0 ? r.min : 5u, avt.jbufDelayMin);
        EXPECT_EQ(r.result == 0 ? r.max : 10u, avt.jbufDelayMax);
        EXPECT_EQ(3000u, avt.portMin);
        EXPECT_EQ(60u, avt.rtpTimeout);
    }
}

TEST(UaConfAvtValidateRtpTimeout, Table)
{
    struct Row
    {
        unsigned int timeout;
        int result;
    } rows[] = {
        {0, 0},
        {36000, 0},
        {36001, -1},
        {4294967295u, -1},
    };
    for (const Row& r : rows) {
        UaConf::Avt avt = Marked();
        avt.rtpTimeout = r.timeout;
        EXPECT_EQ(r.result, avt.ValidateRtpTimeout()) << r.timeout;
        // 0 is both a valid timeout and the fallback, so only the return value tells an accepted 0
        // from a refused 36001.
        EXPECT_EQ(r.result == 0 ? r.timeout : 0u, avt.rtpTimeout);
        EXPECT_EQ(3000u, avt.portMin);
        EXPECT_EQ(8u, avt.jbufDelayMax);
    }
}

} // namespace
