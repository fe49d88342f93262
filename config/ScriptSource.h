#pragma once

#include <cstdint>

// Why a script run was started; the script reads it back with
// GetExecSourceType, and the id that goes with it with GetExecSourceId.
enum ScriptSource : uint8_t
{
    SCRIPT_SRC_BUTTON = 0, // id: the button id
    SCRIPT_SRC_MAKING_CALL = 1,
    SCRIPT_SRC_CALL_STATE = 2,
    SCRIPT_SRC_STREAMING_STATE = 3,
    SCRIPT_SRC_REGISTRATION_STATE = 4,
    SCRIPT_SRC_STARTUP = 5,
    SCRIPT_SRC_TIMER = 6,
    SCRIPT_SRC_DIALOG_INFO = 7, // id: the subscription entry
    SCRIPT_SRC_DIALING = 8,     // id: the key's character code
    SCRIPT_SRC_SCRIPT_WINDOW = 9,
    SCRIPT_SRC_AUDIO_ERROR = 10,
    SCRIPT_SRC_PLUGIN = 11,
    SCRIPT_SRC_CUSTOM_REQUEST = 12, // id: the request's uid
    SCRIPT_SRC_CONTACT_NOTE = 13,
    SCRIPT_SRC_RECORDER_STATE = 14, // id: the recorder id
};
