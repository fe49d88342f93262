#pragma once

#include "platform/AnsiString.h"

// Code-page conversions. The program's 8-bit text is UTF-8 and so is every
// code page here (65001 and the "ANSI" page 0 alike); wide text is wchar_t
// (UTF-32). A byte sequence or character without an equivalent becomes
// U+FFFD, as the system conversion without flags does.
constexpr unsigned int kCodePageAnsi = 0;
constexpr unsigned int kCodePageUtf8 = 65001;

// nullptr gives nullptr; otherwise a new NUL-terminated string that the caller
// frees with delete[].
wchar_t* MultiByteToWideString(unsigned int codePage, const char* text);
char* WideToMultiByteString(unsigned int codePage, const wchar_t* text);

// The text in the system's 8-bit code page: UTF-8 stays as it is.
AnsiString Utf8ToAnsi(const AnsiString& text);
