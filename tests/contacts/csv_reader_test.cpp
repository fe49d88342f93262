/*
 * Checks the CSV reader at two levels: ReadCsvFile, which turns a whole file into rows, and
 * ReadCsvField, which takes one field from a text and moves a position along. The table of file
 * cases pins down the rules for quotes, line ends and separators, each case being written to a
 * temporary file first. The remaining tests cover files that do not open, what stays in the rows
 * after a failure, and where the position stops.
 */
#include "contacts/CsvReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace {

struct CsvCase
{
    const char* name;
    // A std::string, because some cases contain a zero byte and need their full length.
    std::string content;
    char separator;
    // 0 for success, 1 if the file could not be opened, 2 for a fault in a field, 3 for rows of
    // different length.
    int result;
    CsvRows rows;      // expected on success
    const char* error; // expected on failure
};

void PrintTo(const CsvCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvFile : public ::testing::TestWithParam<CsvCase>
{
  protected:
    TempDir tmp;
};

TEST_P(CsvFile, Reads)
{
    const CsvCase& c = GetParam();
    const std::string path = tmp.file("in.csv");
    ASSERT_TRUE(WriteFileBytes(path, c.content));
    // The old row has to be replaced. The error text, by contrast, is written only on failure and
    // keeps its value on success.
    CsvRows rows{{"left over"}};
    AnsiString error = "untouched";
    EXPECT_EQ(ReadCsvFile(path, c.separator, rows, error), c.result);
    if (c.result == 0) {
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(error, "untouched");
    } else {
        EXPECT_EQ(error, c.error);
    }
}

// A line end closes a row and does not open another, so "a,b\n" is one row, while "a\n\n" has a
// second one with a single empty field. An empty line thus counts as one field, which makes it
// inconsistent among rows of two. Rows are numbered from 0 in the messages. The text ends at the
// first zero byte, even within quotes, where the quotation then counts as not closed.
const CsvCase kCsvCases[] = {
    {"EmptyFile", "", ',', 0, {{""}}, ""},
    {"LineEndAtEndAddsNoRow", "a,b\n", ',', 0, {{"a", "b"}}, ""},
    {"CrLfAtEndAddsNoRow", "a,b\r\n", ',', 0, {{"a", "b"}}, ""},
    {"EmptyLineInsideIsOneEmptyField", "a\n\nb", ',', 0, {{"a"}, {""}, {"b"}}, ""},
    {"EmptyLineMakesRowsInconsistent",
     "a,b\n\nc,d",
     ',',
     3,
     {},
     "Field numbers in rows are inconsistent (row 0: 2, row 1: 1)."},
    {"TrailingSeparatorBeforeLineEnd",
     "a,b,\nc,d,e",
     ',',
     0,
     {{"a", "b", ""}, {"c", "d", "e"}},
     ""},
    {"TrailingSeparatorAtEnd", "a,b,", ',', 0, {{"a", "b", ""}}, ""},
    {"QuotedFieldThenTrailingSeparator", "\"a\",", ',', 0, {{"a", ""}}, ""},
    {"AllThreeLineEnds", "a\nb\r\nc\rd", ',', 0, {{"a"}, {"b"}, {"c"}, {"d"}}, ""},
    {"TwoLineEndsAtEnd", "a\n\n", ',', 0, {{"a"}, {""}}, ""},
    {"LineEndsInsideQuotesKept",
     "\"x\r\ny\",\"p\nq\",\"r\rs\"",
     ',',
     0,
     {{"x\r\ny", "p\nq", "r\rs"}},
     ""},
    {"SeparatorInsideQuotes", "\"a,b\",c", ',', 0, {{"a,b", "c"}}, ""},
    {"DoubledQuotes", "\"\"\"x\"\"\"", ',', 0, {{"\"x\""}}, ""},
    {"EmptyQuotedField", "\"\",a", ',', 0, {{"", "a"}}, ""},
    {"QuoteInsideUnquotedField",
     "ab\"c",
     ',',
     2,
     {},
     "Forbidden: double-quote in non-quoted field."},
    {"TextAfterClosingQuote",
     "\"a\" ,b",
     ',',
     2,
     {},
     "Forbidden: text in field after closed quotation."},
    {"SpacesKept", " a , b ", ',', 0, {{" a ", " b "}}, ""},
    {"QuotationNotClosed", "a,\"abc", ',', 2, {}, "Field quotation not closed."},
    {"QuotationNotClosedAfterDoubledQuote", "\"a\"\"", ',', 2, {}, "Field quotation not closed."},
    {"ByteOrderMarkInFirstField",
     "\xEF\xBB\xBF"
     "a,b",
     ',',
     0,
     {{"\xEF\xBB\xBF"
       "a",
       "b"}},
     ""},
    {"RowsOf3And3And2",
     "a,b,c\nd,e,f\ng,h",
     ',',
     3,
     {},
     "Field numbers in rows are inconsistent (row 0: 3, row 2: 2)."},
    {"TabSeparator", "a\tb c\n1\t2", '\t', 0, {{"a", "b c"}, {"1", "2"}}, ""},
    {"SpaceSeparator", "a b", ' ', 0, {{"a", "b"}}, ""},
    {"OtherSeparatorLeavesCommas", "a,b;c", ';', 0, {{"a,b", "c"}}, ""},
    {"TextEndsAtFirstNul", std::string("a,b\0,c\nd", 8), ',', 0, {{"a", "b"}}, ""},
    {"NulInsideQuotesEndsTheText",
     std::string("\"a\0b\"", 5),
     ',',
     2,
     {},
     "Field quotation not closed."},
    {"BytesKept", "Zo\xC3\xAB,\xE9", ',', 0, {{"Zo\xC3\xAB", "\xE9"}}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CsvFile, ::testing::ValuesIn(kCsvCases),
                         [](const ::testing::TestParamInfo<CsvCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CsvFileOpen, MissingFileOrDirectoryCannotBeOpened)
{
    TempDir tmp;
    // On POSIX systems a directory can often be opened for reading and fails only when read, so it
    // is tested separately from a missing file.
    ASSERT_EQ(mkdir(tmp.file("dir").c_str(), 0700), 0);
    for (const std::string& path : {tmp.file("missing.csv"), tmp.file("dir")}) {
        CsvRows rows{{"old"}};
        AnsiString error;
        EXPECT_EQ(ReadCsvFile(path, ',', rows, error), 1) << path;
        EXPECT_EQ(error, "Could not open file.");
        EXPECT_TRUE(rows.empty());
    }
}

TEST(CsvFileOpen, FailureKeepsRowsReadBeforeIt)
{
    TempDir tmp;
    ASSERT_TRUE(WriteFileBytes(tmp.file("in.csv"), "a,b\nc,\"d"));
    CsvRows rows;
    AnsiString error;
    EXPECT_EQ(ReadCsvFile(tmp.file("in.csv"), ',', rows, error), 2);
    // The second row keeps the field that was complete and loses the faulty one. The field fault
    // is reported, not the difference in row length.
    EXPECT_EQ(rows, (CsvRows{{"a", "b"}, {"c"}}));
}

TEST(CsvField, StopsOnTheByteThatEndedTheField)
{
    struct Case
    {
        std::string text;
        char separator;
        size_t start;
        AnsiString field;
        size_t end;
    };
    // The end is the index of the separator or line end, or the text's length, and that byte is
    // left for the caller to step over: the second row starts at 3, just past the comma at 2. In
    // the last row the doubled quote at 2 and 3 gives one quote, the one at 4 closes the field,
    // and 5 is the separator.
    const Case cases[] = {
        {"ab,cd", ',', 0, "ab", 2},
        {"ab,cd", ',', 3, "cd", 5},
        {"\"a,b\"\r\n", ',', 0, "a,b", 5},
        {"x\ny", ',', 0, "x", 1},
        {",", ',', 0, "", 0},
        {"", ',', 0, "", 0},
        {"\"q\"\"\";", ';', 0, "q\"", 5},
    };
    for (const Case& c : cases) {
        size_t pos = c.start;
        AnsiString field = "old";
        AnsiString error = "old";
        EXPECT_EQ(ReadCsvField(c.text, pos, c.separator, field, error), 0) << c.text;
        EXPECT_EQ(field, c.field) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
        // Here success clears the error text, whereas ReadCsvFile leaves it alone.
        EXPECT_EQ(error, "") << c.text;
    }
}

TEST(CsvField, FieldStartsEmptyEvenOnError)
{
    size_t pos = 0;
    AnsiString field = "old";
    AnsiString error;
    // The field reader returns 1 for this fault, which ReadCsvFile reports as 2, its own 1 being
    // taken by files that do not open.
    EXPECT_EQ(ReadCsvField("a\"", pos, ',', field, error), 1);
    EXPECT_EQ(error, "Forbidden: double-quote in non-quoted field.");
    // The field holds what came before the fault; the caller drops it.
    EXPECT_EQ(field, "a");
}

} // namespace
