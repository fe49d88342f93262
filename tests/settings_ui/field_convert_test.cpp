// The conversions every settings page uses between typed text and fields.
#include "settings_ui/FieldConvert.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

using namespace FieldConvert;

namespace {

// The second argument is the fallback. No case contains "-1" as text, so a result of -1 here means
// that the text was refused.
TEST(FieldConvert, IntParsesSignedDecimalsOnly)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Blanks around the number are accepted, blanks after the sign are not. Both ends of the int
    // range parse; 2147483648, one past the end, takes the fallback and does not wrap. The lowest
    // value is written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {" 12 ", 12},
        {"\t8\n", 8},
        {"", -1},
        {"abc", -1},
        {"12abc", -1},
        {"0x10", -1},
        {"1.5", -1},
        {"--3", -1},
        {"+-3", -1},
        {"- 3", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -1},
        {"4294967295", -1},
        {"+", -1},
        {"-", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToInt(QString::fromUtf8(c.text), -1), c.expected) << c.text;
}

TEST(FieldConvert, UintKeepsTheBitPatternOfNegativeInput)
{
    // -1 becomes 4294967295, that is 2^32 - 1. A fallback of -1 is converted in the same way.
    EXPECT_EQ(ToUintBits("-1", 0), 4294967295u);
    EXPECT_EQ(ToUintBits("-2", 0), 4294967294u);
    EXPECT_EQ(ToUintBits("", -1), 4294967295u);
    EXPECT_EQ(ToUintBits("x", 0), 0u);
    EXPECT_EQ(ToUintBits("65535", 0), 65535u);
}

// These variants change the field in place when the text parses and otherwise leave it, so the old
// value serves as the fallback.
TEST(FieldConvert, KeepLeavesTheFieldForTextThatIsNoNumber)
{
    int i = 5;
    KeepInt("x", i);
    EXPECT_EQ(i, 5);
    KeepInt("-9", i);
    EXPECT_EQ(i, -9);
    unsigned u = 7;
    KeepUint("", u);
    EXPECT_EQ(u, 7u);
    KeepUint("-1", u);
    EXPECT_EQ(u, 4294967295u);
}

TEST(FieldConvert, BoundedReplacesValuesOutside)
{
    // Arguments are value, lowest, highest and replacement. Both limits are allowed, and a value
    // outside is replaced, not clamped: 501 gives 100, not 500.
    EXPECT_EQ(Bounded(49, 50, 500, 100), 100);
    EXPECT_EQ(Bounded(50, 50, 500, 100), 50);
    EXPECT_EQ(Bounded(500, 50, 500, 100), 500);
    EXPECT_EQ(Bounded(501, 50, 500, 100), 100);
}

TEST(FieldConvert, TrimRemovesBlanksAndControlsAtBothEndsOnly)
{
    EXPECT_EQ(TrimControls(" \t\r\n a b \x01\x1f"), "a b");
    // Bytes of multi-byte characters must not count as controls. Where char is signed, 0xc3 is
    // negative, and a plain comparison with the blank would strip it.
    EXPECT_EQ(TrimControls("\xc3\xa9"), "\xc3\xa9");
    EXPECT_EQ(TrimControls("   "), "");
}

// "é" is two bytes, "€" three, "𝄞" four: a cut never splits one.
TEST(FieldConvert, CutsNeverSplitAUtf8Character)
{
    struct Case
    {
        std::string text;
        size_t max;
        std::string expected;
    };
    const std::string e = "\xc3\xa9", euro = "\xe2\x82\xac", clef = "\xf0\x9d\x84\x9e";
    // The limit counts bytes. Two clefs take 8 bytes, so a limit of 7 keeps the first 4 and drops
    // the second clef whole, leaving 3 bytes unused.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ab" + e, 3, "ab"},
        {"ab" + e, 4, "ab" + e},
        {"a" + euro, 2, "a"},
        {"a" + euro, 3, "a"},
        {"a" + euro, 4, "a" + euro},
        {clef + clef, 7, clef},
        {clef, 0, ""},
        {"", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutUtf8(c.text, c.max), c.expected) << c.text << " " << c.max;
}

TEST(FieldConvert, FixedFieldsTakeAtMostTheirSizeMinusOne)
{
    char mod[32];
    char dev[128];
    char wave[512];
    const std::string e = "\xc3\xa9";
    std::string longDev;
    for (int i = 0; i < 100; ++i)
        longDev += e; // 200 bytes
    // The field has room for 127 bytes and the terminator. The 64th character would need byte 128,
    // so 63 characters of two bytes remain.
    CopyToField(dev, longDev);
    EXPECT_EQ(std::string(dev).size(), 126u); // 63 whole characters
    CopyToField(mod, std::string(40, 'm'));
    EXPECT_EQ(std::string(mod), std::string(31, 'm'));
    CopyToField(wave, "x" + std::string(600, 'w'));
    EXPECT_EQ(std::string(wave).size(), 511u);
    // The field still holds 31 letters from before, so the copy must end the shorter text with its
    // own terminator.
    CopyToField(mod, "nullaudio");
    EXPECT_STREQ(mod, "nullaudio");
}

struct DecimalCase
{
    QLocale::Language language;
    const char* text;
    // True when the text is refused and the field must keep its old number; value is then ignored.
    bool kept;
    double value;
};

// Decimals in the user's number format, shown without thousands separator.
TEST(FieldConvert, DecimalsInTheUsersFormat)
{
    // Takes a copy of the current default locale. The default applies to the whole process, so it
    // is put back at the end for the tests that follow.
    const QLocale saved;
    const DecimalCase cases[] = {
        {QLocale::German, "0,25", false, 0.25},
        {QLocale::German, " 2 ", false, 2.0},
        {QLocale::German, "abc", true, 0.0},
        {QLocale::German, "", true, 0.0},
        {QLocale::English, "0.25", false, 0.25},
        {QLocale::English, "0,25x", true, 0.0},
        // Not decimals, though the locale reads them as numbers.
        {QLocale::English, "nan", true, 0.0},
        {QLocale::English, "inf", true, 0.0},
        {QLocale::German, "-inf", true, 0.0},
        {QLocale::German, "1e999", true, 0.0},
    };
    for (const DecimalCase& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        // 7.5 is none of the expected values, so an untouched field can be told from a written
        // one.
        double v = 7.5;
        KeepDecimal(QString::fromUtf8(c.text), v);
        EXPECT_DOUBLE_EQ(c.kept ? 7.5 : c.value, v) << c.text;
    }
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ("0,1", FromDecimal(0.1));
    // Rounded to six decimals, .1234567 becomes .123457, while the nine digits before the comma
    // stay ungrouped.
    EXPECT_EQ("123456789,123457", FromDecimal(123456789.1234567));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ("0.1", FromDecimal(0.1));
    QLocale::setDefault(saved);
}

TEST(FieldConvert, IndexWithoutSelectionKeepsTheValue)
{
    unsigned rotate = 9;
    // -1 is what a combo box reports when nothing is selected.
    KeepIndex(-1, rotate);
    EXPECT_EQ(9u, rotate);
    KeepIndex(2, rotate);
    EXPECT_EQ(2u, rotate);
}

} // namespace
