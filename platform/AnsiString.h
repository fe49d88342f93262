#pragma once

#include <string>

// The program's 8-bit text type: UTF-8 bytes. Empty means "not set".
using AnsiString = std::string;
