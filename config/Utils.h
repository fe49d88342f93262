#pragma once

#include "platform/AnsiString.h"

// The user part of a SIP URI: the text between a leading "sip:" (or the
// start) and the first "@" after that; empty without such an "@" or when
// nothing lies before it.
// A "sip:" found after the first character starts the part and stays in it:
// "<sip:123@host>" gives "sip:123".
AnsiString ExtractNumberFromUri(const AnsiString& uri);

// Only digits, "*", "#" and "+", in their order.
AnsiString CleanNumber(const AnsiString& text);

// Equal when both are below 1e-10 in magnitude, or when they differ by less
// than 2^-52 of the smaller of the two (by value).
bool IsEqualDouble(double a, double b);

// Which characters Trim takes off the ends of a text.
enum class TrimSet
{
    // Every byte up to and including the blank (0x00..0x20): a field, a
    // path or a pasted text may carry any of them around the value.
    BlanksAndControls,
    // As BlanksAndControls, and DEL (0x7f): a command-line value, which
    // must not keep a control character at all.
    BlanksControlsAndDelete,
    // Blank, tab, CR and LF only: a number typed or pasted by the user, and
    // the target another instance handed over.
    WhiteSpace,
};

// The text without the characters of set at both ends.
AnsiString Trim(const AnsiString& text, TrimSet set = TrimSet::BlanksAndControls);
