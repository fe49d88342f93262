/*
 * Runs UpperCaseUtf8 over a table of inputs, from letters of several scripts to malformed byte
 * sequences, and compares the results byte for byte.
 */
#include "contacts/UpperCase.h"

#include <gtest/gtest.h>

namespace {

TEST(UpperCaseUtf8, LettersOfEveryScriptInvalidBytesKept)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string upper;
    };
    // The stray byte literals are split in two because a hex escape takes in every hex digit after
    // it: "\x80b" would be read as one escape. The NUL case passes its length, 3, or the string
    // would end after the first letter.
    const Case cases[] = {
        {"ascii", "bob Alice 1-x", "BOB ALICE 1-X"},
        {"latin", "\xC3\xA9mile Zo\xC3\xAB", "\xC3\x89MILE ZO\xC3\x8B"}, // émile Zoë
        {"cyrillic", "\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96"},            // ёж
        {"greek", "\xCE\xB1\xCF\x89", "\xCE\x91\xCE\xA9"},               // αω
        {"already upper", "\xC3\x89MILE", "\xC3\x89MILE"},
        {"no upper form", "\xE4\xB8\xAD", "\xE4\xB8\xAD"}, // 中
        {"lone byte of an 8-bit file", "\xE9mile", "\xE9MILE"},
        {"cut sequence at the end", "ab\xC3", "AB\xC3"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "A\x80"
         "B"},
        {"embedded NUL", std::string("a\0b", 3), std::string("A\0B", 3)},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpperCaseUtf8(c.text), c.upper) << c.name;
}

} // namespace
