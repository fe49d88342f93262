#pragma once

#include <cstdint>

// The kinds of programmable button. The number is what the buttons file stores
// under "type" and the item index of the editor's type list, so the values
// must never be renumbered.
namespace Button {

enum Type : int8_t
{
    DISABLED = 0,
    SPEED_DIAL,
    BLF,
    DTMF,
    REDIAL,
    TRANSFER,
    HOLD,
    RE_REGISTER,
    MWI,
    MUTE,
    MUTE_RING,
    CONTACT_NOTE,
    HTTP_QUERY,
    PRESENCE,
    UNREGISTER,
    EXECUTE,
    PAGING,
    SCRIPT,
    SIP_ACCESS_URL,
    SWITCH_AUDIO_SOURCE,
    SWITCH_AUDIO_OUTPUT,
    HANGUP,
    SHOW_SETTINGS,
    MINIMIZE,
    SHOW_LOG,
    EXIT,
    CONTACT_FILE,
    UA_RESTART,
    SEND_TEXT_MESSAGE,
    START_RECORDING,
    PAUSE_RECORDING,
};

// Types are 0 to kTypeCount - 1.
constexpr int kTypeCount = PAUSE_RECORDING + 1;

// The name shown in the editor's type list; "???" for a value that is no type.
const char* TypeName(Type type);
// The one-line help text the editor shows for the type; "???" likewise.
const char* TypeDescription(Type type);

} // namespace Button
