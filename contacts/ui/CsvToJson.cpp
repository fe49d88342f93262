/*
 * Turns a table of CSV text into one compact JSON text. CsvRowsToJson picks the document's shape
 * and sends each cell through CsvFieldValue, which with extraction on tries CsvFieldToInt, then
 * CsvFieldToFloat, and otherwise keeps the text. Both number readers must match the whole field,
 * so "12 pcs" stays a string. The functions share no state.
 */
#include "contacts/ui/CsvToJson.h"

#include "config/JsonWriter.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <json/value.h>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Reads "  $1F" as 31 and "-0x10" as -16. Blanks are skipped only in front: "12 " fails here, and
// CsvFieldToFloat then takes it as a real. The output is assigned only on success.
bool CsvFieldToInt(const std::string& text, int& value)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        i++;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches a field that ends after its blanks, sign or prefix, such as "-" or "0x"; the checks
    // below may then index text[i].
    if (i >= text.size())
        return false;
    // Held in 64 bits without its sign, so that "-2147483648" passes although 2147483648 alone is
    // out of range.
    int64_t magnitude = 0;
    const auto [end, ec] =
        std::from_chars(text.data() + i, text.data() + text.size(), magnitude, base);
    // from_chars takes a minus of its own, so without the sign test "--5" would read as 5. The end
    // test refuses trailing characters.
    if (ec != std::errc() || end != text.data() + text.size() || text[i] == '-' || text[i] == '+')
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

// With a comma as separator, " -1,5e3 " is rebuilt as "-1.5e3" and gives -1500.
bool CsvFieldToFloat(const std::string& text, char decimalSeparator, double& value)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        begin++;
    while (end > begin && IsBlank(text[end - 1]))
        end--;
    // Rebuilt in the C form ("." as separator) for a locale-free reading.
    std::string plain;
    size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        // A leading plus is passed over, not copied, because from_chars refuses one there.
        i++;
    }
    size_t digits = 0;
    while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) {
        plain += text[i++];
        digits++;
    }
    if (i < end && text[i] == decimalSeparator) {
        plain += '.';
        i++;
        while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) {
            plain += text[i++];
            digits++;
        }
    }
    // Digits are counted on both sides of the separator, so ".5" and "5." pass while a lone
    // separator does not.
    if (digits == 0)
        return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        i++;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        size_t exponentDigits = 0;
        while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) {
            plain += text[i++];
            exponentDigits++;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != end)
        return false;
    const auto [last, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A number too large for a double, such as "1e999", fails here, and CsvFieldValue keeps it as
    // text.
    return ec == std::errc() && last == plain.data() + plain.size();
}

Json::Value CsvFieldValue(const std::string& text, bool extract, char decimalSeparator)
{
    if (extract) {
        int integer = 0;
        if (CsvFieldToInt(text, integer))
            return Json::Value(integer);
        double real = 0;
        if (CsvFieldToFloat(text, decimalSeparator, real))
            return Json::Value(real);
    }
    return Json::Value(text);
}

int CsvRowsToJson(const CsvRows& rows, int style, bool extract, char decimalSeparator,
                  std::string& json, std::string& error)
{
    // The first row sets the width for every style. Later rows must have at least that many
    // fields, as they are indexed without a check; extra fields are left out.
    const size_t columns = rows.empty() ? 0 : rows[0].size();
    Json::Value root;
    if (style == static_cast<int>(CsvJsonStyle::Properties) ||
        style == static_cast<int>(CsvJsonStyle::ColumnArrays)) {
        if (rows.size() < 2) {
            error = "Selected CSV->JSON conversion style requires at least two input rows\n"
                    "(header + at least 1 row).";
            return 1;
        }
        const CsvRow& header = rows[0];
        const bool properties = style == static_cast<int>(CsvJsonStyle::Properties);
        root = properties ? Json::Value(Json::arrayValue) : Json::Value(Json::objectValue);
        for (size_t r = 1; r < rows.size(); r++) {
            for (size_t j = 0; j < columns; j++) {
                Json::Value value = CsvFieldValue(rows[r][j], extract, decimalSeparator);
                // Row 0 is the header, so data row r lands at index r - 1. With extraction, header
                // a,b and row 1,2 give [{"a":1,"b":2}] here and {"a":[1],"b":[2]} in the other
                // branch. When two header fields are equal, the later column overwrites the
                // earlier one.
                if (properties)
                    root[static_cast<Json::ArrayIndex>(r - 1)][header[j]] = std::move(value);
                else
                    root[header[j]][static_cast<Json::ArrayIndex>(r - 1)] = std::move(value);
            }
        }
    } else {
        // Any style number other than the two above ends up here. An empty table gives an empty
        // array, not an error.
        root = Json::Value(Json::arrayValue);
        for (size_t r = 0; r < rows.size(); r++) {
            Json::Value row(Json::arrayValue);
            for (size_t j = 0; j < columns; j++)
                row.append(CsvFieldValue(rows[r][j], extract, decimalSeparator));
            root.append(std::move(row));
        }
    }
    json = CompactJsonText(root);
    return 0;
}
