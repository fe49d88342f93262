#pragma once

#include "buttons/ButtonConf.h"

#include <json/value.h>

// One button record as an object of the buttons file.

// Merges the members of object into conf, in a fixed member order. A missing
// member keeps the field; a value out of its field's range is ignored. A member
// of a kind its field cannot take throws (std::exception), and the members
// read before it stay stored, so a cut or hand-broken file keeps what it gave.
void ReadButtonConf(const Json::Value& object, ButtonConf& conf);

// Every member, except the audio module and device of the other direction:
// "audioRx*" only for Switch audio source, "audioTx*" only for Switch audio
// output buttons.
Json::Value ButtonConfToJson(const ButtonConf& conf);
