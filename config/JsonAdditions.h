#pragma once

#include "platform/AnsiString.h"

#include <json/value.h>

// What the program adds to jsoncpp's document model.
//
// A string value from an AnsiString is jsoncpp's own constructor,
// Json::Value(const std::string&): it copies every byte of the text, also
// embedded NULs, and an empty text gives an empty string value.
//
// The typed readers merge one member of an object into an existing variable:
// a missing key (or a null container) leaves the variable exactly as it was; a
// member holding null sets it to the conversion of null ("", 0, false, 0.0); a
// member whose type the conversion cannot take throws, leaving the variable
// unchanged. A container that is neither an object nor null (a hand-edited file
// with a group of another type) is treated as having no members. While a
// JsonMemberFailures is alive on the thread, a member that cannot be taken is
// noted there instead of thrown.

// Null: ""; string: its bytes; bool: "true" or "false"; any number, array or
// object throws std::runtime_error("Type is not convertible to string").
AnsiString asAString(const Json::Value& value);

// Text readers: same conversion as asAString (a number is not text).
void getAString(const Json::Value& object, const char* key, AnsiString& value);
void getString(const Json::Value& object, const char* key, std::string& value);

// Number and bool readers: jsoncpp's conversions (asInt, asUInt, asBool,
// asDouble), which take numbers of the other kinds when they fit and bools, and
// throw Json::LogicError for strings, arrays, objects and values out of range.
void getInt(const Json::Value& object, const char* key, int& value);
void getUInt(const Json::Value& object, const char* key, unsigned int& value);
void getBool(const Json::Value& object, const char* key, bool& value);
void getDouble(const Json::Value& object, const char* key, double& value);

// The flag rule of the buttons, contacts and history files, which never
// refuses a value: null is false, a bool is itself, a number is true when it
// is not zero, a string, array or object when it is not empty. (jsoncpp's
// asBool throws on strings and containers.)
bool asLenientBool(const Json::Value& value);
void getLenientBool(const Json::Value& object, const char* key, bool& value);
