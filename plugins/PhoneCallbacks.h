/*
 * Declares the functions through which a plugin calls the host. PhoneInterface::Load hands out
 * their addresses once the exports are looked up: log, connection state and key go through
 * SetCallbacks together with the cookie, which is the PhoneInterface pointer itself, and the
 * others go one by one through the setters a plugin chooses to export.
 */
#pragma once

#include "plugins/PhonePluginApi.h"

class QAction;

// The callbacks handed to plugins. Each checks its cookie as a pointer
// under the instances lock before anything is read through it.
struct PhoneCallbacks
{
    static void OnLog(void* cookie, const char* text);
    static void OnConnectState(void* cookie, int state, const char* text);
    static void OnKey(void* cookie, int key, int state);
    static int OnPagingTx(void* cookie, const char* target, const char* filename,
                          const char* codecname);
    static void OnClearDial(void* cookie);
    static int OnGetNumberDescription(void* cookie, const char* number, char* buf, int size);
    static int OnSetVariable(void* cookie, const char* name, const char* value);
    static int OnClearVariable(void* cookie, const char* name);
    static int OnQueuePush(void* cookie, const char* name, const char* value);
    static int OnQueuePop(void* cookie, const char* name, char* buf, int size);
    static int OnQueueClear(void* cookie, const char* name);
    static int OnQueueGetSize(void* cookie, const char* name);
    static int OnRunScriptAsync(void* cookie, const char* text);
    static int OnSetAppStatus(void* cookie, const char* id, int priority, const char* text);
    static void* OnAddTrayMenuItem(void* cookie, void* parent, const char* caption,
                                   CALLBACK_TRAY_MENU_CLICK onClick, void* data);
    // Load gives this one to no plugin: it takes a menu action instead of a cookie.
    static void OnTrayMenuItemClick(QAction* item);
};
