/*
 * Pins how JSON members become C++ variables, on values built in memory or parsed from short
 * texts. The typed readers share one contract: a missing key keeps the variable, a null member
 * stores what null converts to, and a type that does not convert throws with the variable
 * unchanged. The lenient flag reader follows its own rule and does not throw. Sample() is shared
 * by several tests, so a member added there also needs its place in the key list and tables of
 * ConvertibleTypesAndRefusals.
 */
#include "config/JsonAdditions.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// One member of every JSON type, as a hand-edited file may hold them.
Json::Value Sample()
{
    Json::Value o(Json::objectValue);
    o["null"] = Json::Value();
    o["str"] = "text";
    o["empty"] = "";
    o["true"] = true;
    o["false"] = false;
    o["int"] = -7;
    // Fits an unsigned int but is past the largest int, 2147483647, so getInt has to refuse it.
    o["uint"] = 4000000000u;
    o["real"] = 2.75;
    o["bigreal"] = 1e20;
    o["array"] = Json::Value(Json::arrayValue);
    o["object"] = Json::Value(Json::objectValue);
    return o;
}

TEST(JsonAString, ValueFromAStringKeepsEveryByte)
{
    // The length of 4 counts a, NUL, b and one byte above 0x7F; taken as a plain C string, the
    // text would end after the a.
    const AnsiString text("a\0b\xe9", 4);
    Json::Value v(text);
    EXPECT_TRUE(v.isString());
    EXPECT_EQ(asAString(v), text);
    EXPECT_EQ(asAString(Json::Value(AnsiString())), "");
    EXPECT_TRUE(Json::Value(AnsiString()).isString());
}

TEST(JsonAString, ConvertsNullStringAndBoolOnly)
{
    const Json::Value o = Sample();
    EXPECT_EQ(asAString(o["null"]), "");
    EXPECT_EQ(asAString(o["str"]), "text");
    EXPECT_EQ(asAString(o["true"]), "true");
    EXPECT_EQ(asAString(o["false"]), "false");
    // JsonCpp's own asString turns numbers into text; here they throw just like arrays and
    // objects.
    for (const char* key : {"int", "uint", "real", "array", "object"}) {
        // Caught by hand because the message is compared too. An exception of another type is not
        // caught here and fails the test.
        try {
            asAString(o[key]);
            ADD_FAILURE() << key << " converted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Type is not convertible to string") << key;
        }
    }
}

TEST(JsonReaders, MissingKeyKeepsTheVariable)
{
    const Json::Value o = Sample();
    const Json::Value null;
    // A null container counts as one without members and must behave like an object that lacks the
    // key.
    for (const Json::Value* container : {&o, &null}) {
        // None of the start values equals what null converts to, so a reader that stored a default
        // would be noticed.
        AnsiString a = "keep";
        std::string s = "keep too";
        int i = -12345;
        unsigned int u = 77;
        bool b = true;
        double d = 3.5;
        getAString(*container, "absent", a);
        getString(*container, "absent", s);
        getInt(*container, "absent", i);
        getUInt(*container, "absent", u);
        getBool(*container, "absent", b);
        getDouble(*container, "absent", d);
        EXPECT_EQ(a, "keep");
        EXPECT_EQ(s, "keep too");
        EXPECT_EQ(i, -12345);
        EXPECT_EQ(u, 77u);
        EXPECT_TRUE(b);
        EXPECT_EQ(d, 3.5);
    }
}

TEST(JsonReaders, NullMemberGivesTheConversionOfNull)
{
    const Json::Value o = Sample();
    // A null member is a value, not a gap, so each of these start values has to be overwritten.
    AnsiString a = "x";
    std::string s = "y";
    int i = 5;
    unsigned int u = 5;
    bool b = true;
    double d = 5.0;
    getAString(o, "null", a);
    getString(o, "null", s);
    getInt(o, "null", i);
    getUInt(o, "null", u);
    getBool(o, "null", b);
    getDouble(o, "null", d);
    EXPECT_EQ(a, "");
    EXPECT_EQ(s, "");
    EXPECT_EQ(i, 0);
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(b);
    EXPECT_EQ(d, 0.0);
}

// Which member each reader takes, and what it makes of it; every other member
// of the sample must throw and leave the variable alone.
TEST(JsonReaders, ConvertibleTypesAndRefusals)
{
    const Json::Value o = Sample();
    const char* const keys[] = {"null", "str",  "empty",   "true",  "false", "int",
                                "uint", "real", "bigreal", "array", "object"};
    struct Expect
    {
        const char* key;
        const char* text; // the variable afterwards, printed; nullptr: throws
    };
    // Tries one reader on each key of the sample. A key with a row in the table must give the
    // printed text; a key without one must throw and leave the initial value. A missing row is
    // therefore a claim of its own, not an untested case.
    auto run = [&](const char* reader, auto read, auto initial, const std::vector<Expect>& table) {
        for (const char* key : keys) {
            const char* expected = nullptr;
            for (const Expect& e : table)
                if (std::string(e.key) == key)
                    expected = e.text;
            auto value = initial;
            if (expected == nullptr) {
                EXPECT_ANY_THROW(read(o, key, value)) << reader << " " << key;
                EXPECT_EQ(value, initial) << reader << " " << key;
            } else {
                EXPECT_NO_THROW(read(o, key, value)) << reader << " " << key;
                // Comparing printed text lets one kind of table serve strings, numbers and flags;
                // boolalpha prints "true" instead of "1".
                std::ostringstream out;
                out << std::boolalpha << value;
                EXPECT_EQ(out.str(), expected) << reader << " " << key;
            }
        }
    };
    const std::vector<Expect> text = {
        {"null", ""}, {"str", "text"}, {"empty", ""}, {"true", "true"}, {"false", "false"}};
    run(
        "getAString",
        [](const Json::Value& v, const char* k, AnsiString& x) { getAString(v, k, x); },
        AnsiString("old"), text);
    run(
        "getString",
        [](const Json::Value& v, const char* k, std::string& x) { getString(v, k, x); },
        std::string("old"), text);
    // 2.75 loses its fraction and becomes 2. 4000000000 and 1e20 have no row because they do not
    // fit an int and must throw.
    run("getInt", [](const Json::Value& v, const char* k, int& x) { getInt(v, k, x); }, 99,
        {{"null", "0"}, {"true", "1"}, {"false", "0"}, {"int", "-7"}, {"real", "2"}});
    // -7 has no row: it is refused, not wrapped around to a large unsigned number.
    run("getUInt", [](const Json::Value& v, const char* k, unsigned int& x) { getUInt(v, k, x); },
        99u, {{"null", "0"}, {"true", "1"}, {"false", "0"}, {"uint", "4000000000"}, {"real", "2"}});
    run("getBool", [](const Json::Value& v, const char* k, bool& x) { getBool(v, k, x); }, true,
        {{"null", "false"},
         {"true", "true"},
         {"false", "false"},
         {"int", "true"},
         {"uint", "true"},
         {"real", "true"},
         {"bigreal", "true"}});
    // Streams print six significant digits by default, hence 4e+09 for 4000000000.
    run("getDouble", [](const Json::Value& v, const char* k, double& x) { getDouble(v, k, x); },
        9.5,
        {{"null", "0"},
         {"true", "1"},
         {"false", "0"},
         {"int", "-7"},
         {"uint", "4e+09"},
         {"real", "2.75"},
         {"bigreal", "1e+20"}});
}

TEST(JsonReaders, NumberWhereTextIsExpectedThrowsTheTextMessage)
{
    Json::Value o;
    o["n"] = 12;
    AnsiString a = "kept";
    EXPECT_THROW(getAString(o, "n", a), std::runtime_error);
    EXPECT_EQ(a, "kept");
}

TEST(JsonReaders, ContainerOfAnotherTypeReadsAsEmpty)
{
    Json::Value holders[] = {Json::Value(Json::arrayValue), Json::Value("group"), Json::Value(3)};
    // The array does hold an element at index 0, and still the text key "0" must not find it.
    holders[0].append(1);
    for (const Json::Value& holder : holders) {
        int i = 4;
        AnsiString a = "a";
        EXPECT_NO_THROW(getInt(holder, "0", i));
        EXPECT_NO_THROW(getAString(holder, "x", a));
        EXPECT_EQ(i, 4);
        EXPECT_EQ(a, "a");
    }
}

TEST(JsonReaders, KeysAreExactAndCaseSensitive)
{
    Json::Value o;
    o["Flush"] = true;
    bool flag = false;
    getBool(o, "flush", flag);
    EXPECT_FALSE(flag);
    getBool(o, "Flush", flag);
    EXPECT_TRUE(flag);
}

// The files' flag rule takes every kind of value; a missing key keeps the flag.
TEST(JsonReaders, LenientBoolTakesEveryKind)
{
    // Null, zero in any notation, empty text and empty containers are false, the rest is true.
    // Content is not interpreted, so the texts "0" and "false", the array [0] and an object whose
    // one member is null all count as true.
    const struct
    {
        const char* json; // the member "v"
        bool expected;
    } cases[] = {
        {"null", false},
        {"true", true},
        {"false", false},
        {"0", false},
        {"1", true},
        {"-1", true},
        {"4000000000", true},
        {"0.0", false},
        {"-0.0", false},
        {"0.25", true},
        {"\"\"", false},
        {"\"0\"", true},
        {"\"false\"", true},
        {"[]", false},
        {"[0]", true},
        {"{}", false},
        {"{\"a\": null}", true},
    };
    for (const auto& c : cases) {
        Json::Value root;
        Json::Reader reader;
        ASSERT_TRUE(reader.parse(std::string("{\"v\": ") + c.json + "}", root)) << c.json;
        // With both start values, a reader that merely kept the flag would fail for one of them.
        for (bool initial : {false, true}) {
            bool flag = initial;
            EXPECT_NO_THROW(getLenientBool(root, "v", flag)) << c.json;
            EXPECT_EQ(flag, c.expected) << c.json;
            flag = initial;
            getLenientBool(root, "absent", flag);
            EXPECT_EQ(flag, initial);
        }
        EXPECT_EQ(asLenientBool(root["v"]), c.expected) << c.json;
    }
    // A string holding a NUL is not empty.
    EXPECT_TRUE(asLenientBool(Json::Value(std::string("\0", 1))));
}

} // namespace
