#pragma once

#include "platform/AnsiString.h"

#include <span>
#include <string_view>

// One report of the engine to the GUI side, as it travels through the
// callback queue. It carries copies of every text, never pointers into
// engine objects. A push sets `type` and the fields of its kind (see
// Callback::FieldsOf); every other field keeps the default of a fresh record.
struct Callback
{
    enum type_e : unsigned char
    {
        CALL_STATE = 0,
        CALL_REINVITE_RECEIVED = 1,
        DTMF_STATE = 2,
        REG_STATE = 3,
        APP_STATE = 4,
        DLG_INFO_STATE = 5,
        MWI_STATE = 6,
        PRESENCE_STATE = 7,
        PAGING_TX_STATE = 8,
        EVENT_TALK = 9,
        // 10 is not used
        CALL_INITIAL_RX_INVITE = 11,
        AUDIO_ERROR = 12,
        CUSTOM_REQUEST_STATUS = 13,
        MESSAGE_RECEIVED = 14,
        MESSAGE_STATUS = 15,
        RECORDER_STATE = 16,
    };

    enum ua_state_e : unsigned char
    {
        CALL_STATE_CLOSED = 0,
        CALL_STATE_INCOMING,
        CALL_STATE_OUTGOING,
        CALL_STATE_TRYING,
        CALL_STATE_RINGING,
        CALL_STATE_PROGRESS,
        CALL_STATE_ESTABLISHED,
        CALL_STATE_TRANSFER,     // a new outgoing call replaces the current one
        CALL_STATE_TRANSFER_OOD, // an out-of-dialog REFER was accepted; `caller` is its target
    };

    enum reg_state_e : unsigned char
    {
        REG_STATE_UNREGISTERED = 0,
        REG_STATE_REGISTERING,
        REG_STATE_REGISTERED,
        REG_STATE_ERROR,
        REG_STATE_UNREGISTERING,
        REG_STATE_UNREGISTER_ERROR,
    };

    // Result of an engine start.
    enum app_state_e : unsigned char
    {
        APP_INITIALIZED = 0,
        APP_INIT_FAILED,
        APP_START_FAILED,
    };

    // A fresh slot: every text empty, every other field zero.
    type_e type = CALL_STATE;
    ua_state_e state = CALL_STATE_CLOSED;
    reg_state_e regState = REG_STATE_UNREGISTERED;
    AnsiString regText; // the registration event's reason
    bool pagingTxActive = false;
    app_state_e appState = APP_INITIALIZED;
    unsigned char recorderState = 0; // 0 stopped, 1 recording, 2 paused
    AnsiString caller;               // peer URI, close reason, REFER target; sender of a message
    AnsiString callerName;           // peer display name
    int scode = 0;                   // SIP status code; 0 without a response
    AnsiString reason;               // reason phrase of a message's response
    AnsiString alertInfo;
    AnsiString accessUrl;
    int accessUrlMode = 0; // -1 when not given
    int accountId = 0;
    int contactId = 0;          // position in the monitored contact list
    int answerAfter = 0;        // seconds; -1 when not given
    AnsiString initialRxInvite; // full text of the received INVITE
    AnsiString paiPeerUri;
    AnsiString paiPeerName;
    AnsiString codecName;
    int dlgInfoState = 0;     // dialog_info_status
    int dlgInfoDirection = 0; // dialog_info_direction
    AnsiString remoteIdentity;
    AnsiString remoteIdentityDisplay;
    int presenceState = 0; // presence_status
    AnsiString presenceNote;
    int mwiNew = 0;
    int mwiOld = 0;
    AnsiString dtmf; // the key at key start, empty at key end
    bool dtmfDown = false;
    int requestUid = 0;
    int requestError = 0; // 0, or the error code of a failed send or of no response
    AnsiString replyText; // whole response text; empty on error
    int recorderId = 0;
    AnsiString messageContentType;
    AnsiString messageBody;

    bool operator==(const Callback&) const = default;

    // Names of the kinds and the fields each carries, in the order the
    // enqueue operation takes them; for logs and test drivers.
    struct KindInfo
    {
        type_e type;
        const char* name; // "CALL_STATE", "DTMF_STATE", ...
        std::span<const char* const> fields;
    };
    // The sixteen kinds in value order (10 is not one of them).
    static std::span<const KindInfo> Kinds();
    // "" for a value that is no kind.
    static const char* TypeName(type_e type);
    // False (and `out` untouched) when `name` names no kind; exact case.
    static bool TypeFromName(std::string_view name, type_e& out);
    // Empty for a value that is no kind and for the kinds without fields.
    static std::span<const char* const> FieldsOf(type_e type);
};
