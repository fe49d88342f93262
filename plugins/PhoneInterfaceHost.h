#pragma once

#include "platform/AnsiString.h"

class QMenu;

// What the phone plugin host needs of the main window: where the plugins'
// keys, dial and paging requests, contact names, shared script stores,
// queued scripts and status texts go, and the tray menu their items join.
// The window implements it (an adapter it owns) and registers it with
// PhoneInterface::HostRegistration; without a host registered, each
// plugin callback gives its "no handler" result.
class PhoneInterfaceHost
{
  public:
    virtual ~PhoneInterfaceHost() = default;

    // GUI thread. A key of the plugin's device (the key codes of
    // PhonePluginApi.h).
    virtual void PhoneKey(int key, int state) = 0;
    // Starts paging to target from a wave file; 0 started.
    virtual int PagingTx(const AnsiString& target, const AnsiString& file,
                         const AnsiString& codec) = 0;
    virtual void ClearDial() = 0;
    // The phone book's description of a number into buf (size bytes with
    // its NUL); 0 found.
    virtual int GetNumberDescription(const AnsiString& number, char* buf, int size) = 0;

    // Any thread: the script variables and queues, which lock themselves.
    virtual int SetVariable(const AnsiString& name, const AnsiString& value) = 0;
    virtual int ClearVariable(const AnsiString& name) = 0;
    virtual void QueuePush(const AnsiString& name, const AnsiString& value) = 0;
    virtual int QueuePop(const AnsiString& name, AnsiString& value) = 0;
    virtual int QueueClear(const AnsiString& name) = 0;
    virtual int QueueGetSize(const AnsiString& name) = 0;

    // GUI thread, from the poll: one queued plugin script (source type,
    // source id, text, break flag, handled flag), one queued status text.
    virtual void RunScript(int source, int srcId, const AnsiString& text, bool* breakRequest,
                           bool* handled) = 0;
    virtual void SetAppStatus(const AnsiString& id, int priority, const AnsiString& text) = 0;
    // Any thread: a script or status text was queued, so that an idle GUI
    // thread starts polling again.
    virtual void WakePoll() = 0;

    // GUI thread: the menu plugins' tray items go into, above its last
    // item; null for none.
    virtual QMenu* TrayMenu() = 0;
};
