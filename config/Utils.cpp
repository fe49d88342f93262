/*
 * Small text and number helpers that keep no state: they pick the user part out of a SIP URI,
 * filter a number, compare doubles and trim. The text helpers return new strings and leave their
 * input as it was.
 */
#include "config/Utils.h"

#include <algorithm>
#include <cmath>

AnsiString ExtractNumberFromUri(const AnsiString& uri)
{
    const size_t sip = uri.find("sip:");
    size_t start = 0;
    if (sip == 0)
        start = 4;
    else if (sip != AnsiString::npos)
        start = sip;
    // The "@" that ends the user part follows its start: in "a@b sip:x@y"
    // the URI is the one from "sip:" on.
    const size_t at = uri.find('@', start);
    // "sip:123@host" has start 4 and at 7, giving "123"; "sip:@host" has both at 4, giving an
    // empty text.
    if (at == AnsiString::npos || at == start)
        return AnsiString();
    return uri.substr(start, at - start);
}

AnsiString CleanNumber(const AnsiString& text)
{
    AnsiString out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+')
            out += c;
    return out;
}

bool IsEqualDouble(double a, double b)
{
    constexpr double kTiny = 1e-10;
    constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
    // Near zero the relative limit below shrinks to nothing, so tiny values are matched by size
    // alone.
    if (std::fabs(a) < kTiny && std::fabs(b) < kTiny)
        return true;
    return std::fabs(a - b) < std::fabs(std::min(a, b)) * kEpsilon;
}

namespace {

bool inTrimSet(unsigned char c, TrimSet set)
{
    switch (set) {
    case TrimSet::BlanksAndControls:
        return c <= ' ';
    case TrimSet::BlanksControlsAndDelete:
        return c <= ' ' || c == 0x7f;
    case TrimSet::WhiteSpace:
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }
    return false;
}

} // namespace

AnsiString Trim(const AnsiString& text, TrimSet set)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, which would pass the test
    // against the blank.
    while (begin < end && inTrimSet(static_cast<unsigned char>(text[begin]), set))
        begin++;
    while (end > begin && inTrimSet(static_cast<unsigned char>(text[end - 1]), set))
        end--;
    return text.substr(begin, end - begin);
}
