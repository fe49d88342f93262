// libre's and librem's headers next to Qt and C++ bool code: without the
// build's HAVE_STDBOOL_H, re_types.h would turn bool into a macro here.
#include <stdbool.h>

#include <QString>

extern "C" {
#include <re.h>
#include <rem.h>
}

#include <gtest/gtest.h>

#include <type_traits>

static_assert(std::is_same_v<decltype(true), bool>, "true must stay a C++ bool");
static_assert(sizeof(bool) == 1, "bool must stay the C++ type");

TEST(Headers, LibreAndQtLiveTogether)
{
    struct mbuf* mb = mbuf_alloc(16);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(0, mbuf_printf(mb, "%s", "x"));
    mem_deref(mb);
    bool flag = true;
    EXPECT_TRUE(flag);
    EXPECT_EQ(QString("a").size(), 1);
}
