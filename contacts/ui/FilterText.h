#pragma once

#include "platform/AnsiString.h"

// The list filters compare with only a to z upper-cased: the other bytes,
// accented letters included, must match as typed.
AnsiString UpperCaseAsciiLetters(const AnsiString& text);

// True when the upper-cased filter occurs in text with its a to z
// upper-cased (the filter is passed upper-cased already).
bool ContainsFilter(const AnsiString& text, const AnsiString& upperFilter);
