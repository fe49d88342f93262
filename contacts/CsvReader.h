#pragma once

#include "platform/AnsiString.h"

#include <string>
#include <vector>

// Strict CSV reading shared by the phone-book import and the CSV-to-JSON
// converter. Texts are bytes: no character-set conversion, nothing trimmed.

// One row of fields, and the whole file as rows.
using CsvRow = std::vector<AnsiString>;
using CsvRows = std::vector<CsvRow>;

// Reads one field of text starting at pos, with the quoting rules: a field
// that starts with a double quote is quoted, in it a doubled quote stands for
// one quote and separators and line ends are field text; anywhere else a
// quote is an error. Empties field and error first. Returns 0 with pos on the
// byte that ended the field (the separator, CR, LF or text.size()), or 1 with
// error set to the reason.
int ReadCsvField(const std::string& text, size_t& pos, char separator, AnsiString& field,
                 AnsiString& error);

// Reads a whole file (binary; the text ends at its first NUL byte) into rows.
// rows is emptied first. Returns
//   0  rows hold the file (at least one row of at least one field, all rows
//      of the same length); error unchanged,
//   1  "Could not open file.",
//   2  a field broke the quoting rules (error from ReadCsvField),
//   3  a row has another number of fields than row 0.
// After a failure rows hold what was read before it.
int ReadCsvFile(const AnsiString& fileName, char separator, CsvRows& rows, AnsiString& error);
