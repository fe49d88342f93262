/*
 * Prints through eng_printf and libre's dbg_printf and checks what reaches the print handler.
 * PrintCapture gathers the delivered texts; where the level matters, a test sets a handler of its
 * own. That handler is shared by the whole process, so a test that sets it by hand clears it again
 * afterwards. The cases cover the longest text that passes, texts that are dropped, libre's own
 * conversions, the debug level and prints from several threads.
 */
#include "engine/print.h"
#include "tests/support/PrintCapture.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
// re_dbg.h reads both macros when it is included, so they must be defined before it.
#define DEBUG_MODULE "test"
#define DEBUG_LEVEL 7
#include <re_dbg.h>
}

namespace {

struct LengthCase
{
    size_t length;
    bool delivered;
};

// GoogleTest finds this by argument-dependent lookup to name the parameter in failures, so it must
// stay in the namespace of LengthCase.
void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.length << " characters";
}

class PrintLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(PrintLength, TextUpTo4095CharactersIsDeliveredWholeLongerIsDropped)
{
    PrintCapture capture;
    std::string text(GetParam().length, 'x');
    text.back() = 'E'; // the end must arrive too

    int n = eng_printf("%s", text.c_str());

    if (GetParam().delivered) {
        EXPECT_EQ(static_cast<int>(text.size()), n);
        ASSERT_EQ(1u, capture.Texts().size());
        EXPECT_EQ(text, capture.Texts()[0]);
    } else {
        EXPECT_EQ(-1, n);
        EXPECT_TRUE(capture.Texts().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, PrintLength,
                         ::testing::Values(LengthCase{1, true}, LengthCase{4094, true},
                                           LengthCase{4095, true}, LengthCase{4096, false},
                                           LengthCase{4097, false}, LengthCase{9000, false}),
                         [](const auto& info) {
                             return "chars_" + std::to_string(info.param.length);
                         });

TEST(Print, OverflowInALaterConversionDropsTheWholeText)
{
    // The formatter has already written the first part when the second does
    // not fit; nothing of it may be printed.
    PrintCapture capture;
    // 4090 and 8 make 4098, over the limit of 4095; 4090 and 5 below make 4095, which just fits.
    std::string head(4090, 'h');

    EXPECT_EQ(-1, eng_printf("%s%s", head.c_str(), "12345678"));
    EXPECT_EQ(-1, eng_printf("%s%b", head.c_str(), "12345678", static_cast<size_t>(8)));
    EXPECT_TRUE(capture.Texts().empty());

    EXPECT_EQ(4095, eng_printf("%s%b", head.c_str(), "12345678", static_cast<size_t>(5)));
    ASSERT_EQ(1u, capture.Texts().size());
    EXPECT_EQ(head + "12345", capture.Texts()[0]);
}

TEST(Print, WithoutHandlerNothingIsPrinted)
{
    eng_print_handler_set(nullptr);
    EXPECT_EQ(-1, eng_printf("lost %d\n", 1));
}

std::vector<int> seenLevels;
void levelHandler(int level, const char* text)
{
    (void)text;
    seenLevels.push_back(level);
}

TEST(Print, HandlerGetsLevelOneAndLibreConversions)
{
    seenLevels.clear();
    eng_print_handler_set(levelHandler);
    EXPECT_GT(eng_printf("x"), 0);
    eng_printf("%m", EINVAL);
    eng_print_handler_set(nullptr);
    EXPECT_EQ((std::vector<int>{1, 1}), seenLevels);

    PrintCapture capture;
    struct sa addr;
    ASSERT_EQ(0, sa_set_str(&addr, "127.0.0.1", 5062));
    struct pl slice;
    pl_set_str(&slice, "slice");
    // %J gives address and port, %j the address alone; %r takes a pl and %b a pointer with a
    // size_t length, so 5 cuts the '!' off.
    eng_printf("[%m] %J %j %r %b\n", EINVAL, &addr, &addr, &slice, "bytes!",
               static_cast<size_t>(5));
    ASSERT_EQ(1u, capture.Texts().size());
    EXPECT_EQ("[Invalid argument] 127.0.0.1:5062 127.0.0.1 slice bytes\n", capture.Texts()[0]);
}

TEST(Print, LibreDebugOutputReachesTheHandlerUpToTheDebugLevel)
{
    PrintCapture capture;
    // DBG_NONE asks for no time stamp or colours, which would spoil the exact comparison below.
    dbg_init(DBG_INFO, DBG_NONE);

    dbg_printf(DBG_WARNING, "warning %d\n", 4);
    dbg_printf(DBG_INFO, "info %s\n", "six");
    dbg_printf(DBG_DEBUG, "debug is above the level\n");

    EXPECT_EQ((std::vector<std::string>{"warning 4\n", "info six\n"}), capture.Texts());
}

TEST(Print, ConcurrentPrintsArriveWhole)
{
    PrintCapture capture;
    constexpr int threads = 4;
    constexpr int lines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([t] {
            // Each thread has its own letter and length, 1000 to 1003, so mixed texts would show.
            std::string pad(1000 + t, static_cast<char>('a' + t));
            for (int i = 0; i < lines; i++)
                eng_printf("%d:%d:%s\n", t, i, pad.c_str());
        });
    }
    for (std::thread& w : workers)
        w.join();

    std::vector<std::string> texts = capture.Texts();
    ASSERT_EQ(static_cast<size_t>(threads * lines), texts.size());
    for (const std::string& text : texts) {
        int t = text[0] - '0';
        ASSERT_GE(t, 0);
        ASSERT_LT(t, threads);
        std::string pad(1000 + t, static_cast<char>('a' + t));
        EXPECT_EQ(0u, text.find(std::to_string(t) + ":"));
        // The pad must fill the text up to the line end: "2:17:" with 1002 letters and the line
        // end is 1008 long, and 1008 - 1002 - 1 is 5.
        EXPECT_EQ(text.size() - pad.size() - 1, text.find(pad));
    }
}

} // namespace
