/*
 * Splits CSV text into rows of equal length. ReadCsvField consumes one field and stops on the byte
 * that ended it; ReadCsvFile looks at that byte to choose between another field, another row and
 * the end. Both share the position, which the field reader leaves on the delimiter and the file
 * reader moves past it.
 */
#include "contacts/CsvReader.h"

#include "config/WholeFile.h"

int ReadCsvField(const std::string& text, size_t& pos, char separator, AnsiString& field,
                 AnsiString& error)
{
    field.clear();
    error.clear();
    bool quoted = false;
    // Set once the closing quote is passed; from then on only a separator, a line end or the end
    // of the text may follow.
    bool closed = false;
    if (pos < text.size() && text[pos] == '"') {
        quoted = true;
        ++pos;
    }
    for (;;) {
        // The end is tested first, so no separator value can step past it.
        if (pos >= text.size()) {
            if (quoted && !closed) {
                error = "Field quotation not closed.";
                return 1;
            }
            return 0;
        }
        const char c = text[pos];
        if (c == '"') {
            if (!quoted) {
                error = "Forbidden: double-quote in non-quoted field.";
                return 1;
            }
            if (closed) {
                error = "Forbidden: double-quote in field with already closed quotation.";
                return 1;
            }
            // For "a""b" the doubled quote adds one quote and skips two bytes, and the last one
            // closes the field, giving a"b.
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                field += '"';
                pos += 2;
            } else {
                closed = true;
                ++pos;
            }
        } else if (c == separator || c == '\r' || c == '\n') {
            // Inside open quotes these bytes are field text, so a quoted field can span lines.
            if (!quoted || closed)
                return 0;
            field += c;
            ++pos;
        } else {
            if (closed) {
                error = "Forbidden: text in field after closed quotation.";
                return 1;
            }
            field += c;
            ++pos;
        }
    }
}

int ReadCsvFile(const AnsiString& fileName, char separator, CsvRows& rows, AnsiString& error)
{
    rows.clear();
    std::string text;
    if (ReadWholeFile(fileName, text) != 0) {
        error = "Could not open file.";
        return 1;
    }
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);

    rows.emplace_back();
    size_t pos = 0;
    AnsiString field;
    // Kept apart from error because ReadCsvField empties its own on every call, while a successful
    // read must leave the caller's text unchanged.
    AnsiString fieldError;
    for (;;) {
        if (ReadCsvField(text, pos, separator, field, fieldError) != 0) {
            error = fieldError;
            return 2;
        }
        rows.back().push_back(field);
        // Tested after the field is stored: an empty file gives one row with one empty field, and
        // a separator at the very end adds a last empty field.
        if (pos >= text.size())
            break;
        const char c = text[pos];
        if (c == separator) {
            ++pos;
            continue;
        }
        // CR LF is one line end; a lone CR or LF is one as well.
        size_t next = pos + 1;
        if (c == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        // A line end that closes the file starts no further row, so "a;b" followed by CR LF is one
        // row with separator ';'.
        if (next >= text.size())
            break;
        rows.emplace_back();
        pos = next;
    }

    // A blank line between rows counts as one empty field, so it fails here unless the rows have a
    // single column.
    const size_t count = rows.front().size();
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].size() != count) {
            error = "Field numbers in rows are inconsistent (row 0: " + std::to_string(count) +
                    ", row " + std::to_string(i) + ": " + std::to_string(rows[i].size()) + ").";
            return 3;
        }
    }
    return 0;
}
