#include "config/Mutex.h"
#include "config/ScopedLock.h"
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"

#include <deque>
#include <map>

namespace {

// Function-local statics: built on first use, so a plugin thread that calls
// in during start-up never meets an unconstructed store.
struct VariableStore
{
    Mutex mutex;
    std::map<AnsiString, AnsiString> values;
};

struct QueueStore
{
    Mutex mutex;
    std::map<AnsiString, std::deque<AnsiString>> queues;
};

VariableStore& Variables()
{
    static VariableStore store;
    return store;
}

QueueStore& Queues()
{
    static QueueStore store;
    return store;
}

} // namespace

int ScriptVariables::Set(const AnsiString& name, const AnsiString& value)
{
    VariableStore& s = Variables();
    ScopedLock<Mutex> lock(s.mutex);
    s.values[name] = value;
    return 0;
}

AnsiString ScriptVariables::Get(const AnsiString& name, bool& isSet)
{
    VariableStore& s = Variables();
    ScopedLock<Mutex> lock(s.mutex);
    auto it = s.values.find(name);
    isSet = it != s.values.end();
    return isSet ? it->second : AnsiString();
}

int ScriptVariables::Clear(const AnsiString& name)
{
    VariableStore& s = Variables();
    ScopedLock<Mutex> lock(s.mutex);
    s.values.erase(name);
    return 0;
}

void ScriptVariables::ClearAll()
{
    VariableStore& s = Variables();
    ScopedLock<Mutex> lock(s.mutex);
    s.values.clear();
}

void ScriptQueues::Push(const AnsiString& name, const AnsiString& value)
{
    QueueStore& s = Queues();
    ScopedLock<Mutex> lock(s.mutex);
    s.queues[name].push_back(value);
}

int ScriptQueues::Pop(const AnsiString& name, AnsiString& value)
{
    QueueStore& s = Queues();
    ScopedLock<Mutex> lock(s.mutex);
    auto it = s.queues.find(name);
    if (it == s.queues.end())
        return -1;
    if (it->second.empty())
        return -2;
    value = std::move(it->second.front());
    it->second.pop_front();
    return 0;
}

int ScriptQueues::Clear(const AnsiString& name)
{
    QueueStore& s = Queues();
    ScopedLock<Mutex> lock(s.mutex);
    return s.queues.erase(name) ? 0 : -1;
}

int ScriptQueues::GetSize(const AnsiString& name)
{
    QueueStore& s = Queues();
    ScopedLock<Mutex> lock(s.mutex);
    auto it = s.queues.find(name);
    return it == s.queues.end() ? 0 : static_cast<int>(it->second.size());
}
