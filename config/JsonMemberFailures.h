#pragma once

#include <json/value.h>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Lets a merge go on past a member that does not read, so that one value of
// the wrong type in a hand-edited file costs that one setting, not all that
// come after it.
//
// While one is alive on a thread, the typed readers of JsonAdditions.h (and
// every read run through Guard) on that thread do not throw for a member
// whose value their conversion cannot take: the variable keeps its value and
// the member is noted here, named by its path in the document
// ("uaConf.aec", "hotkeyConf[1].modifiers", "Ring.Bellcore[3]"). Without
// one, they throw as always. Scopes may nest; the innermost one notes.
class JsonMemberFailures
{
  public:
    struct Failure
    {
        std::string path;   // the member in the document
        std::string reason; // the conversion's message
    };

    // root: the document the merge reads, whose objects and arrays name the
    // members noted. A container from elsewhere names its members by key
    // alone.
    explicit JsonMemberFailures(const Json::Value& root);
    ~JsonMemberFailures();
    JsonMemberFailures(const JsonMemberFailures&) = delete;
    JsonMemberFailures& operator=(const JsonMemberFailures&) = delete;

    // Runs read, the conversion of member key (or element index) of
    // container; with a scope alive, a conversion that throws is noted in
    // it instead. Memory exhaustion is never swallowed.
    template <typename Read>
    static void Guard(const Json::Value& container, const char* key, Read&& read);
    template <typename Read>
    static void Guard(const Json::Value& container, Json::ArrayIndex index, Read&& read);

    const std::vector<Failure>& Failures() const { return failures; }

    // The members noted, as one line: "uaConf.aec (reason); ..." (at most a
    // few named, then how many more).
    std::string Summary() const;

  private:
    // The step is the member's part of its path (".key" or "[i]"), made
    // only when the read fails.
    template <typename Read, typename Step>
    static void GuardStep(const Json::Value& container, Step&& step, Read&& read);
    static JsonMemberFailures* Current();
    void Note(const Json::Value& container, const std::string& member, const char* reason);

    std::map<const Json::Value*, std::string> paths;
    std::vector<Failure> failures;
    JsonMemberFailures* outer;
};

template <typename Read, typename Step>
void JsonMemberFailures::GuardStep(const Json::Value& container, Step&& step, Read&& read)
{
    JsonMemberFailures* scope = Current();
    if (scope == nullptr) {
        read();
        return;
    }
    try {
        read();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        scope->Note(container, step(), e.what());
    }
}

template <typename Read>
void JsonMemberFailures::Guard(const Json::Value& container, const char* key, Read&& read)
{
    GuardStep(
        container, [key] { return std::string(".") + key; }, std::forward<Read>(read));
}

template <typename Read>
void JsonMemberFailures::Guard(const Json::Value& container, Json::ArrayIndex index, Read&& read)
{
    GuardStep(
        container, [index] { return "[" + std::to_string(index) + "]"; }, std::forward<Read>(read));
}
