/*
 * Converts button records to and from JSON objects with matching member names. Reading goes member
 * by member straight into the caller's record, through helpers that drop numbers outside a field's
 * range, so the record's earlier values act as the defaults. Writing builds a new object and
 * leaves out the audio members that the button's type does not use.
 */
#include "buttons/ButtonConfJson.h"

#include "config/JsonAdditions.h"

#include <cstring>

namespace {

// A number member kept only when it lies in [low, high]; jsoncpp's integer
// conversion decides what is a number.
void ReadIntInRange(const Json::Value& object, const char* key, int& field, int low, int high)
{
    // Starting from the current field makes a missing member harmless: the same value is stored
    // back. The field is touched only after the range test, so with limits 1 and 2 a captionLines
    // of 3 leaves the old value.
    int value = field;
    getInt(object, key, value);
    if (value >= low && value <= high)
        field = value;
}

// The same for a member that must not be negative: a negative number throws.
void ReadUIntInRange(const Json::Value& object, const char* key, int& field, unsigned int high)
{
    // The comparison is made unsigned, and the cast back to int happens only once the value is
    // known to be at most high. For marginBottom, 2000 is stored and 2001 is ignored.
    unsigned int value = static_cast<unsigned int>(field);
    if (!object.isMember(key))
        return;
    getUInt(object, key, value);
    if (value <= high)
        field = static_cast<int>(value);
}

// An 8-bit field: the number is cut to its low byte (signed) before the range
// test, as the field would hold it.
template <typename Enum>
void ReadInt8InRange(const Json::Value& object, const char* key, Enum& field, int low, int high)
{
    // This test is needed because value starts at 0 below, not at the field: without it a missing
    // "type" would turn the button into Disabled.
    if (!object.isMember(key))
        return;
    int value = 0;
    getInt(object, key, value);
    // The range test sees the cut value, not the number in the file. For "type", 258 is 0x102, is
    // cut to 2 and is accepted as BLF; 200 becomes -56 and is ignored; 31 survives the cut but
    // lies above the last type, 30.
    const int8_t cut = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
    if (cut >= low && cut <= high)
        field = static_cast<Enum>(cut);
}

void ReadOverride(const Json::Value& object, const char* key, ButtonConf::BlfOverride& field)
{
    // The lookup yields null for a missing key and adds nothing. A member that is present but not
    // an object is passed over without an exception, so both fields of the override stay as they
    // were.
    const Json::Value* member = object.find(key, key + strlen(key));
    if (member == nullptr || !member->isObject())
        return;
    // The flag is stored before the number is read, so if reading the number throws, the new flag
    // remains beside the old number.
    getLenientBool(*member, "active", field.active);
    getAString(*member, "number", field.number);
}

// Both members are written even when the override is inactive, so a number that is switched off
// survives saving and loading.
Json::Value OverrideToJson(const ButtonConf::BlfOverride& field)
{
    Json::Value jv(Json::objectValue);
    jv["active"] = field.active;
    jv["number"] = field.number;
    return jv;
}

} // namespace

void ReadButtonConf(const Json::Value& object, ButtonConf& conf)
{
    // The helpers look members up by name, which jsoncpp permits only on an object or null value.
    // An array or a plain value therefore leaves the whole record unchanged.
    if (!object.isObject())
        return;
    // The order of these reads decides what survives an exception. If "height" holds text, the
    // type, captions, number and noIcon are already stored, while the margins and all later fields
    // keep their old values.
    ReadInt8InRange(object, "type", conf.type, 0, Button::kTypeCount - 1);
    getAString(object, "caption", conf.caption);
    getAString(object, "caption2", conf.caption2);
    ReadIntInRange(object, "captionLines", conf.captionLines, 1, 2);
    getAString(object, "number", conf.number);
    getLenientBool(object, "noIcon", conf.noIcon);
    ReadIntInRange(object, "height", conf.height, 0, 1000);
    ReadIntInRange(object, "marginTop", conf.marginTop, 0, 2000);
    ReadUIntInRange(object, "marginBottom", conf.marginBottom, 2000);
    // No range test here: the colour may be any int the conversion accepts, including negative
    // ones.
    getInt(object, "backgroundColor", conf.backgroundColor);
    getAString(object, "imgIdle", conf.imgIdle);
    getAString(object, "imgTerminated", conf.imgTerminated);
    getAString(object, "imgEarly", conf.imgEarly);
    getAString(object, "imgConfirmed", conf.imgConfirmed);
    ReadInt8InRange(object, "blfActionDuringCall", conf.blfActionDuringCall,
                    ButtonConf::BLF_IN_CALL_NONE, ButtonConf::BLF_IN_CALL_TRANSFER);
    getAString(object, "blfDtmfPrefixDuringCall", conf.blfDtmfPrefixDuringCall);
    ReadOverride(object, "blfOverrideIdle", conf.blfOverrideIdle);
    ReadOverride(object, "blfOverrideTerminated", conf.blfOverrideTerminated);
    ReadOverride(object, "blfOverrideEarly", conf.blfOverrideEarly);
    ReadOverride(object, "blfOverrideConfirmed", conf.blfOverrideConfirmed);
    getAString(object, "arg1", conf.arg1);
    getAString(object, "pagingTxWaveFile", conf.pagingTxWaveFile);
    getAString(object, "pagingTxCodec", conf.pagingTxCodec);
    getUInt(object, "pagingTxPtime", conf.pagingTxPtime);
    getAString(object, "script", conf.script);
    // All four audio members are read whatever the type is, although the writer emits at most one
    // pair.
    getAString(object, "audioRxMod", conf.audioRxMod);
    getAString(object, "audioRxDev", conf.audioRxDev);
    getAString(object, "audioTxMod", conf.audioTxMod);
    getAString(object, "audioTxDev", conf.audioTxDev);
}

Json::Value ButtonConfToJson(const ButtonConf& conf)
{
    Json::Value jv(Json::objectValue);
    // The enum goes out as a plain int, the form ReadInt8InRange takes back.
    jv["type"] = static_cast<int>(conf.type);
    jv["caption"] = conf.caption;
    jv["caption2"] = conf.caption2;
    jv["captionLines"] = conf.captionLines;
    jv["number"] = conf.number;
    jv["noIcon"] = conf.noIcon;
    jv["height"] = conf.height;
    jv["marginTop"] = conf.marginTop;
    jv["marginBottom"] = conf.marginBottom;
    jv["backgroundColor"] = static_cast<int>(conf.backgroundColor);
    jv["imgIdle"] = conf.imgIdle;
    jv["imgTerminated"] = conf.imgTerminated;
    jv["imgEarly"] = conf.imgEarly;
    jv["imgConfirmed"] = conf.imgConfirmed;
    jv["blfOverrideIdle"] = OverrideToJson(conf.blfOverrideIdle);
    jv["blfOverrideTerminated"] = OverrideToJson(conf.blfOverrideTerminated);
    jv["blfOverrideEarly"] = OverrideToJson(conf.blfOverrideEarly);
    jv["blfOverrideConfirmed"] = OverrideToJson(conf.blfOverrideConfirmed);
    jv["blfActionDuringCall"] = static_cast<int>(conf.blfActionDuringCall);
    jv["blfDtmfPrefixDuringCall"] = conf.blfDtmfPrefixDuringCall;
    jv["arg1"] = conf.arg1;
    jv["pagingTxWaveFile"] = conf.pagingTxWaveFile;
    jv["pagingTxCodec"] = conf.pagingTxCodec;
    jv["pagingTxPtime"] = static_cast<Json::UInt>(conf.pagingTxPtime);
    jv["script"] = conf.script;
    // For other types both pairs are dropped. A Speed Dial record with a leftover audioRxDev
    // therefore comes back without it when read into a fresh record, and the two no longer compare
    // equal.
    if (conf.type == Button::SWITCH_AUDIO_SOURCE) {
        jv["audioRxMod"] = conf.audioRxMod;
        jv["audioRxDev"] = conf.audioRxDev;
    } else if (conf.type == Button::SWITCH_AUDIO_OUTPUT) {
        jv["audioTxMod"] = conf.audioTxMod;
        jv["audioTxDev"] = conf.audioTxDev;
    }
    return jv;
}
