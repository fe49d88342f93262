#pragma once

// The states a button's lamp shows, with the values the engine reports in
// its dialog-info and presence events.

#include "engine/ua/presence_doc.h"

enum dialog_info_status
{
    DIALOG_INFO_UNKNOWN = 0,
    DIALOG_INFO_TERMINATED = 1,
    DIALOG_INFO_EARLY = 2,
    DIALOG_INFO_CONFIRMED = 3,
};

enum dialog_info_direction
{
    DIALOG_INFO_DIR_UNKNOWN = 0,
    DIALOG_INFO_DIR_INITIATOR = 1,
    DIALOG_INFO_DIR_RECIPIENT = 2,
};

// PRESENCE_UNKNOWN 0, PRESENCE_ONLINE 1, PRESENCE_OFFLINE 2, PRESENCE_BUSY 3:
// the engine's own presence values (only the enumeration is used).
using presence_status = presence_state;
