/*
 * Pins the text that the JSON writer produces, mostly byte for byte. The number table is run in
 * the C locale and again under a decimal comma locale, so the formatting must not follow the
 * locale in force. Layout cases build jsoncpp documents in memory and compare the styled text with
 * literals or with Json::StyledWriter, whose lines end in a bare line feed and so are matched
 * against JsonLineEnd::Lf output. The file case writes into a temporary directory and checks
 * content, permission bits and the returned error number.
 */
#include "config/JsonWriter.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <json/json.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct NumberCase
{
    double value;
    const char* text;
};

const NumberCase kNumberCases[] = {
    {0.1, "0.10"},
    {6.0, "6.0"},
    {0.01, "0.010"},
    {0.0, "0.0"},
    {-0.5, "-0.50"},
    {20000.0, "20000.0"},
    {0.123456789, "0.123457"},
    {1e-5, "1.00000e-05"},
    {1234567.0, "1.23457e+06"},
    {123456.0, "123456."},
    {0.0001, "0.00010"},
    {100000.0, "100000."},
    {48000.0, "48000.0"},
    {1.5, "1.50"},
    {1e10, "1.00000e+10"}, // zeros of an exponent stay
    {1e-20, "1.00000e-20"},
    {-2.5e100, "-2.50000e+100"},
    {999999.5, "1.00000e+06"}, // rounding carries into the exponent form
    {99999.95, "99999.9"},     // round half to even of the binary value
    {0.99999951, "1.0"},
    {9.9999951e-5, "0.00010"}, // rounding carries out of the exponent form
    {-999999.5, "-1.00000e+06"},
    {0.000123456, "0.000123456"},
};

void ExpectNumberTable()
{
    for (const NumberCase& c : kNumberCases)
        EXPECT_EQ(FormatJsonDouble(c.value), c.text) << "value " << c.value;
}

TEST(JsonNumberFormat, TableInCLocale)
{
    ExpectNumberTable();
}

TEST(JsonNumberFormat, TableUnderDecimalCommaLocale)
{
    std::string why;
    // GTEST_SKIP leaves the test at once, so a machine that cannot provide such a locale reports
    // the reason instead of a failure.
    if (!UseDecimalCommaLocale(why))
        GTEST_SKIP() << why;
    // The locale must really be in force, or this test proves nothing.
    char probe[32];
    snprintf(probe, sizeof(probe), "%.1f", 0.5);
    // EXPECT rather than ASSERT matters here: a fatal failure would return before RestoreCLocale
    // and leave the comma locale in force for later tests.
    EXPECT_STREQ(probe, "0,5");
    ExpectNumberTable();
    Json::Value doc;
    doc["gain"] = 0.25;
    // The whole document path is checked too, not just the number function: 0.25 is 0.250000 in
    // six digits and keeps one zero, with a point and not a comma.
    EXPECT_EQ(StyledJsonText(doc), "{\r\n   \"gain\" : 0.250\r\n}\r\n");
    RestoreCLocale();
}

TEST(JsonNumberFormat, NonFiniteValuesStayValidJson)
{
    EXPECT_EQ(FormatJsonDouble(std::numeric_limits<double>::quiet_NaN()), "null");
    // JSON has no word for infinity, but 1e+9999 is a well-formed number too large for a double,
    // so the sign is kept. NaN has no such number and becomes null.
    EXPECT_EQ(FormatJsonDouble(std::numeric_limits<double>::infinity()), "1e+9999");
    EXPECT_EQ(FormatJsonDouble(-std::numeric_limits<double>::infinity()), "-1e+9999");
}

TEST(JsonNumberFormat, ReadingBackGivesSixSignificantDigits)
{
    const double values[] = {0.1, 3.14159265, 1e-7, 123456789.0, -0.000333333333, 42.0};
    for (double v : values) {
        Json::Value doc;
        doc["x"] = v;
        Json::Value back;
        ASSERT_TRUE(Json::Reader().parse(StyledJsonText(doc), back));
        char expected[32];
        // One digit before the point and five after it make the six significant digits the writer
        // keeps. For 123456789.0 this gives 1.23457e+08, so the value read back must be 123457000
        // and not the original.
        snprintf(expected, sizeof(expected), "%.5e", v);
        EXPECT_DOUBLE_EQ(back["x"].asDouble(), std::strtod(expected, nullptr)) << v;
    }
}

TEST(JsonString, EscapesOnlyQuoteBackslashAndControlCharacters)
{
    struct Case
    {
        // std::string instead of a plain pointer, because one input holds a zero byte. Those rows
        // pass an explicit length, as a literal alone would end at the zero.
        std::string bytes;
        std::string text;
    };
    // The lone \xe9 is not valid UTF-8 and must still come through unchanged. The slash and \x7f
    // are also left alone, although other JSON writers may escape them.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"caf\xc3\xa9 \xe9", "\"caf\xc3\xa9 \xe9\""}, // 8-bit bytes stay raw
        {"</script> \x7f", "\"</script> \x7f\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatJsonString(c.bytes), c.text);
}

// A document touching every layout rule, byte for byte.
TEST(JsonLayout, GoldenDocument)
{
    // Members are added in another order than the expected text shows, since Json::Value keeps
    // object members sorted by name: "Accounts" comes first and "uaConf" last.
    Json::Value doc;
    doc["uaConf"]["avt"]["portMin"] = 1024u;
    doc["uaConf"]["audioAgcRx"]["maxGain"] = 0.1;
    doc["uaConf"]["audioAgcRx"]["enabled"] = true;
    doc["uaConf"]["ifName"] = "";
    doc["Accounts"].append(Json::Value(Json::objectValue));
    doc["Accounts"][0]["user"] = "100";
    // A short array of plain values stays on one line, while the enclosing "Accounts" array is
    // broken up because it holds a non-empty object.
    doc["Accounts"][0]["audio_codecs"].append("PCMU");
    doc["Accounts"][0]["audio_codecs"].append("PCMA");
    doc["Accounts"][0]["ptime"] = -20;
    doc["History"]["ListColumnWidths"] = Json::Value(Json::arrayValue);
    doc["ScriptWindow"]["MRU"] = Json::Value(Json::arrayValue);
    doc["Empty"] = Json::Value(Json::objectValue);
    doc["Nothing"] = Json::Value();
    // Each string would fit on a line alone, but together they need 2 + 42 + 2 + 42 + 2 = 90
    // characters, so the array gets one item per line.
    doc["Bellcore"].append(std::string(40, 'a'));
    doc["Bellcore"].append(std::string(40, 'b'));

    const std::string expected = "{\r\n"
                                 "   \"Accounts\" : [\r\n"
                                 "      {\r\n"
                                 "         \"audio_codecs\" : [ \"PCMU\", \"PCMA\" ],\r\n"
                                 "         \"ptime\" : -20,\r\n"
                                 "         \"user\" : \"100\"\r\n"
                                 "      }\r\n"
                                 "   ],\r\n"
                                 "   \"Bellcore\" : [\r\n"
                                 "      \"" +
                                 std::string(40, 'a') +
                                 "\",\r\n"
                                 "      \"" +
                                 std::string(40, 'b') +
                                 "\"\r\n"
                                 "   ],\r\n"
                                 "   \"Empty\" : {},\r\n"
                                 "   \"History\" : {\r\n"
                                 "      \"ListColumnWidths\" : []\r\n"
                                 "   },\r\n"
                                 "   \"Nothing\" : null,\r\n"
                                 "   \"ScriptWindow\" : {\r\n"
                                 "      \"MRU\" : []\r\n"
                                 "   },\r\n"
                                 "   \"uaConf\" : {\r\n"
                                 "      \"audioAgcRx\" : {\r\n"
                                 "         \"enabled\" : true,\r\n"
                                 "         \"maxGain\" : 0.10\r\n"
                                 "      },\r\n"
                                 "      \"avt\" : {\r\n"
                                 "         \"portMin\" : 1024\r\n"
                                 "      },\r\n"
                                 "      \"ifName\" : \"\"\r\n"
                                 "   }\r\n"
                                 "}\r\n";
    EXPECT_EQ(StyledJsonText(doc), expected);
    EXPECT_EQ(StyledJsonText(doc, JsonLineEnd::Lf).find('\r'), std::string::npos);
}

TEST(JsonLayout, KeysInByteOrderUpperCaseFirst)
{
    Json::Value doc;
    doc["b"] = 1;
    doc["a"] = 2;
    doc["Z"] = 3;
    // The order needs unsigned bytes: taken as a signed char, 0xc3 would be negative and sort
    // before "A".
    doc["\xc3\xa9"] = 4; // 8-bit keys sort after ASCII
    doc["A"] = 5;
    EXPECT_EQ(
        StyledJsonText(doc, JsonLineEnd::Lf),
        "{\n   \"A\" : 5,\n   \"Z\" : 3,\n   \"a\" : 2,\n   \"b\" : 1,\n   \"\xc3\xa9\" : 4\n}\n");
}

TEST(JsonLayout, ShortArraysOnOneLineUpToTheMargin)
{
    struct Case
    {
        Json::Value array;
        bool oneLine;
    };
    auto strings = [](size_t len) {
        Json::Value a(Json::arrayValue);
        a.append(std::string(len, 'x'));
        return a;
    };
    // One-digit items make a line of 3n + 2 characters: 23 items need 71 and stay together, 24
    // need 74 and are split.
    auto ints = [](int n) {
        Json::Value a(Json::arrayValue);
        for (int i = 0; i < n; ++i)
            a.append(7);
        return a;
    };
    Json::Value withEmpty(Json::arrayValue);
    withEmpty.append(Json::Value(Json::arrayValue));
    withEmpty.append(Json::Value(Json::objectValue));
    // "[ 1, [ 2 ] ]" is far below the margin and is split all the same, because an inner container
    // with content forces it. Empty ones, as in withEmpty, do not.
    Json::Value withNested(Json::arrayValue);
    withNested.append(1);
    withNested.append(Json::Value(Json::arrayValue));
    withNested[1].append(2);
    const Case cases[] = {
        {strings(67), true},  // "[ " + 69 + " ]" = 73 characters
        {strings(68), false}, // 74 reaches the margin
        {ints(23), true},     {ints(24), false}, {withEmpty, true}, {withNested, false},
    };
    for (const Case& c : cases) {
        Json::Value doc;
        doc["k"] = c.array;
        const std::string text = StyledJsonText(doc, JsonLineEnd::Lf);
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        // The braces take two lines, so three in total means the array shares the line of its key.
        // A split array adds at least two more.
        EXPECT_EQ(lines == 3, c.oneLine) << text;
        EXPECT_EQ(text, Json::StyledWriter().write(doc));
    }
}

// Without doubles and 8-bit text our layout is exactly that of
// Json::StyledWriter; with them only the numbers differ.
TEST(JsonLayout, SameStructureAsStyledWriter)
{
    std::vector<Json::Value> docs;
    Json::Value a;
    a["x"]["y"]["z"] = "deep";
    a["list"].append(Json::Value(Json::objectValue));
    a["list"].append(1);
    a["list"][0]["k"] = false;
    docs.push_back(a);
    Json::Value b(Json::arrayValue);
    b.append(Json::Value(Json::arrayValue));
    b[0].append(1);
    b[0].append(Json::Value(Json::arrayValue));
    b[0][1].append("in");
    b.append(Json::Value(Json::objectValue));
    b[1]["q"] = Json::Value(Json::arrayValue);
    docs.push_back(b);
    docs.push_back(Json::Value("root string"));
    docs.push_back(Json::Value(Json::objectValue));
    docs.push_back(Json::Value(Json::arrayValue));
    Json::Value c;
    for (int i = 0; i < 30; ++i)
        c["many"].append(i);
    // These two need 64 bits, and the second is above the signed 64-bit maximum, so it must be
    // written as unsigned.
    c["neg"] = Json::Int64(-9000000000LL);
    c["big"] = Json::UInt64(18000000000000000000ULL);
    docs.push_back(c);
    for (const Json::Value& doc : docs)
        EXPECT_EQ(StyledJsonText(doc, JsonLineEnd::Lf), Json::StyledWriter().write(doc));

    Json::Value d;
    d["gain"] = 2.0;
    d["list"].append(0.5);
    d["list"].append(1);
    std::string ours = StyledJsonText(d, JsonLineEnd::Lf);
    std::string theirs = Json::StyledWriter().write(d);
    // Only 0.5 comes out differently: our form keeps one trailing zero where StyledWriter drops
    // them, while 2.0 is the same in both.
    EXPECT_EQ(ours, "{\n   \"gain\" : 2.0,\n   \"list\" : [ 0.50, 1 ]\n}\n");
    EXPECT_EQ(theirs, "{\n   \"gain\" : 2.0,\n   \"list\" : [ 0.5, 1 ]\n}\n");
}

TEST(JsonLayout, CrLfThroughoutNoByteOrderMark)
{
    Json::Value doc;
    doc["a"]["b"].append(Json::Value(Json::objectValue));
    // The line feed inside the string must be written as a backslash and an n. Written raw, it
    // would be caught by the scan for bare line feeds below.
    doc["a"]["b"][0]["c"] = "line\nbreak";
    const std::string text = StyledJsonText(doc);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[0], '{');
    EXPECT_TRUE(text.ends_with("}\r\n"));
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    Json::Value back;
    ASSERT_TRUE(Json::Reader().parse(text, back));
    EXPECT_EQ(back, doc);
}

TEST(JsonFile, WritesTheStyledTextWithTheGivenMode)
{
    TempDir tmp;
    Json::Value doc;
    doc["a"] = 0.5;
    doc["b"].append("x");
    const std::string path = tmp.file("vorn_buttons.json");
    // The file exists beforehand with other content, so the write has to replace that text and
    // still end with mode 0600.
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    ASSERT_EQ(WriteJsonFile(path, doc, 0600), 0);
    EXPECT_EQ(ReadFileBytes(path), "{\r\n   \"a\" : 0.50,\r\n   \"b\" : [ \"x\" ]\r\n}\r\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(WriteJsonFile(path, doc, 0644, JsonLineEnd::Lf), 0);
    EXPECT_EQ(ReadFileBytes(path), "{\n   \"a\" : 0.50,\n   \"b\" : [ \"x\" ]\n}\n");

    // Failure is reported as the errno value itself, not as -1: the directory "no" does not exist
    // in the fresh temporary directory, hence ENOENT.
    EXPECT_EQ(WriteJsonFile(tmp.file("no/such.json"), doc, 0600), ENOENT);
}

} // namespace
