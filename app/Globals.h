#pragma once

#include "app/HotKeys.h"
#include "buttons/ProgrammableButtons.h"
#include "contacts/Contacts.h"
#include "contacts/History.h"

// The process-wide collections several windows share. They exist before
// any window; the main window names their files and reads them when it is
// created. The call history, the phone book and the hot keys are built in
// this order and go in the reverse order at the end; the buttons
// (programmableButtons) live in their own unit.
extern History history;
extern Contacts contacts;
extern HotKeys hotKeys;
