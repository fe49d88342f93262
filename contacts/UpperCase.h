#pragma once

#include "platform/AnsiString.h"

// The UTF-8 text with every letter upper-cased by Unicode's simple case
// mapping ("é" -> "É", "ё" -> "Ё"), for comparisons that ignore case the way
// the user reads the text. Bytes that are not valid UTF-8 (text from an old
// 8-bit file) are kept as they are, so two different texts never become equal
// by losing bytes.
AnsiString UpperCaseUtf8(const AnsiString& text);
