/*
 * Checks the CSV import from single fields up to the whole dialog. Tables of cases drive the lower
 * layers: a field goes through CsvFieldValue and is compared as compact JSON text, while a small
 * file is written, read by ReadCsvFile and shaped by CsvRowsToJson. The window test then takes the
 * same kind of input through button clicks and reads the outcome from jsonText or from the
 * recorded message boxes. Files are written to a TempDir local to the test.
 */
#include "config/JsonWriter.h"
#include "contacts/ui/CsvToJson.h"
#include "contacts/ui/FormContactCsvImport.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <cctype>
#include <clocale>
#include <gtest/gtest.h>
#include <json/value.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct ValueCase
{
    const char* field;
    bool extract;
    char separator;
    // Expected text of the value alone; the test adds the array brackets and the newline.
    const char* json;
};

// Stable test names: the default would print the pointers' bytes.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << "field_";
    // Other characters become underscores, so "1,5" starts with field_1_5. The cast is needed
    // because isalnum is undefined for negative values, which the bytes of "ë" can be where char
    // is signed.
    for (const char* p = c.field; *p; p++)
        *os << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    *os << (c.extract ? "_extract_" : "_text_") << (c.separator == ',' ? "comma" : "dot");
}

class CsvValueTest : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(CsvValueTest, FieldBecomesNumberOrString)
{
    Json::Value root(Json::arrayValue);
    root.append(CsvFieldValue(GetParam().field, GetParam().extract, GetParam().separator));
    EXPECT_EQ(CompactJsonText(root), std::string("[") + GetParam().json + "]\n")
        << GetParam().field;
}

// With extraction on, a field becomes a number only if the whole of it parses: "12ab" and the
// empty field stay strings. The separator decides too: "1,5" is a number with the comma and a
// string with the dot. A leading dollar sign means hexadecimal, so "$1F" is 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvValueTest,
    ::testing::Values(ValueCase{"007", true, '.', "7"}, ValueCase{"007", false, '.', "\"007\""},
                      ValueCase{"-2147483648", true, '.', "-2147483648"},
                      // Beyond 32 bits: a real of six digits.
                      ValueCase{"12345678901", true, '.', "1.23457e+10"},
                      ValueCase{"1,5", true, ',', "1.50"}, ValueCase{"1,5", true, '.', "\"1,5\""},
                      ValueCase{"1.5", true, ',', "\"1.5\""},
                      ValueCase{"2.5e3", true, '.', "2500.0"}, ValueCase{"$1F", true, '.', "31"},
                      ValueCase{"", true, '.', "\"\""}, ValueCase{"12ab", true, '.', "\"12ab\""},
                      ValueCase{"Zoë \"Z\"", true, '.', "\"Zoë \\\"Z\\\"\""}));

TEST(CsvJsonTest, ReadsWithTheChosenSeparatorWhateverTheLocale)
{
    std::string why;
    if (!UseDecimalCommaLocale(why))
        GTEST_SKIP() << why;
    double value = 0;
    const bool dot = CsvFieldToFloat("1.5", '.', value);
    // Copied now, because the next call is given the same variable to write to.
    const double read = value;
    const bool commaWithDot = CsvFieldToFloat("1,5", '.', value);
    // The C locale belongs to the whole process, so it is put back before the checks and cannot
    // leak into later tests.
    RestoreCLocale();
    EXPECT_TRUE(dot);
    EXPECT_EQ(read, 1.5);
    EXPECT_FALSE(commaWithDot);
}

struct StyleCase
{
    const char* name;
    const char* csv;
    // 0 gives an array of objects, 1 an object of column arrays, 2 an array of row arrays.
    int style;
    int result;
    const char* json;
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvStyleTest : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(CsvStyleTest, Shapes)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.file("t.csv"), GetParam().csv));
    CsvRows rows;
    AnsiString error;
    // The comma here separates fields; the dot passed to CsvRowsToJson below is the decimal
    // separator.
    ASSERT_EQ(ReadCsvFile(dir.file("t.csv"), ',', rows, error), 0);
    std::string json;
    EXPECT_EQ(CsvRowsToJson(rows, GetParam().style, true, '.', json, error), GetParam().result);
    if (GetParam().result == 0) {
        EXPECT_EQ(json, GetParam().json);
    } else {
        EXPECT_EQ(error, "Selected CSV->JSON conversion style requires at least two input rows\n"
                         "(header + at least 1 row).");
    }
}

// The repeated header "b" shows that the later column wins: the row 1,x,2 gives b the value 2. Row
// arrays treat the header as data, so one row is enough for them, while the other two styles
// return 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvStyleTest,
    ::testing::Values(StyleCase{"Properties", "b,a,b\n1,x,2\n3,y,4\n", 0, 0,
                                "[{\"a\":\"x\",\"b\":2},{\"a\":\"y\",\"b\":4}]\n"},
                      StyleCase{"ColumnArrays", "b,a,b\n1,x,\n3,y,4\n", 1, 0,
                                "{\"a\":[\"x\",\"y\"],\"b\":[\"\",4]}\n"},
                      StyleCase{"RowArrays", "n,v\n1,x\n", 2, 0, "[[\"n\",\"v\"],[1,\"x\"]]\n"},
                      StyleCase{"OneRowRowArrays", "n,v\n", 2, 0, "[[\"n\",\"v\"]]\n"},
                      StyleCase{"OneRowProperties", "n,v\n", 0, 1, ""},
                      StyleCase{"OneRowColumnArrays", "n,v\n", 1, 1, ""}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

TEST(CsvJsonWindowTest, ConvertsThroughItsPages)
{
    TempDir dir;
    FakeDialogs dialogs;
    ASSERT_TRUE(WriteFileBytes(dir.file("t.csv"), "n,v\n1,\"1,5\"\n"));
    TfrmContactCsvImport window;
    EXPECT_EQ(window.windowTitle(), "Import contacts from CSV file");
    window.Open(dir.file("t.csv"));
    // Two clicks lead to the last page, where the same button finishes the import.
    window.btnNext->click();
    window.btnNext->click();
    EXPECT_EQ(window.btnNext->text(), "Finish");
    EXPECT_TRUE(window.cbDecimalSeparator->isEnabled());
    // The decimal separator matters only while numbers are extracted, so clearing the check box
    // disables the choice and the second click brings it back.
    window.chbExtractNumbers->click();
    EXPECT_FALSE(window.cbDecimalSeparator->isEnabled());
    window.chbExtractNumbers->click();
    // Index 1 is the comma: the quoted "1,5" is one field and comes out as 1.50.
    window.cbDecimalSeparator->setCurrentIndex(1);
    window.btnNext->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.jsonText, "[{\"n\":1,\"v\":1.50}]\n");

    // One row: only the row arrays convert; the failure keeps the last page.
    ASSERT_TRUE(WriteFileBytes(dir.file("one.csv"), "n,v\n"));
    window.Open(dir.file("one.csv"));
    window.btnNext->click();
    window.btnNext->click();
    window.btnNext->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("Failed to generate JSON.\nSelected CSV->JSON", 0), 0u);
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Error);
    EXPECT_TRUE(window.isVisible());
    window.close();

    // An empty name fails at the first click, and the message shows it as nothing between "parse"
    // and the full stop.
    TfrmContactCsvImport noFile;
    noFile.Open("");
    noFile.btnNext->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Failed to parse .\nCould not open file.");
}

} // namespace
