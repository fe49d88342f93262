#pragma once

#include "plugins/PhoneInterfaceHost.h"
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"

#include <QMenu>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// Stands in for the main window behind the plugin host. Keys and clear-dial
// are counted (and handed to the hooks a test sets), paging and number
// descriptions answer 0, the stores are the real script stores as the
// window's are, and queued scripts and status texts go to the hooks.
class FakePhoneHost : public PhoneInterfaceHost
{
  public:
    std::vector<std::pair<int, int>> keys;
    int cleared = 0;
    std::atomic<int> wakes{0}; // plugin threads wake too
    QMenu* trayMenu = nullptr;
    std::function<void(int key, int state)> onKey;
    std::function<void(int source, int srcId, const AnsiString& text, bool* breakRequest,
                       bool* handled)>
        onRunScript;
    std::function<void(const AnsiString& id, int priority, const AnsiString& text)> onAppStatus;

    void PhoneKey(int key, int state) override
    {
        keys.emplace_back(key, state);
        if (onKey)
            onKey(key, state);
    }
    int PagingTx(const AnsiString&, const AnsiString&, const AnsiString&) override { return 0; }
    void ClearDial() override { cleared++; }
    int GetNumberDescription(const AnsiString&, char*, int) override { return 0; }
    int SetVariable(const AnsiString& name, const AnsiString& value) override
    {
        return ScriptVariables::Set(name, value);
    }
    int ClearVariable(const AnsiString& name) override { return ScriptVariables::Clear(name); }
    void QueuePush(const AnsiString& name, const AnsiString& value) override
    {
        ScriptQueues::Push(name, value);
    }
    int QueuePop(const AnsiString& name, AnsiString& value) override
    {
        return ScriptQueues::Pop(name, value);
    }
    int QueueClear(const AnsiString& name) override { return ScriptQueues::Clear(name); }
    int QueueGetSize(const AnsiString& name) override { return ScriptQueues::GetSize(name); }
    void RunScript(int source, int srcId, const AnsiString& text, bool* breakRequest,
                   bool* handled) override
    {
        if (onRunScript)
            onRunScript(source, srcId, text, breakRequest, handled);
    }
    void SetAppStatus(const AnsiString& id, int priority, const AnsiString& text) override
    {
        if (onAppStatus)
            onAppStatus(id, priority, text);
    }
    void WakePoll() override { wakes++; }
    QMenu* TrayMenu() override { return trayMenu; }
};
