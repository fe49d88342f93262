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

// The text without the blanks and control characters at both ends.
AnsiString TrimBlanksAndControls(const AnsiString& text);
