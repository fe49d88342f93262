/*
 * Turns plain text into pieces of a desktop entry in two layers. An argument is quoted first; the
 * whole command line then goes through the value escaping, which doubles the backslashes that the
 * quoting added. The escaping checks the text for UTF-8 before it copies a byte, and leaves its
 * output empty on refusal.
 */
#include "platform/xdg/DesktopEntry.h"

namespace {

bool isUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length;
        unsigned min;
        unsigned code;
        if (c < 0x80) {
            i++;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            // min is the smallest code that needs this length: the bytes C0 80 decode to 0, below
            // 0x80, and are refused.
            length = 2, min = 0x80, code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3, min = 0x800, code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; k++) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

} // namespace

namespace DesktopEntry {

std::string QuoteArgument(const std::string& argument)
{
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    return out + "\"";
}

bool EscapeValue(const std::string& value, std::string& out)
{
    // Emptied before value is read, so the two must be different strings.
    out.clear();
    if (!isUtf8(value))
        return false;
    for (const char c : value) {
        // Unsigned, or the bytes of multi-byte characters could be negative and pass for control
        // characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out.clear();
            return false;
        }
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return true;
}

} // namespace DesktopEntry
