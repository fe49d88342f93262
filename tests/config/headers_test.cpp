// libre's and librem's headers next to Qt and C++ bool code: without the
// build's HAVE_STDBOOL_H, re_types.h would turn bool into a macro here.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <stdbool.h>

extern "C" {
#include <re.h>
#include <rem.h>
}

#include <gtest/gtest.h>
#include <type_traits>

static_assert(std::is_same_v<decltype(true), bool>, "true must stay a C++ bool");
static_assert(sizeof(bool) == 1, "bool must stay the C++ type");

// With true turned into the number 1 by libre's header, Qt would take it
// for an int; and what libre writes into its records must read back here
// at the same places, the fields behind its flags included.
TEST(Headers, LibreAndQtLiveTogether)
{
    EXPECT_EQ(QMetaType::Bool, QVariant(true).typeId());
    EXPECT_EQ(QMetaType::Bool, QVariant(pl_isset(&pl_null)).typeId());

    struct sa laddr;
    ASSERT_EQ(0, sa_set_str(&laddr, "127.0.0.1", 5060));
    struct sdp_session* sess = nullptr;
    ASSERT_EQ(0, sdp_session_alloc(&sess, &laddr));
    struct sdp_media* m = nullptr;
    ASSERT_EQ(0, sdp_media_add(&m, sess, "audio", 4000, sdp_proto_rtpavp));
    struct sdp_format* fmt = nullptr;
    ASSERT_EQ(0, sdp_format_add(&fmt, m, false, "97", "opus", 48000, 2, nullptr, nullptr, nullptr,
                                false, "%s", "stereo=1"));
    EXPECT_EQ(97, fmt->pt);
    EXPECT_EQ(48000u, fmt->srate);
    EXPECT_EQ(2, fmt->ch);
    EXPECT_STREQ("stereo=1", fmt->params);
    EXPECT_EQ(fmt, sdp_media_lformat(m, 97));
    mem_deref(sess);

    EXPECT_EQ(QString("a").size(), 1);
}
