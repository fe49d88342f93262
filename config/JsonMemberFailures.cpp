#include "config/JsonMemberFailures.h"

#include <utility>

namespace {

thread_local JsonMemberFailures* current = nullptr;

// How many members the summary names; a file with more bad members than that
// is named by its first ones and a count, so the log line stays readable.
constexpr size_t kNamedInSummary = 8;

} // namespace

JsonMemberFailures::JsonMemberFailures(const Json::Value& root) : outer(current)
{
    // Every container gets its path, walked without recursion: the document
    // may nest as deep as the parser allows.
    std::vector<std::pair<const Json::Value*, std::string>> pending;
    const auto container = [](const Json::Value& v) { return v.isObject() || v.isArray(); };
    if (container(root))
        pending.emplace_back(&root, std::string());
    while (!pending.empty()) {
        auto [value, path] = std::move(pending.back());
        pending.pop_back();
        if (value->isObject()) {
            for (auto it = value->begin(); it != value->end(); ++it) {
                if (container(*it))
                    pending.emplace_back(&*it, (path.empty() ? "" : path + ".") + it.name());
            }
        } else {
            for (Json::ArrayIndex i = 0; i < value->size(); ++i) {
                if (container((*value)[i]))
                    pending.emplace_back(&(*value)[i], path + "[" + std::to_string(i) + "]");
            }
        }
        paths.emplace(value, std::move(path));
    }
    current = this;
}

JsonMemberFailures::~JsonMemberFailures()
{
    current = outer;
}

JsonMemberFailures* JsonMemberFailures::Current()
{
    return current;
}

void JsonMemberFailures::Note(const Json::Value& container, const std::string& member,
                              const char* reason)
{
    const auto it = paths.find(&container);
    std::string path = it == paths.end() ? std::string() : it->second;
    if (path.empty() && !member.empty() && member[0] == '.')
        path = member.substr(1);
    else
        path += member;
    failures.push_back({std::move(path), reason ? reason : ""});
}

std::string JsonMemberFailures::Summary() const
{
    std::string text;
    for (size_t i = 0; i < failures.size() && i < kNamedInSummary; ++i) {
        if (i > 0)
            text += "; ";
        text += failures[i].path + " (" + failures[i].reason + ")";
    }
    if (failures.size() > kNamedInSummary)
        text += "; and " + std::to_string(failures.size() - kNamedInSummary) + " more";
    return text;
}
