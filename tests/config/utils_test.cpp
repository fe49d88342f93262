/*
 * Checks the small platform helpers against tables of inputs and expected results. In the tests
 * with a local Case struct, one loop feeds each row to the helper, so a new edge case is a new row
 * and needs no new code. The conversion and file tests add checks of null input, of who frees a
 * returned array and of what out-parameters hold after a failure. Tests that need files make them
 * in a TempDir of their own, so no test relies on another having run.
 */
#include "config/Base64.h"
#include "config/Colors.h"
#include "config/Os.h"
#include "config/Paths.h"
#include "config/Unicode.h"
#include "config/Utilities.h"
#include "config/Utils.h"
#include "config/WindowsMessageFilter.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Colors, TableNamesAndValues)
{
    struct Case
    {
        uint8_t id;
        const char* name;
        TColor value;
    };
    const Case cases[] = {
        {0, "<custom color>", 0},
        {1, "Aqua", 0x00FFFF00},
        {3, "Blue", 0x00FF0000},
        {4, "Cream", 0x00F0FBFF},
        {12, "Medium Gray", 0x00A4A0A0},
        {17, "Red", 0x000000FF},
        {19, "Sky Blue", 0x00F0CAA6},
        {22, "Yellow", 0x0000FFFF},
        {23, "clActiveBorder", static_cast<TColor>(0xFF00000A)},
        {27, "clBtnFace", -16777201},
        {39, "clMenuBar", static_cast<TColor>(0xFF00001E)},
        {44, "clWindowText", static_cast<TColor>(0xFF000008)},
        {45, "???", 0},
        {255, "???", 0},
    };
    for (const Case& c : cases) {
        // The id is an eight-bit integer, which a stream would print as a character, hence the
        // int().
        EXPECT_EQ(GetColorName(c.id), c.name) << int(c.id);
        EXPECT_EQ(GetColorValue(c.id), c.value) << int(c.id);
    }
}

TEST(Colors, IdOfValueIsTheFirstMatch)
{
    // Id 0 has two meanings here: it is the entry whose value is 0, and also the answer for a
    // colour that is not in the table, such as (1, 2, 3). A caller cannot tell the two apart by
    // the id alone.
    EXPECT_EQ(GetColorId(0), 0);
    EXPECT_EQ(GetColorId(RgbColor(128, 128, 128)), 5);
    EXPECT_EQ(GetColorId(RgbColor(192, 192, 192)), 10);
    EXPECT_EQ(GetColorId(RgbColor(1, 2, 3)), 0);
    EXPECT_EQ(GetColorId(clBtnFace), 27);
    // Every other entry maps back to itself.
    for (int id = 0; id < kColorCount; ++id) {
        const uint8_t back = GetColorId(GetColorValue(static_cast<uint8_t>(id)));
        // These three ids are exempt because a look-up by value returns the first match, so an
        // entry that shares its value with an earlier one cannot map back to itself.
        if (id != 2 && id != 7 && id != 18) {
            EXPECT_EQ(back, id) << GetColorName(static_cast<uint8_t>(id));
        }
    }
}

TEST(Base64, BothAlphabets)
{
    struct Case
    {
        // A std::string carries its length, so zero bytes count as data. The row of four zero
        // bytes needs the explicit length 4, as a plain literal would end at the first one.
        std::string bytes;
        bool safe;
        const char* text;
    };
    // The safe alphabet differs in its last two characters only, "-" and "," in place of "+" and
    // "/", and still pads with "=". FB FF splits into the six-bit groups 62, 63 and 60, which give
    // "-,8" and one pad character.
    const Case cases[] = {
        {"", false, ""},
        {"", true, ""},
        {"a", false, "YQ=="},
        {"ab", false, "YWI="},
        {"abc", false, "YWJj"},
        {"abc", true, "YWJj"},
        {"\xFB\xFF", true, "-,8="},
        {"\xFB\xFF", false, "+/8="},
        {"\xFB\xEF\xBE", true, "----"},
        {"\xFF\xFF\xFF", true, ",,,,"},
        {std::string("\0\0\0\0", 4), false, "AAAAAA=="},
        {"+123@host", true, "KzEyM0Bob3N0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                static_cast<unsigned int>(c.bytes.size()), c.safe),
                  c.text);
}

TEST(UrlEncode, EscapesAndBufferLimits)
{
    struct Case
    {
        const char* text;
        size_t size;
        const char* encoded;
    };
    // The size counts the terminating zero, and an escape is written whole or not at all. For "a
    // b&c" in 5 bytes, "a" and "%20" take four and the zero the fifth; in 4 bytes the escape no
    // longer fits and the text ends after "a". Of the punctuation, "-", "_" and "." pass unchanged
    // while "~" is escaped.
    const Case cases[] = {
        {"a b&c", 64, "a%20b%26c"},
        {"a b&c", 4, "a"}, // the escape needs four free bytes
        {"a b&c", 5, "a%20"},
        {"abc", 3, "ab"},
        {"abc", 1, ""},
        {"\xE9", 64, "%E9"},
        {"AZaz09-_.~+/", 64, "AZaz09-_.%7E%2B%2F"},
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The filler makes a write past the given size visible, and it is renewed for every row so
        // that an earlier result cannot hide one.
        memset(buffer, 'X', sizeof(buffer));
        EXPECT_EQ(UrlEncode(buffer, c.size, c.text), buffer);
        EXPECT_STREQ(buffer, c.encoded) << c.text << " in " << c.size;
        // Nothing written past the given size.
        if (c.size < sizeof(buffer)) {
            // With a size of 64 this index would lie outside the array, hence the condition.
            EXPECT_EQ(buffer[c.size], 'X');
        }
    }
}

TEST(UrlEncode, ZeroSizeBufferIsLeftAlone)
{
    char buffer[4] = {'X', 'X', 'X', 'X'};
    // With no room even for the terminating zero, nothing may be written. A null text, tested
    // below, counts as an empty one.
    EXPECT_EQ(UrlEncode(buffer, 0, "abc"), buffer);
    EXPECT_EQ(buffer[0], 'X');
    char out[8];
    EXPECT_STREQ(UrlEncode(out, sizeof(out), nullptr), "");
}

TEST(Utils, ExtractNumberFromUri)
{
    struct Case
    {
        const char* uri;
        const char* number;
    };
    // The result ends at the first "@" after the start, and without one it is empty. A "sip:" at
    // the very start is dropped, but one found later in the text becomes the start of the result
    // and stays in it, so "<sip:123@host>" gives "sip:123". An "@" in front of that later "sip:"
    // does not count, which is why "a@b sip:x" gives nothing.
    const Case cases[] = {
        {"sip:123@host", "123"},
        {"123@host", "123"},
        {"sip:@host", ""},
        {"sip:123", ""},
        {"", ""},
        {"<sip:123@host>", "sip:123"},
        {"\"Bob\" <sip:bob@example.com>", "sip:bob"},
        {"@host", ""},
        {"a@b sip:x", ""},
        {"a@b sip:x@y", "sip:x"}, // the "@" after the "sip:" ends it
        {"x sip:@y", "sip:"},
        {"sip:a@b@c", "a"},
        {"SIP:123@host", "SIP:123"}, // the prefix is found with case
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractNumberFromUri(c.uri), c.number) << c.uri;
}

TEST(Utils, CleanNumber)
{
    struct Case
    {
        const char* text;
        const char* clean;
    };
    // Digits, "+", "*" and "#" survive wherever they stand; the rest is dropped, including the
    // letters and punctuation of a full URI.
    const Case cases[] = {
        {"+1 (2) 3-x#", "+123#"},
        {"", ""},
        {"abc", ""},
        {"*21*#", "*21*#"},
        {"sip:100@host", "100"},
        {"\xd9\xa3 7", "7"}, // non-ASCII digits are not digits here
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanNumber(c.text), c.clean) << c.text;
}

// Each caller keeps the characters it always took off: a settings field
// loses every control byte, a command-line value DEL too, a dialled number
// only blanks, tabs and line ends.
TEST(Utils, TrimTakesOffOnlyItsSet)
{
    using std::string_literals::operator""s;
    struct Case
    {
        TrimSet set;
        // Zero bytes are among the characters to trim. The s suffix on such a literal keeps all
        // three bytes of "\0x\0", where a plain one would arrive empty.
        std::string text;
        std::string trimmed;
    };
    // The literals are split because a hex escape takes in every hex digit that follows: "\x01a"
    // would be the single byte 1A. The rows with \xa0 and \xff guard against signed char, where
    // such bytes are negative and a plain comparison with a blank would trim them as control
    // bytes.
    const Case cases[] = {
        {TrimSet::BlanksAndControls,
         " \t\r\n\x01"
         "a b"
         "\x1f \x0b",
         "a b"},
        {TrimSet::BlanksAndControls, "\0x\0"s, "x"},
        {TrimSet::BlanksAndControls,
         "\x7f"
         "a"
         "\x7f",
         "\x7f"
         "a"
         "\x7f"},
        {TrimSet::BlanksAndControls,
         "\xa0"
         "a",
         "\xa0"
         "a"},
        {TrimSet::BlanksAndControls, " \x01 ", ""},
        {TrimSet::BlanksControlsAndDelete,
         "\x7f \x01"
         "555"
         "\t\x7f",
         "555"},
        {TrimSet::BlanksControlsAndDelete,
         "\xa0"
         "5"
         "\xff",
         "\xa0"
         "5"
         "\xff"},
        {TrimSet::WhiteSpace,
         " \t\r\n"
         "100"
         "\n\r\t ",
         "100"},
        {TrimSet::WhiteSpace,
         "\x01"
         "100"
         "\x0b",
         "\x01"
         "100"
         "\x0b"},
        {TrimSet::WhiteSpace,
         "\x7f"
         "1 0"
         "\x7f",
         "\x7f"
         "1 0"
         "\x7f"},
        {TrimSet::WhiteSpace, " \t ", ""},
        {TrimSet::WhiteSpace, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.text, c.set), c.trimmed)
            << static_cast<int>(c.set) << " [" << c.text << "]";
    // The \x02 has to go as well, so the default cannot be the white-space set, which would stop
    // at it.
    EXPECT_EQ(Trim(" \x02"
                   "v"
                   "\x03 "),
              "v"); // the default set
}

TEST(Utils, IsEqualDouble)
{
    struct Case
    {
        double a;
        double b;
        bool equal;
    };
    // The smallest double above 1.0, about 2.2e-16 away.
    const double next = std::nextafter(1.0, 2.0);
    // No single fixed tolerance meets these rows. 0.0 and 1e-11 are equal, yet 1.0 and its
    // neighbour are not, although they lie far closer together. 0.1 + 0.2 misses 0.3 by about
    // 5.6e-17 and must still count as equal.
    const Case cases[] = {
        {0.1, 0.1, true},   {0.0, 1e-11, true}, {-1e-11, 5e-11, true},    {1.0, 1.0000001, false},
        {-1.0, 1.0, false}, {1.0, next, false}, {0.1 + 0.2, 0.3, true},   {-2.5, -2.5, true},
        {0.0, 1e-5, false}, {1e-9, 1e-9, true}, {48000.0, 48000.0, true}, {48000.0, 48000.5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsEqualDouble(c.a, c.b), c.equal) << c.a << " " << c.b;
        // The comparison must not depend on the order of its arguments.
        EXPECT_EQ(IsEqualDouble(c.b, c.a), c.equal) << c.b << " " << c.a;
    }
}

TEST(Unicode, WideConversions)
{
    EXPECT_EQ(MultiByteToWideString(kCodePageUtf8, nullptr), nullptr);
    EXPECT_EQ(WideToMultiByteString(kCodePageUtf8, nullptr), nullptr);

    // Empty text is not treated like null: the result is a real array that holds only the
    // terminator, and the caller frees it with delete[] like any other result.
    wchar_t* empty = MultiByteToWideString(kCodePageAnsi, "");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], L'\0');
    delete[] empty;

    struct Case
    {
        const char* narrow;
        std::wstring wide;
        const char* back;
    };
    // Each byte that is not part of valid UTF-8 becomes one U+FFFD, so the cut sequence E2 82
    // gives two of them and the encoded surrogate three. The way back cannot restore such bytes:
    // each U+FFFD is written as EF BF BD, which is why back differs from narrow in those rows.
    const Case cases[] = {
        {"abc", L"abc", "abc"},
        {"caf\xc3\xa9", L"caf\u00e9", "caf\xc3\xa9"},
        {"\xe2\x82\xac\xf0\x9f\x93\x9e", L"\u20ac\U0001F4DE", "\xe2\x82\xac\xf0\x9f\x93\x9e"},
        {"a\xe9z", L"a\uFFFDz", "a\xef\xbf\xbdz"},                    // a Latin-1 byte is not UTF-8
        {"\xc0\xaf", L"\uFFFD\uFFFD", "\xef\xbf\xbd\xef\xbf\xbd"},    // overlong
        {"x\xe2\x82", L"x\uFFFD\uFFFD", "x\xef\xbf\xbd\xef\xbf\xbd"}, // cut sequence
        {"\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // surrogate
    };
    for (const Case& c : cases) {
        wchar_t* wide = MultiByteToWideString(kCodePageUtf8, c.narrow);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::wstring(wide), c.wide) << c.narrow;
        char* narrow = WideToMultiByteString(kCodePageUtf8, wide);
        ASSERT_NE(narrow, nullptr);
        EXPECT_STREQ(narrow, c.back);
        delete[] narrow;
        delete[] wide;
    }
    // 0x110000 is one past the last Unicode code point. It is replaced, and the "a" after it shows
    // that conversion goes on.
    const wchar_t invalid[] = {static_cast<wchar_t>(0x110000), L'a', 0};
    char* narrow = WideToMultiByteString(kCodePageAnsi, invalid);
    EXPECT_STREQ(narrow, "\xef\xbf\xbd"
                         "a");
    delete[] narrow;

    // The ANSI code page is expected to be UTF-8 here, so the text comes through unchanged.
    EXPECT_EQ(Utf8ToAnsi("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(Utf8ToAnsi(""), "");
}

TEST(Utilities, VersionOfTheProgramOnly)
{
    Paths::SetExecutablePath("");
    const std::string self = Paths::GetExecutablePath();
    EXPECT_EQ(GetFileVersion(self), "0.02.00.00");
    // Starting from 1 shows that the zero in ls was written by the call. The version is packed in
    // 16-bit halves: 0.02 gives 0x00000002 in ms, and 00.00 gives 0 in ls.
    uint32_t ms = 1, ls = 1;
    GetFileVersionMsLs(self, ms, ls);
    EXPECT_EQ(ms, 0x00000002u);
    EXPECT_EQ(ls, 0u);

    // The same program through a link of another name.
    TempDir tmp;
    // The program is recognised by the file a path leads to, so comparing path names would not be
    // enough.
    ASSERT_EQ(symlink(self.c_str(), tmp.file("other").c_str()), 0);
    EXPECT_EQ(GetFileVersion(tmp.file("other")), "0.02.00.00");

    ASSERT_TRUE(WriteFileBytes(tmp.file("plugin.so"), "not a program"));
    // An existing file that is no program, a missing one, an empty path and a real but different
    // program must all look alike: no version and zeros.
    const std::string others[] = {tmp.file("plugin.so"), tmp.file("missing"), "", "/bin/sh"};
    for (const std::string& file : others) {
        EXPECT_EQ(GetFileVersion(file), "") << file;
        // Reset on every pass, so that zeros left by the previous file cannot pass for this one's.
        ms = ls = 7;
        GetFileVersionMsLs(file, ms, ls);
        EXPECT_EQ(ms, 0u);
        EXPECT_EQ(ls, 0u);
    }
}

TEST(Utilities, LastWriteTime)
{
    TempDir tmp;
    const std::string file = tmp.file("contacts.json");
    ASSERT_TRUE(WriteFileBytes(file, "[]"));
    // 2020-01-01 00:00:00.5 UTC
    struct timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    FILETIME ft;
    ASSERT_EQ(GetFileLastWriteTime(file, ft), 0);
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. FILETIME
    // counts 100 ns ticks from 1601, which is 11644473600 seconds before the Unix epoch:
    // (1577836800 + 11644473600) * 10000000, plus 5000000 for the half second, gives the number
    // below.
    const uint64_t ticks = static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    EXPECT_EQ(ticks, 132223104005000000ULL);

    times[0].tv_sec = times[1].tv_sec = 1577836801;
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    FILETIME later;
    ASSERT_EQ(GetFileLastWriteTime(file, later), 0);
    EXPECT_FALSE(later == ft);

    FILETIME gone;
    // A failed call must clear the result, not leave it alone; the 5 would show the difference.
    gone.dwLowDateTime = gone.dwHighDateTime = 5;
    EXPECT_EQ(GetFileLastWriteTime(tmp.file("missing"), gone), -1);
    EXPECT_EQ(gone, FILETIME());

    // Only a file that opens for reading has a time to give.
    FILETIME dir;
    dir.dwLowDateTime = dir.dwHighDateTime = 5;
    EXPECT_EQ(GetFileLastWriteTime(tmp.path(), dir), -1);
    EXPECT_EQ(dir, FILETIME());
    // Nor one its user may not read (root reads anything: checked as a user
    // without privileges).
    ASSERT_TRUE(GiveToUnprivileged(tmp.path()));
    // The directory is handed over along with the file, so that the refusal comes from the file's
    // own mode and not from the way to it. The mode is cleared afterwards, which shuts out the
    // owner too.
    ASSERT_TRUE(GiveToUnprivileged(file));
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    // The lambda folds both conditions, the -1 and the cleared time, into one exit value, with 0
    // for success.
    EXPECT_EQ(0, RunUnprivileged([&] {
                  FILETIME unreadable;
                  unreadable.dwLowDateTime = unreadable.dwHighDateTime = 5;
                  return GetFileLastWriteTime(file, unreadable) == -1 && unreadable == FILETIME()
                             ? 0
                             : 1;
              }));
}

TEST(Platform, VersionTestAndMessageFilter)
{
    // These tests run on a POSIX system, where both calls are still expected to report success so
    // that callers need no special case.
    EXPECT_TRUE(Os::IsWin7OrLater());
    EXPECT_EQ(AddWindowMessageFilter(kMessageCopyData, kMessageFilterAdd), 1);
}

} // namespace
