/*
 * Turns a jsoncpp document into JSON text, indented or on one line, and can pass the indented form
 * on to be written to a file. Both forms walk the value tree recursively and share the two leaf
 * formatters, so a number or string is spelled the same in each. The compact walk appends to a
 * string handed down by reference, while the indented one keeps its text and depth in a builder
 * made afresh for each document.
 */
#include "config/JsonWriter.h"

#include "config/AtomicFile.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <json/value.h>
#include <locale.h>
#include <vector>

namespace {

// printf under the C locale on this thread only, so a decimal comma in the
// process locale never reaches a file and no other thread is disturbed.
std::string PrintInCLocale(const char* format, int precision, double value)
{
    // Made once and kept for the life of the process; if that fails, the number is printed under
    // the locale the thread already has.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char buf[512];
    locale_t previous = static_cast<locale_t>(0);
    if (cLocale != static_cast<locale_t>(0))
        previous = uselocale(cLocale);
    int len = snprintf(buf, sizeof(buf), format, precision, value);
    // Without this, later code on the thread would go on formatting in the C locale.
    if (previous != static_cast<locale_t>(0))
        uselocale(previous);
    if (len < 0)
        return std::string();
    // snprintf returns the length the full text needs, so a longer text is cut to the 511
    // characters that fit before the terminator.
    return std::string(buf, static_cast<size_t>(len) < sizeof(buf) ? static_cast<size_t>(len)
                                                                   : sizeof(buf) - 1);
}

// "%#.6g", built from "%.5e" and "%.*f" by the rule of %g: glibc's own %#g
// loses the zeros when rounding carries into a new exponent (999999.5 gives
// "1.e+06", which is not even JSON).
std::string FormatSixSignificant(double value)
{
    constexpr int kPrecision = 6;
    // The exponent is read from the printed text because rounding to six digits can raise it:
    // 999999.5 prints as 1.00000e+06, so it counts as 6, not 5.
    const std::string scientific = PrintInCLocale("%.*e", kPrecision - 1, value);
    const size_t e = scientific.find('e');
    if (e == std::string::npos)
        return scientific;
    const int exponent = atoi(scientific.c_str() + e + 1);
    if (exponent < -4 || exponent >= kPrecision)
        return scientific;
    // The decimals are what is left of the six digits: 0.1 has exponent -1 and gets six, 0.100000;
    // 123456 has exponent 5 and gets none, so the point is added below.
    std::string fixed = PrintInCLocale("%.*f", kPrecision - 1 - exponent, value);
    if (fixed.find('.') == std::string::npos)
        fixed += '.';
    return fixed;
}

// Keeps one zero after the last significant digit of the fraction; a text
// whose trailing zeros belong to an exponent is left alone.
std::string TrimTrailingZeros(const std::string& text)
{
    if (text.empty() || text.back() != '0')
        return text;
    size_t lastNonZero = text.find_last_not_of('0');
    if (lastNonZero == std::string::npos)
        lastNonZero = 0;
    // Walks left from the last non-zero character to learn whether the zeros follow a decimal
    // point. 0.100000 meets the point and keeps 0.10; 6.00000 starts on the point and keeps 6.0;
    // 1.00000e+10 meets the plus sign first and is returned whole.
    for (size_t i = lastNonZero;; --i) {
        if (text[i] == '.')
            return text.substr(0, lastNonZero + 2);
        if (text[i] < '0' || text[i] > '9')
            return text;
        if (i == 0)
            return text;
    }
}

void AppendCompact(const Json::Value& value, std::string& text)
{
    switch (value.type()) {
    case Json::nullValue:
        text += "null";
        return;
    case Json::intValue:
        text += std::to_string(value.asLargestInt());
        return;
    case Json::uintValue:
        text += std::to_string(value.asLargestUInt());
        return;
    case Json::realValue:
        text += FormatJsonDouble(value.asDouble());
        return;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        // Built from both pointers, so a NUL inside the string does not end it.
        text += FormatJsonString(begin ? std::string(begin, end) : std::string());
        return;
    }
    case Json::booleanValue:
        text += value.asBool() ? "true" : "false";
        return;
    case Json::arrayValue:
        text += '[';
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i > 0)
                text += ',';
            AppendCompact(value[i], text);
        }
        text += ']';
        return;
    case Json::objectValue: {
        text += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                text += ',';
            first = false;
            text += FormatJsonString(it.name());
            text += ':';
            AppendCompact(*it, text);
        }
        text += '}';
        return;
    }
    }
}

// Serves one document: the nested writers append to text_ and indent by depth_, and Build moves
// the text out at the end.
class StyledTextBuilder
{
  public:
    explicit StyledTextBuilder(const char* lineEnd) : lineEnd_(lineEnd) {}

    std::string Build(const Json::Value& root)
    {
        WriteValue(root);
        text_ += lineEnd_;
        return std::move(text_);
    }

  private:
    // Arrays with this many elements or a line this long go one element a line.
    static constexpr size_t kRightMargin = 74;
    static constexpr int kIndentSize = 3;

    static std::string PlainText(const Json::Value& value)
    {
        switch (value.type()) {
        case Json::nullValue:
            return "null";
        case Json::intValue:
            return std::to_string(value.asLargestInt());
        case Json::uintValue:
            return std::to_string(value.asLargestUInt());
        case Json::realValue:
            return FormatJsonDouble(value.asDouble());
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            value.getString(&begin, &end);
            return FormatJsonString(begin ? std::string(begin, end) : std::string());
        }
        case Json::booleanValue:
            return value.asBool() ? "true" : "false";
        case Json::arrayValue:
            return "[]"; // only asked for empty containers
        case Json::objectValue:
            return "{}";
        }
        return "null";
    }

    static bool IsNonEmptyContainer(const Json::Value& value)
    {
        return (value.isArray() || value.isObject()) && !value.empty();
    }

    // Starts a new line at the current indentation, unless the text already
    // ends in a space (after "key" : the value follows on the same line).
    void NewLine()
    {
        if (!text_.empty()) {
            // The space may also be indentation just written for an array element; returning here
            // keeps a nested opening bracket on that line instead of starting another.
            if (text_.back() == ' ')
                return;
            if (!text_.ends_with(lineEnd_))
                text_ += lineEnd_;
        }
        text_.append(static_cast<size_t>(depth_ * kIndentSize), ' ');
    }

    void WriteValue(const Json::Value& value)
    {
        if (value.isObject() && !value.empty())
            WriteObject(value);
        else if (value.isArray() && !value.empty())
            WriteArray(value);
        else
            text_ += PlainText(value);
    }

    void WriteObject(const Json::Value& value)
    {
        NewLine();
        text_ += '{';
        // Raised after the opening brace and lowered before the closing one, so members stand
        // three spaces further in than the closing brace.
        ++depth_;
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                text_ += ',';
            first = false;
            NewLine();
            text_ += FormatJsonString(it.name());
            text_ += " : ";
            WriteValue(*it);
        }
        --depth_;
        NewLine();
        text_ += '}';
    }

    // One line "[ a, b ]" when the array holds only plain values (or empty
    // containers), has fewer than 25 elements and its line stays short.
    void WriteArray(const Json::Value& value)
    {
        const Json::ArrayIndex size = value.size();
        std::vector<std::string> items;
        // 24 elements give 72 and may stay on one line; 25 give 75 and may not.
        bool multiLine = size * 3 >= kRightMargin;
        for (Json::ArrayIndex i = 0; i < size && !multiLine; ++i)
            multiLine = IsNonEmptyContainer(value[i]);
        if (!multiLine) {
            // Four characters for the brackets and their inner spaces, two for each separator: [
            // 1, 2, 3 ] comes to 4 + 4 + 3 = 11. WriteValue sends empty arrays to PlainText, so
            // size is at least 1 and the subtraction cannot wrap. Indentation and a preceding key
            // are not counted.
            size_t lineLength = 4 + (size - 1) * 2;
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                items.push_back(PlainText(value[i]));
                lineLength += items.back().size();
            }
            multiLine = lineLength >= kRightMargin;
        }
        if (!multiLine) {
            text_ += "[ ";
            for (size_t i = 0; i < items.size(); ++i) {
                if (i > 0)
                    text_ += ", ";
                text_ += items[i];
            }
            text_ += " ]";
            return;
        }
        NewLine();
        text_ += '[';
        ++depth_;
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            if (i > 0)
                text_ += ',';
            NewLine();
            WriteValue(value[i]);
        }
        --depth_;
        NewLine();
        text_ += ']';
    }

    const std::string lineEnd_;
    std::string text_;
    int depth_ = 0;
};

} // namespace

// NaN and the infinities are handled first, since printf would spell them as words that are not
// JSON. Other values keep six significant digits, so 1234567.0 becomes 1.23457e+06; values held as
// integers do not come through here and keep all their digits.
std::string FormatJsonDouble(double value)
{
    if (std::isnan(value))
        return "null";
    if (std::isinf(value))
        return value < 0 ? "-1e+9999" : "1e+9999";
    return TrimTrailingZeros(FormatSixSignificant(value));
}

std::string FormatJsonString(const std::string& bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (char c : bytes) {
        // char may be signed, and a byte from 0x80 up would then be negative and pass for a
        // control character below.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string StyledJsonText(const Json::Value& root, JsonLineEnd lineEnd)
{
    return StyledTextBuilder(lineEnd == JsonLineEnd::CrLf ? "\r\n" : "\n").Build(root);
}

std::string CompactJsonText(const Json::Value& root)
{
    std::string text;
    AppendCompact(root, text);
    text += '\n';
    return text;
}

// The text is complete in memory before the file is touched, and the result of WriteFileAtomically
// is returned unchanged.
int WriteJsonFile(const std::string& path, const Json::Value& root, mode_t mode,
                  JsonLineEnd lineEnd)
{
    return WriteFileAtomically(path, StyledJsonText(root, lineEnd), mode);
}
