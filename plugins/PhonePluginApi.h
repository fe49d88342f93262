/* Vorn phone plugin interface 1.0: what a telephone-device plugin (a
 * handset, a headset, a USB phone, a keypad) exports and what the host
 * hands back to it. This header compiles as C and as C++.
 *
 * A plugin is a 64-bit shared object "<name>.so" in the "phone" folder of
 * the profile directory. Every export and every callback uses the C
 * calling convention; exports are looked up by the plain names below.
 * Texts are NUL-terminated UTF-8; a text the host passes is valid only for
 * the duration of the call. A null text passed to a callback counts as the
 * empty text.
 *
 * Calling order after loading: SetCallbacks, GetPhoneCapabilities, the
 * callback setters that are exported (SetPagingTxCallback ...
 * SetAddTrayMenuItemCallback), SetCallbackSetAppStatus, GetPhoneSettings,
 * SetProfileDir, Connect. From SetCallbacks on the cookie is valid; Connect
 * is the place to add tray-menu items. Before unloading the host removes
 * the plugin's tray items and calls Disconnect; at program exit it then
 * calls SavePhoneSettings. Disconnect must stop every thread the plugin
 * started: after it returns the plugin makes no further callback.
 *
 * Threads: the host calls every export on its GUI thread. A plugin may
 * call the log, connection-state, variable, queue, run-script and status
 * callbacks from any thread. The key and clear-dial callbacks made from
 * another thread are carried over to the GUI thread in order; the paging
 * and number-description callbacks and the tray-menu callback work only
 * on the GUI thread (from inside a host call) and refuse other threads.
 *
 * PhoneSettings: a plugin that does not export GetPhoneSettings starts
 * with ring = 1 (it receives the ring state as it is).
 */
#ifndef VORN_PHONE_PLUGIN_API_H
#define VORN_PHONE_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PHONE_INTERFACE_MAJOR 1
#define PHONE_INTERFACE_MINOR 0

/* Filled by GetPhoneInterfaceDescription; the host zeroes it first and
 * lists the plugin only for exactly 1.0. */
struct PhoneInterfaceDescription
{
    int32_t majorVersion;
    int32_t minorVersion;
};

/* The plugin's own 8 bytes; the host zeroes the first word before
 * GetPhoneCapabilities and reads nothing of it. */
struct PhoneCapabilities
{
    int32_t word0;
    int32_t word1;
};

/* ring 0: every Ring call carries 0; other values: the ring state as it
 * is. pluginData is kept by the host and handed back unchanged. */
struct PhoneSettings
{
    int32_t ring;
    int32_t pluginData;
};

#ifdef __cplusplus
static_assert(sizeof(PhoneInterfaceDescription) == 8, "8-byte record");
static_assert(sizeof(PhoneCapabilities) == 8, "8-byte record");
static_assert(sizeof(PhoneSettings) == 8, "8-byte record");
#else
_Static_assert(sizeof(struct PhoneInterfaceDescription) == 8, "8-byte record");
_Static_assert(sizeof(struct PhoneCapabilities) == 8, "8-byte record");
_Static_assert(sizeof(struct PhoneSettings) == 8, "8-byte record");
#endif

/* Key codes of the key callback: 0..9 digits, 10 "*", 11 "#", 12 hook
 * (state 1 hangs up, any other state answers), 13 call the dial text,
 * 14 clear (rejects a ringing call, else deletes the last dial
 * character). State 0 (released) is ignored for every key but 12. */
enum
{
    PHONE_KEY_STAR = 10,
    PHONE_KEY_HASH = 11,
    PHONE_KEY_HOOK = 12,
    PHONE_KEY_CALL = 13,
    PHONE_KEY_CLEAR = 14
};

/* Host callbacks; the first argument is always the cookie of SetCallbacks.
 * Results for a cookie of no loaded plugin ("invalid") and for a host
 * without a handler ("no handler") are given with each. */

/* Writes the text to the log as it is (no line end added). */
typedef void (*CALLBACK_LOG)(void* cookie, const char* text);
/* Records the plugin's connection state and its text. */
typedef void (*CALLBACK_CONNECT)(void* cookie, int state, const char* text);
/* A device key, see the key codes above. */
typedef void (*CALLBACK_KEY)(void* cookie, int key, int state);
/* Streams a WAV file by RTP to "host:port". -1 filename null, or a call
 * or paging running; -2 invalid cookie; -3 no handler (also off the GUI
 * thread); 0 started. */
typedef int (*CALLBACK_PAGING_TX)(void* cookie, const char* target, const char* filename,
                                  const char* codecname);
/* Empties the dial text. */
typedef void (*CALLBACK_CLEAR_DIAL)(void* cookie);
/* The contact name of a number (empty when none) into buf: at most size-1
 * bytes and a NUL; buf untouched when size < 1. -1 invalid cookie; -2 no
 * handler (also off the GUI thread); 0 done. */
typedef int (*CALLBACK_GET_NUMBER_DESCRIPTION)(void* cookie, const char* number, char* buf,
                                               int size);
/* Shared script variables and queues: -1 invalid cookie; -2 no handler. */
typedef int (*CALLBACK_SET_VARIABLE)(void* cookie, const char* name, const char* value);
typedef int (*CALLBACK_CLEAR_VARIABLE)(void* cookie, const char* name);
typedef int (*CALLBACK_QUEUE_PUSH)(void* cookie, const char* name, const char* value);
/* Otherwise 0 popped, -1 no such queue, -2 queue empty; buf receives the
 * value (or the empty text) cut to size-1 bytes, NUL-filled up to and
 * including buf[size-1]; untouched when size < 1. */
typedef int (*CALLBACK_QUEUE_POP)(void* cookie, const char* name, char* buf, int size);
/* Otherwise 0 cleared, -1 no such queue. */
typedef int (*CALLBACK_QUEUE_CLEAR)(void* cookie, const char* name);
/* Otherwise the number of waiting values (0 for no such queue). */
typedef int (*CALLBACK_QUEUE_GET_SIZE)(void* cookie, const char* name);
/* Queues a Lua text to run later on the GUI thread, one text per 60 ms.
 * -1 invalid cookie or 1000 texts waiting; 0 queued. */
typedef int (*CALLBACK_RUN_SCRIPT_ASYNC)(void* cookie, const char* script);
/* Sets the status text of an id later on the GUI thread; an empty text
 * removes it. -1 invalid cookie or 1000 entries waiting; 0 queued. */
typedef int (*CALLBACK_SET_APP_STATUS)(void* cookie, const char* id, int priority,
                                       const char* text);
/* Called on the GUI thread with its data pointer when the item is clicked. */
typedef void (*CALLBACK_TRAY_MENU_CLICK)(void* data);
/* Adds an item above "Exit" in the tray menu. parent must be null. The
 * item's handle, or null (invalid cookie, not the GUI thread, parent set). */
typedef void* (*CALLBACK_ADD_TRAY_MENU_ITEM)(void* cookie, void* parent, const char* caption,
                                             CALLBACK_TRAY_MENU_CLICK onClick, void* data);

/* The 26 exports, as pointer types for the host's lookups. */
typedef void (*pfGetPhoneInterfaceDescription)(struct PhoneInterfaceDescription* desc);
typedef int (*pfSetCallbacks)(void* cookie, CALLBACK_LOG onLog, CALLBACK_CONNECT onConnect,
                              CALLBACK_KEY onKey);
typedef void (*pfShowSettings)(void);
typedef int (*pfGetPhoneCapabilities)(struct PhoneCapabilities* caps);
typedef int (*pfConnect)(void);
typedef int (*pfDisconnect)(void);
typedef int (*pfGetPhoneSettings)(struct PhoneSettings* settings);
typedef int (*pfSavePhoneSettings)(struct PhoneSettings* settings);
typedef int (*pfSetRegistrationState)(int state);
typedef int (*pfSetCallState)(int state, const char* display);
typedef int (*pfRing)(int state);
typedef int (*pfSendMessageText)(const char* text);
typedef void (*pfSetPagingTxCallback)(CALLBACK_PAGING_TX cb);
typedef void (*pfSetClearDialCallback)(CALLBACK_CLEAR_DIAL cb);
typedef void (*pfSetGetNumberDescriptionCallback)(CALLBACK_GET_NUMBER_DESCRIPTION cb);
typedef void (*pfSetSetVariableCallback)(CALLBACK_SET_VARIABLE cb);
typedef void (*pfSetClearVariableCallback)(CALLBACK_CLEAR_VARIABLE cb);
typedef void (*pfSetQueuePushCallback)(CALLBACK_QUEUE_PUSH cb);
typedef void (*pfSetQueuePopCallback)(CALLBACK_QUEUE_POP cb);
typedef void (*pfSetQueueClearCallback)(CALLBACK_QUEUE_CLEAR cb);
typedef void (*pfSetQueueGetSizeCallback)(CALLBACK_QUEUE_GET_SIZE cb);
typedef int (*pfSetAudioError)(void);
typedef int (*pfSetProfileDir)(const char* dir);
typedef void (*pfSetRunScriptAsyncCallback)(CALLBACK_RUN_SCRIPT_ASYNC cb);
typedef void (*pfSetAddTrayMenuItemCallback)(CALLBACK_ADD_TRAY_MENU_ITEM cb);
typedef void (*pfSetCallbackSetAppStatus)(CALLBACK_SET_APP_STATUS cb);

#ifdef __cplusplus
}
#endif

#endif /* VORN_PHONE_PLUGIN_API_H */
