/*
 * Supplies the display name and help text of each button type from one constant table indexed by
 * the type's number. Both public functions go through the same bounds-checked lookup, so a number
 * outside the table yields a placeholder text, not a read past its end.
 */
#include "buttons/ButtonType.h"

namespace Button {

namespace {

// The texts are string literals, so the pointers handed out stay valid for the whole run and
// callers must not free them.
struct TypeText
{
    const char* name;
    const char* description;
};

// Indexed by Type.
constexpr TypeText kTypeTexts[] = {
    {"Disabled", "Button disabled - no action."},
    {"Speed Dial", "Quick dialing."},
    {"BLF", "Busy Lamp Field - show peer call state."},
    {"DTMF", "Send digits during call or add digits to dialed number. Accepted: 0-9, *, #, A, B, "
             "C, D and also R = FLASH."},
    {"Redial", "Dial last number again."},
    {"Transfer", "Blind transfer - enter target number in main window (\"Transfer to ...\")."},
    {"Hold", "Temporary disable media stream."},
    {"Re-register", "Repeat registration immediately."},
    {"MWI", "Voice mail: Message Waiting Indicator (unsolicited). Uses \"early\" icon if new "
            "messages are present."},
    {"Mute", "Mute outgoing audio during call."},
    {"Mute ring", "Mute ring on incoming calls."},
    {"Contact note", "Show/edit note of the last contact."},
    {"HTTP query", "Open browser - query for number from last incoming call."},
    {"Presence", "Presence (application/pidf+xml)."},
    {"Unregister", "Unregister (leave registration server)."},
    {"Execute", "Start other application (e.g. Marlquist). Number specifies executable, Argument1 "
                "specifies arguments passed to application and \"[number]\" if present will be "
                "substituted with number from last call."},
    {"RTP streaming (paging)",
     "Start RTP streaming (paging) to specified address (multicast, unicast) in Number edit (e.g. "
     "192.168.1.10:4000). If wave file is not specified default audio source (same as when "
     "calling) is used."},
    {"Script (Lua)", "Execute Lua script from specified file (uses \"scripts\" subdirectory)."},
    {"Access SIP URL", "Open URL specified by \"Access-URL\" header from incoming INVITE."},
    {"Switch audio source", "Switch audio source device for current call or RTP streaming."},
    {"Switch audio output", "Switch audio output device for current call."},
    {"Hangup", "Terminate current call or RTP streaming (paging)."},
    {"Show settings", "Show application settings."},
    {"Minimize application", "Minimize application window."},
    {"Show log", "Show application log."},
    {"Exit", "Close application."},
    {"Contact file", "Open file associated with contact / phonebook entry."},
    {"Restart user agent", "Restart user agent (core part of the softphone, working thread) to "
                           "e.g. speed up BLF refreshing if PABX was restarted."},
    {"Send text message",
     "Send text message (Instant Messaging, SIMPLE) to number/URI defined with button or (if "
     "button URI is empty) - number/URI from main window dial edit."},
    {"Start/resume recording", "Start recording with default settings (if recording is set to "
                               "manual) or resume paused recording."},
    {"Pause recording", "Pause current recording."},
};

static_assert(sizeof(kTypeTexts) / sizeof(kTypeTexts[0]) == kTypeCount, "one text pair per type");

const TypeText* Find(Type type)
{
    // Type is stored in an int8_t, so a cast can give it any value from -128 to 127. With 31
    // types, 0 to 30 find a row, while -1 and 31 give null.
    if (type < 0 || type >= kTypeCount)
        return nullptr;
    return &kTypeTexts[type];
}

} // namespace

// Never returns null, so the result can be shown directly even for a value cast from an unchecked
// number.
const char* TypeName(Type type)
{
    const TypeText* t = Find(type);
    return t ? t->name : "???";
}

const char* TypeDescription(Type type)
{
    const TypeText* t = Find(type);
    return t ? t->description : "???";
}

} // namespace Button
