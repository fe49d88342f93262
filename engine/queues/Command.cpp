/*
 * Answers questions about command kinds from one constant table that holds each kind's value, name
 * and field names. Lookups by value go through find(), which uses the value as the index, while
 * TypeFromName scans the names. A compile-time check ties the table's order to the enum, so a kind
 * added to one but not the other stops the build.
 */
#include "engine/queues/Command.h"

#include <array>

namespace {

using F = const char* const;

// These arrays need static lifetime: the table holds spans that point at them and do not own them.
// The strings repeat the member names of Command by hand, and the compiler does not check that
// they match.
constexpr F callFields[] = {"accountId", "target", "extraHeaderLines"};
constexpr F answerFields[] = {"callId", "audioMod", "audioDev"};
constexpr F sendDigitFields[] = {"callId", "key"};
constexpr F transferFields[] = {"callId", "target"};
constexpr F callSwitchFields[] = {"callId", "state"};
constexpr F hangupFields[] = {"callId", "sipCode"};
constexpr F stateFields[] = {"state"};
constexpr F accountFields[] = {"accountId"};
constexpr F targetFields[] = {"target"};
constexpr F recordFields[] = {"target", "recChannels", "recSide"};
constexpr F pagingFields[] = {"target", "pagingTxWaveFile", "pagingTxCodec", "pagingTxPtime"};
constexpr F audioSwitchFields[] = {"callId", "audioMod", "audioDev"};
constexpr F softvolFields[] = {"softvolValue"};
constexpr F customRequestFields[] = {"requestUid", "method", "target", "extraHeaderLines"};
constexpr F messageFields[] = {"requestUid", "accountId", "target", "text"};

using K = Command::KindInfo;
using C = Command;

// NONE is the last enumerator, so its value, 23, is also the number of real kinds. One row too
// many does not compile; a forgotten row leaves a zeroed last entry whose type reads as CALL,
// which inValueOrder() rejects.
constexpr std::array<K, C::NONE> kinds = {{
    {C::CALL, "CALL", callFields},
    {C::ANSWER, "ANSWER", answerFields},
    {C::SEND_DIGIT, "SEND_DIGIT", sendDigitFields},
    {C::TRANSFER, "TRANSFER", transferFields},
    {C::HOLD, "HOLD", callSwitchFields},
    {C::HANGUP, "HANGUP", hangupFields},
    {C::SET_MSG_LOGGING, "SET_MSG_LOGGING", stateFields},
    {C::SET_AUBUF_LOGGING, "SET_AUBUF_LOGGING", stateFields},
    {C::REREGISTER, "REREGISTER", accountFields},
    {C::UNREGISTER, "UNREGISTER", accountFields},
    {C::MUTE, "MUTE", callSwitchFields},
    {C::START_RING, "START_RING", targetFields},
    {C::STOP_RING, "STOP_RING", {}},
    {C::PLAY, "PLAY", targetFields},
    {C::RECORD, "RECORD", recordFields},
    {C::PAGING_TX, "PAGING_TX", pagingFields},
    {C::SWITCH_AUDIO_SOURCE, "SWITCH_AUDIO_SOURCE", audioSwitchFields},
    {C::SWITCH_AUDIO_PLAYER, "SWITCH_AUDIO_PLAYER", audioSwitchFields},
    {C::SET_SOFTVOL_TX, "SET_SOFTVOL_TX", softvolFields},
    {C::SET_SOFTVOL_RX, "SET_SOFTVOL_RX", softvolFields},
    {C::SEND_CUSTOM_REQUEST, "SEND_CUSTOM_REQUEST", customRequestFields},
    {C::SEND_MESSAGE, "SEND_MESSAGE", messageFields},
    {C::RECORD_PAUSE, "RECORD_PAUSE", {}},
}};

// Lookups index the table by value.
constexpr bool inValueOrder()
{
    for (size_t i = 0; i < kinds.size(); i++)
        if (kinds[i].type != i)
            return false;
    return true;
}
static_assert(inValueOrder());

const K* find(Command::type_e type)
{
    // RECORD_PAUSE (22) gives the last row; NONE (23) and larger values give null, which the
    // callers turn into an empty answer.
    return type < kinds.size() ? &kinds[type] : nullptr;
}

} // namespace

std::span<const Command::KindInfo> Command::Kinds()
{
    return kinds;
}

const char* Command::TypeName(type_e type)
{
    const K* k = find(type);
    return k ? k->name : "";
}

bool Command::TypeFromName(std::string_view name, type_e& out)
{
    for (const K& k : kinds) {
        // Compares the characters, not the pointers. "NONE" has no row, so it is not found.
        if (name == k.name) {
            out = k.type;
            return true;
        }
    }
    return false;
}

std::span<const char* const> Command::FieldsOf(type_e type)
{
    const K* k = find(type);
    return k ? k->fields : std::span<const char* const>();
}
