/*
 * Describes the callback kinds in one constant table that ties each type to its name and the names
 * of its fields. The lookups scan that table from the start, so a kind added there is known to all
 * of them at once. Nothing is allocated or changed at run time, and the returned spans and names
 * stay valid for the whole program.
 */
#include "engine/queues/Callback.h"

#include <array>

namespace {

using F = const char* const;

// These arrays have static storage because the table's entries refer to them instead of copying
// the names.
constexpr F callStateFields[] = {"state",       "caller",      "callerName", "scode",
                                 "answerAfter", "alertInfo",   "accessUrl",  "accessUrlMode",
                                 "paiPeerUri",  "paiPeerName", "codecName"};
constexpr F reinviteFields[] = {"caller", "callerName", "paiPeerUri", "paiPeerName"};
constexpr F dtmfFields[] = {"dtmf", "dtmfDown"};
constexpr F regFields[] = {"accountId", "regState", "regText"};
constexpr F appFields[] = {"appState"};
constexpr F dlgInfoFields[] = {"contactId", "dlgInfoState", "dlgInfoDirection", "remoteIdentity",
                               "remoteIdentityDisplay"};
constexpr F mwiFields[] = {"mwiNew", "mwiOld"};
constexpr F presenceFields[] = {"contactId", "presenceState", "presenceNote"};
constexpr F pagingFields[] = {"pagingTxActive"};
constexpr F rxInviteFields[] = {"initialRxInvite"};
constexpr F customRequestFields[] = {"requestUid", "requestError", "scode", "replyText"};
constexpr F messageFields[] = {"caller", "messageContentType", "messageBody"};
constexpr F messageStatusFields[] = {"requestUid", "requestError", "scode", "reason"};
constexpr F recorderFields[] = {"recorderId", "recorderState"};

using K = Callback::KindInfo;
using C = Callback;

// The size must match the rows: too many fail to compile, while too few leave zeroed entries whose
// null name TypeFromName would compare against.
constexpr std::array<K, 16> kinds = {{
    {C::CALL_STATE, "CALL_STATE", callStateFields},
    {C::CALL_REINVITE_RECEIVED, "CALL_REINVITE_RECEIVED", reinviteFields},
    {C::DTMF_STATE, "DTMF_STATE", dtmfFields},
    {C::REG_STATE, "REG_STATE", regFields},
    {C::APP_STATE, "APP_STATE", appFields},
    {C::DLG_INFO_STATE, "DLG_INFO_STATE", dlgInfoFields},
    {C::MWI_STATE, "MWI_STATE", mwiFields},
    {C::PRESENCE_STATE, "PRESENCE_STATE", presenceFields},
    {C::PAGING_TX_STATE, "PAGING_TX_STATE", pagingFields},
    {C::EVENT_TALK, "EVENT_TALK", {}},
    {C::CALL_INITIAL_RX_INVITE, "CALL_INITIAL_RX_INVITE", rxInviteFields},
    {C::AUDIO_ERROR, "AUDIO_ERROR", {}},
    {C::CUSTOM_REQUEST_STATUS, "CUSTOM_REQUEST_STATUS", customRequestFields},
    {C::MESSAGE_RECEIVED, "MESSAGE_RECEIVED", messageFields},
    {C::MESSAGE_STATUS, "MESSAGE_STATUS", messageStatusFields},
    {C::RECORDER_STATE, "RECORDER_STATE", recorderFields},
}};

const K* find(Callback::type_e type)
{
    for (const K& k : kinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

} // namespace

std::span<const Callback::KindInfo> Callback::Kinds()
{
    return kinds;
}

// An unknown type gives an empty string, not null, so the result can be used as text unchecked.
const char* Callback::TypeName(type_e type)
{
    const K* k = find(type);
    return k ? k->name : "";
}

// The match is exact, including case; out keeps its old value when nothing matches.
bool Callback::TypeFromName(std::string_view name, type_e& out)
{
    for (const K& k : kinds) {
        if (name == k.name) {
            out = k.type;
            return true;
        }
    }
    return false;
}

// An empty span has two meanings: an unknown type, or a kind without fields such as EVENT_TALK.
std::span<const char* const> Callback::FieldsOf(type_e type)
{
    const K* k = find(type);
    return k ? k->fields : std::span<const char* const>();
}
