#pragma once

#include <string>

namespace Json {
class Value;
}

// Parses the text of one of the stores' files into root: comments allowed
// (skipped, as nothing writes them back). False when the text is not JSON,
// also for nesting deeper than the reader's limit, which jsoncpp reports by
// throwing; never throws.
bool ParseJsonText(const std::string& text, Json::Value& root);
