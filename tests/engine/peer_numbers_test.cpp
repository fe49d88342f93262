// Numbers that peers write into headers, bodies and SDP are read whole and
// bounded: nothing wraps around in 32 bits onto a small, valid-looking value.

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/call_priv.h"
#include "engine/ua/pl_num.h"

namespace {

// The result points into text instead of copying it, so text must outlive it; the string literals
// in the case tables do.
struct pl Pl(const char* text)
{
    struct pl pl;
    pl_set_str(&pl, text);
    return pl;
}

TEST(PeerNumbers, WholeTextIsOneNumberWithinItsMaximum)
{
    // The maximum is inclusive: with max 10, "10" passes and "11" gives ERANGE. Malformed text
    // outranks overflow: twenty nines give ERANGE, but the same digits followed by "x" give
    // EINVAL.
    const struct
    {
        const char* text;
        uint32_t max;
        int err;
        uint32_t value;
    } cases[] = {
        {"0", 10, 0, 0},
        {"10", 10, 0, 10},
        {"007", 10, 0, 7},
        {"11", 10, ERANGE, 0},
        {"4294967295", UINT32_MAX, 0, UINT32_MAX},
        {"4294967296", UINT32_MAX, ERANGE, 0}, // pl_u32 gives 0
        {"4294967316", UINT32_MAX, ERANGE, 0}, // pl_u32 gives 20
        {"99999999999999999999", UINT32_MAX, ERANGE, 0},
        {"", 10, EINVAL, 0},
        {"-1", 10, EINVAL, 0},
        {"+1", 10, EINVAL, 0},
        {" 1", 10, EINVAL, 0},
        {"1 ", 10, EINVAL, 0},
        {"12a", 100, EINVAL, 0},
        {"99999999999999999999x", UINT32_MAX, EINVAL, 0},
    };
    for (const auto& c : cases) {
        const struct pl pl = Pl(c.text);
        // A marker that no case expects as its value, so a write to the result on failure shows up
        // below.
        uint32_t v = 12345;
        EXPECT_EQ(c.err, pl_num_u32(&pl, c.max, &v)) << "'" << c.text << "'";
        EXPECT_EQ(c.err ? 12345u : c.value, v) << "'" << c.text << "'";
    }
    EXPECT_EQ(EINVAL, pl_num_u32(nullptr, 10, nullptr));
}

TEST(PeerNumbers, ClampHoldsLongNumbersAtTheTop)
{
    // With the bounds 40 and 5000 and the default 160, "39" rises to 40 and "5001" drops to 5000,
    // while text that is no number gives 160. Wrapped to 32 bits, 4294967316 would be 20 and come
    // out as 40, not 5000.
    const struct
    {
        const char* text;
        uint32_t want;
    } cases[] = {
        {"160", 160},   {"40", 40},     {"39", 40},           {"0", 40},
        {"5000", 5000}, {"5001", 5000}, {"4294967316", 5000}, {"99999999999999999999", 5000},
        {"x", 160},     {"", 160},
    };
    for (const auto& c : cases) {
        const struct pl pl = Pl(c.text);
        EXPECT_EQ(c.want, pl_num_clamp(&pl, 40, 5000, 160)) << "'" << c.text << "'";
    }
}

// A transfer's progress: a status that would wrap around to 200 must not
// end the call as transferred.
TEST(PeerNumbers, SipfragStatusIsACodeOfThreeDigits)
{
    // 4294967496 is 2^32 + 200. "099" has three digits and is still refused, so the value counts
    // as well as the length.
    const struct
    {
        const char* body;
        int err;
        uint32_t code;
        const char* reason;
    } cases[] = {
        {"SIP/2.0 200 OK\r\n", 0, 200, "OK"},
        {"SIP/2.0 486 Busy Here", 0, 486, "Busy Here"},
        {"SIP/2.0 100 Trying\r\n", 0, 100, "Trying"},
        {"SIP/2.0 4294967496 Wrapped\r\n", EBADMSG, 0, ""}, // pl_u32 gives 200
        {"SIP/2.0 700 Beyond\r\n", EBADMSG, 0, ""},
        {"SIP/2.0 099 Below\r\n", EBADMSG, 0, ""},
        {"SIP/2.0 OK\r\n", EBADMSG, 0, ""},
        {"", EBADMSG, 0, ""},
    };
    for (const auto& c : cases) {
        struct mbuf* mb = mbuf_alloc(64);
        ASSERT_NE(nullptr, mb);
        ASSERT_EQ(0, mbuf_write_str(mb, c.body));
        // Writing leaves the position at the end of the text; without the rewind the decoder would
        // find nothing left to read.
        mb->pos = 0;
        uint32_t code = 0;
        struct pl reason = PL_INIT;
        EXPECT_EQ(c.err, sipfrag_status_decode(mb, &code, &reason)) << c.body;
        // For refused bodies only the error is checked; their code and reason columns are fillers.
        if (!c.err) {
            EXPECT_EQ(c.code, code) << c.body;
            EXPECT_EQ(0, pl_strcmp(&reason, c.reason)) << c.body;
        }
        // Released after the comparison, because a pl holds only a pointer and a length, not its
        // own text.
        mem_deref(mb);
    }
}

} // namespace
