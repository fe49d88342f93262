#pragma once

#include "platform/AnsiString.h"

// The path of a configured script: "<profile>/scripts/<name>". A name that
// would leave that folder (absolute, or with a ".." part) is refused with a
// log line: false, path untouched.
bool ScriptFilePath(const AnsiString& name, AnsiString& path);
