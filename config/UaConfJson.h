#pragma once

#include "config/UaConf.h"

#include <json/value.h>

// The engine configuration's share of the settings file: the "uaConf" group
// and the root's "Accounts" array. Reading is a merge: a missing key keeps the
// field's current value, a value out of its range is ignored, and a value of a
// type its field cannot take throws the JSON library's conversion exception
// (the caller catches it; what was merged before the failing key stays), or,
// with a JsonMemberFailures in scope, keeps its field and is noted there.

// Fills "uaConf" (without accounts and contacts, which are never stored) and
// "Accounts" (every account; a hidden text is left out, its hide_ flag kept).
void UaConfToJson(const UaConf& conf, Json::Value& uaConf, Json::Value& accounts);

// Merges the "uaConf" group. `info` holds "FileVersionMS" and "FileVersionLS"
// of the version that wrote the document: pass the settings' info as just
// merged (or as it stood, when the document had none), not merely the
// document's own "info" member, or a patch without "info" would count as an
// old file. A null `info` counts as version 0, which is older than 0.1.59.5:
// then the ring path takes the alert path's module and device instead of the
// document's "audioCfgRing".
void UaConfFromJson(UaConf& conf, const Json::Value& uaConf, const Json::Value& info);

// Merges the "Accounts" array: `accounts` is first cut (or grown) to exactly
// one account, then the array's first element, when there is one, is merged
// into it. Further elements are never read.
void UaConfAccountsFromJson(UaConf& conf, const Json::Value& accounts);
