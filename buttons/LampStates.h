#pragma once

// The states a button's lamp shows, with the values the engine reports in
// its dialog-info and presence events.

#include "config/PresenceState.h"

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

// The presence values the engine reports (PRESENCE_UNKNOWN ... PRESENCE_BUSY).
using presence_status = presence_state;
