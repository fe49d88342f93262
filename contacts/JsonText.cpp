/*
 * Parses text with a jsoncpp reader built anew for each call, so calls share no state. The
 * parser's error text is dropped: callers learn only success or failure.
 */
#include "contacts/JsonText.h"

#include <exception>
#include <json/reader.h>
#include <json/value.h>
#include <memory>

bool ParseJsonText(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    // Keeping comments would only slow the parse of a large file.
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}
