/*
 * Reads typed values out of JSON objects into variables that already hold their defaults. Each
 * getter looks the member up first and leaves the variable alone when it is missing; a member that
 * is present gets converted and assigned. The strict getters run the conversion inside
 * JsonMemberFailures::Guard, the lenient one calls its converter directly.
 */
#include "config/JsonAdditions.h"

#include "config/JsonMemberFailures.h"

#include <cstring>
#include <stdexcept>

namespace {

// The member, or nullptr when it is missing or the container has no members.
const Json::Value* FindMember(const Json::Value& object, const char* key)
{
    // Json::Value::find accepts only objects and null, so other types are turned away first.
    if (!object.isObject() || key == nullptr)
        return nullptr;
    return object.find(key, key + strlen(key));
}

} // namespace

AnsiString asAString(const Json::Value& value)
{
    switch (value.type()) {
    // A member that is present but null thus empties the caller's string, whereas a missing one
    // keeps the default.
    case Json::nullValue:
        return AnsiString();
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // Taking both ends keeps text after an embedded zero byte, which a plain C string would
        // cut off.
        if (!value.getString(&begin, &end))
            return AnsiString();
        return AnsiString(begin, end);
    }
    case Json::booleanValue:
        return value.asBool() ? "true" : "false";
    default:
        // Numbers end up here too: 5 is not turned into "5".
        throw std::runtime_error("Type is not convertible to string");
    }
}

void getAString(const Json::Value& object, const char* key, AnsiString& value)
{
    if (const Json::Value* member = FindMember(object, key))
        JsonMemberFailures::Guard(object, key, [&] { value = asAString(*member); });
}

void getString(const Json::Value& object, const char* key, std::string& value)
{
    if (const Json::Value* member = FindMember(object, key))
        JsonMemberFailures::Guard(object, key, [&] { value = asAString(*member); });
}

void getInt(const Json::Value& object, const char* key, int& value)
{
    // asInt throws for text or a number outside int's range, before the assignment, so value still
    // holds its default then.
    if (const Json::Value* member = FindMember(object, key))
        JsonMemberFailures::Guard(object, key, [&] { value = member->asInt(); });
}

void getUInt(const Json::Value& object, const char* key, unsigned int& value)
{
    if (const Json::Value* member = FindMember(object, key))
        JsonMemberFailures::Guard(object, key, [&] { value = member->asUInt(); });
}

void getBool(const Json::Value& object, const char* key, bool& value)
{
    if (const Json::Value* member = FindMember(object, key))
        JsonMemberFailures::Guard(object, key, [&] { value = member->asBool(); });
}

void getDouble(const Json::Value& object, const char* key, double& value)
{
    if (const Json::Value* member = FindMember(object, key))
        JsonMemberFailures::Guard(object, key, [&] { value = member->asDouble(); });
}

bool asLenientBool(const Json::Value& value)
{
    switch (value.type()) {
    case Json::nullValue:
        return false;
    case Json::booleanValue:
        return value.asBool();
    case Json::intValue:
        return value.asLargestInt() != 0;
    case Json::uintValue:
        return value.asLargestUInt() != 0;
    case Json::realValue:
        return value.asDouble() != 0.0;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // Only emptiness counts, so "false" and "0" are both true.
        return value.getString(&begin, &end) && begin != end;
    }
    case Json::arrayValue:
    case Json::objectValue:
        return !value.empty();
    }
    return false;
}

void getLenientBool(const Json::Value& object, const char* key, bool& value)
{
    // Needs no Guard, as every JSON type has a result; null sets value to false.
    if (const Json::Value* member = FindMember(object, key))
        value = asLenientBool(*member);
}
