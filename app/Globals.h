#pragma once

#include "app/HotKeys.h"

// The process-wide collections several windows share. They are built before
// any window, in this order, and go in the reverse order at the end.
extern HotKeys hotKeys;
