#pragma once

#include "platform/AnsiString.h"

#include <span>
#include <string_view>

// One request of the GUI side to the engine, as it travels through the
// command queue. A push sets `type` and the fields of its kind (see
// Command::FieldsOf); every other field keeps the default of a fresh record.
struct Command
{
    enum type_e : unsigned char
    {
        CALL = 0,
        ANSWER,
        SEND_DIGIT,
        TRANSFER,
        HOLD,
        HANGUP,
        SET_MSG_LOGGING,
        SET_AUBUF_LOGGING,
        REREGISTER,
        UNREGISTER,
        MUTE,
        START_RING,
        STOP_RING,
        PLAY,
        RECORD,
        PAGING_TX,
        SWITCH_AUDIO_SOURCE,
        SWITCH_AUDIO_PLAYER,
        SET_SOFTVOL_TX,
        SET_SOFTVOL_RX,
        SEND_CUSTOM_REQUEST,
        SEND_MESSAGE,
        RECORD_PAUSE,
        NONE // only a freshly built record
    };

    type_e type = NONE;
    AnsiString target;           // dial/transfer target, WAV or recording file, paging
                                 // host:port, custom-request URI, message recipient
    AnsiString extraHeaderLines; // each line ended by "\r\n"
    int accountId = -1;
    int callId = -1;
    int sipCode = -1;   // of a hang-up; 0: the stack's default
    char key = 0;       // DTMF key
    bool state = false; // hold, mute and the two logging switches
    AnsiString audioMod;
    AnsiString audioDev;
    AnsiString pagingTxWaveFile; // empty: the configured audio source
    AnsiString pagingTxCodec;
    int pagingTxPtime = 0; // ms
    int recChannels = 0;
    int recSide = 0;      // which side a mono recording takes
    int softvolValue = 0; // 128 = unity
    int requestUid = -1;  // custom request or text message
    AnsiString method;    // of a custom request
    AnsiString text;      // body of a text message

    bool operator==(const Command&) const = default;

    // Names of the kinds and the fields each carries, in the order the
    // enqueue operation fills them; for logs and test drivers.
    struct KindInfo
    {
        type_e type;
        const char* name; // "CALL", "ANSWER", ...
        std::span<const char* const> fields;
    };
    // Every kind but NONE, in value order.
    static std::span<const KindInfo> Kinds();
    // "" for NONE or a value outside the kinds.
    static const char* TypeName(type_e type);
    // False (and `out` untouched) when `name` names no kind; exact case.
    static bool TypeFromName(std::string_view name, type_e& out);
    // Empty for NONE or a value outside the kinds.
    static std::span<const char* const> FieldsOf(type_e type);
};
