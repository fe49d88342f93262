/*
 * Converts between UTF-8 and wide strings, treating each wchar_t as one whole code point. Both
 * directions walk the input one code point at a time and put U+FFFD in place of an invalid one, so
 * bad input yields text and not an error. The two pointer functions return a new[] array that the
 * caller must release with delete[], or null for null.
 */
#include "config/Unicode.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos], advancing pos; a malformed or
// overlong sequence, a surrogate or a value above U+10FFFF gives U+FFFD and
// skips one byte.
char32_t DecodeOne(const unsigned char* text, size_t length, size_t& pos)
{
    const unsigned char lead = text[pos];
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int more = 0;
    char32_t cp = 0;
    // Smallest value that needs this sequence length; a smaller result is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // Checks that the last byte of the sequence lies inside the text before any of them is read.
    if (pos + more >= length) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= more; ++i) {
        const unsigned char c = text[pos + i];
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        cp = cp << 6 | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += more + 1;
    return cp;
}

void EncodeOne(char32_t cp, std::string& out)
{
    // Without this, surrogates would be encoded as bytes that DecodeOne refuses.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits give 3, the lower six 0x29.
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

wchar_t* MultiByteToWideString(unsigned int, const char* text)
{
    if (text == nullptr)
        return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strlen(text);
    std::wstring wide;
    // Enough for any input, since each decoded character uses up at least one byte.
    wide.reserve(length);
    for (size_t pos = 0; pos < length;)
        wide += static_cast<wchar_t>(DecodeOne(bytes, length, pos));
    wchar_t* result = new wchar_t[wide.size() + 1];
    wmemcpy(result, wide.c_str(), wide.size() + 1);
    return result;
}

char* WideToMultiByteString(unsigned int, const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    std::string narrow;
    for (const wchar_t* p = text; *p != L'\0'; ++p)
        EncodeOne(static_cast<char32_t>(*p), narrow);
    char* result = new char[narrow.size() + 1];
    memcpy(result, narrow.c_str(), narrow.size() + 1);
    return result;
}

AnsiString Utf8ToAnsi(const AnsiString& text)
{
    return text;
}
