#pragma once

#include "contacts/CsvReader.h"

#include <string>

namespace Json {
class Value;
}

// The shapes a CSV table turns into.
enum class CsvJsonStyle
{
    Properties = 0,   // an object per row, named by the header
    ColumnArrays = 1, // an array per header field
    RowArrays = 2,    // an array per row, header included
};

// A whole field as a 32-bit signed number: optional blanks, a sign, decimal
// digits (or "$"/"0x" and hexadecimal digits); false for anything else or
// a value out of range.
bool CsvFieldToInt(const std::string& text, int& value);
// A whole field as a real with decimalSeparator as its separator (whatever
// the process locale): blanks around, a sign, digits with one separator,
// an exponent; false for anything else.
bool CsvFieldToFloat(const std::string& text, char decimalSeparator, double& value);
// The field as a JSON value: a string, or with extract a number when it
// reads as one (an integer first, else a real).
Json::Value CsvFieldValue(const std::string& text, bool extract, char decimalSeparator);

// The table as a compact JSON document; 0, or 1 with error set when the
// style needs a header and a row and the table has fewer rows.
int CsvRowsToJson(const CsvRows& rows, int style, bool extract, char decimalSeparator,
                  std::string& json, std::string& error);
