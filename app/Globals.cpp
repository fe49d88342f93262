#include "app/Globals.h"

// One unit, so the order of construction is the order written here.
History history;
Contacts contacts;
HotKeys hotKeys;
