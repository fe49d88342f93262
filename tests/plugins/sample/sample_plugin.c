/* A phone plugin for the host's tests, built against the public header
 * only. Every host call is written with its arguments to
 * "<profile>/trace_<file>.txt" (kept in memory until the profile folder
 * arrives). Texts sent with SendMessageText are commands that make
 * callbacks from the calling (GUI) thread or from threads of its own.
 * Variants are chosen at build time: see CMakeLists.txt. */
#define _GNU_SOURCE
#include "plugins/PhonePluginApi.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef IFACE_MAJOR
/* The version written into the description. The host takes 1.0 only, so a build with another
   number here gives a plugin it must turn down. */
#define IFACE_MAJOR 1
#endif
#ifndef IFACE_MINOR
#define IFACE_MINOR 0
#endif
#ifndef RING_SETTING
/* The ring value GetPhoneSettings reports. With 0 the host calls Ring with 0 even while the phone
   rings. */
#define RING_SETTING 1
#endif

/* Keeps a function visible to the host's symbol lookup even when the build hides symbols by
   default. */
#define EXPORT __attribute__((visibility("default")))

/* The plugin's own file name, set by findOwnName. It keeps copies of one build apart in the trace
   folder. */
static char tag[4096] = "unknown";
/* Empty until SetProfileDir. trace() looks at the first character to choose between the file and
   the memory buffer. */
static char tracePath[8300];
static char pending[65536];
/* Guards tracePath and pending, and keeps lines from several threads whole. It is not recursive,
   so trace() must not be called while it is held. */
static pthread_mutex_t traceLock = PTHREAD_MUTEX_INITIALIZER;

/* The host's pointer from SetCallbacks, passed back as the first argument of every callback. */
static void* cookie;
static CALLBACK_LOG cbLog;
static CALLBACK_CONNECT cbConnect;
static CALLBACK_KEY cbKey;
#ifndef ONLY_REQUIRED
/* Filled one at a time by the SETTER functions below. The commands call them directly, so a test
   must send a command only after the host has set its callback. */
static CALLBACK_PAGING_TX cbPaging;
static CALLBACK_CLEAR_DIAL cbClearDial;
static CALLBACK_GET_NUMBER_DESCRIPTION cbDesc;
static CALLBACK_SET_VARIABLE cbSetVar;
static CALLBACK_CLEAR_VARIABLE cbClearVar;
static CALLBACK_QUEUE_PUSH cbPush;
static CALLBACK_QUEUE_POP cbPop;
static CALLBACK_QUEUE_CLEAR cbQClear;
static CALLBACK_QUEUE_GET_SIZE cbQSize;
static CALLBACK_RUN_SCRIPT_ASYNC cbScript;
static CALLBACK_SET_APP_STATUS cbStatus;
static CALLBACK_ADD_TRAY_MENU_ITEM cbTray;
#endif

static void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/* The file is opened and closed for each line, so a test can read a line as soon as the call that
   wrote it has returned. Text beyond 2047 characters is cut. */
static void trace(const char* fmt, ...)
{
    char line[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    pthread_mutex_lock(&traceLock);
    if (tracePath[0]) {
        FILE* f = fopen(tracePath, "a");
        if (f) {
            fprintf(f, "%s\n", line);
            fclose(f);
        }
    } else if (strlen(pending) + strlen(line) + 2 < sizeof(pending)) {
        /* The 2 in the check above is for the newline and the closing zero: with 100 bytes stored,
           a line of 10 needs 112. A line that does not fit is left out whole. */
        strcat(pending, line);
        strcat(pending, "\n");
    }
    pthread_mutex_unlock(&traceLock);
}

static char ownPath[4096];

#if defined(HANG_IN_DESCRIPTION) || defined(HANG_IN_CONNECT)
/* A device that never answers: the calling thread never comes back. A file
 * "<our file>.hanging" tells the test that it is held now. */
static void hang(void)
{
    char marker[sizeof(ownPath) + 16];
    snprintf(marker, sizeof(marker), "%s.hanging", ownPath);
    FILE* f = fopen(marker, "w");
    if (f)
        fclose(f);
    /* volatile makes the compiler read the value on each turn, so it cannot drop the loop or
       assume that it ends. */
    volatile int spin = 1;
    while (spin) {
    }
}
#endif

/* The host loads us through an open descriptor; its link names our file. */
__attribute__((constructor)) static void findOwnName(void)
{
    Dl_info info;
    char target[4096];
    /* On failure the tag stays "unknown" and ownPath stays empty. */
    if (!dladdr((void*)findOwnName, &info) || !info.dli_fname)
        return;
    /* readlink adds no closing zero, so one byte is kept free for it. When the library was opened
       by its plain path this returns -1, and the path from dladdr is used as it is. */
    ssize_t n = readlink(info.dli_fname, target, sizeof(target) - 1);
    const char* path = info.dli_fname;
    if (n > 0) {
        target[n] = 0;
        path = target;
    }
    snprintf(ownPath, sizeof(ownPath), "%s", path);
    const char* slash = strrchr(path, '/');
    snprintf(tag, sizeof(tag), "%s", slash ? slash + 1 : path);
}

#ifndef NO_DESCRIPTION
EXPORT void GetPhoneInterfaceDescription(struct PhoneInterfaceDescription* d)
{
    /* Written before the fields are overwritten, so the trace shows the version the host passed
       in. */
    trace("GetPhoneInterfaceDescription %d %d", d->majorVersion, d->minorVersion);
#ifdef HANG_IN_DESCRIPTION
    hang();
#endif
    d->majorVersion = IFACE_MAJOR;
    d->minorVersion = IFACE_MINOR;
}
#endif

EXPORT int SetCallbacks(void* c, CALLBACK_LOG lg, CALLBACK_CONNECT cn, CALLBACK_KEY k)
{
    cookie = c;
    cbLog = lg;
    cbConnect = cn;
    cbKey = k;
    trace("SetCallbacks %p", c);
    return 0;
}

#ifndef NO_SHOW_SETTINGS
EXPORT void ShowSettings(void)
{
    trace("ShowSettings");
}
#endif

EXPORT int GetPhoneCapabilities(struct PhoneCapabilities* caps)
{
    /* Shows the word as the host sent it; the answer replaces it just below. */
    trace("GetPhoneCapabilities %d", caps->word0);
    caps->word0 = 7;
    caps->word1 = 7;
    return 0;
}

/* Threads started by commands; Disconnect waits for them. */
static pthread_t threads[8];
static int threadCount;

/* A heap copy of the command, because the caller's text need not outlive the call. The new thread
   owns it and frees it. */
struct job
{
    char cmd[512];
};

static int runCommand(const char* cmd);

static void* threadMain(void* arg)
{
    struct job* j = arg;
    int res = runCommand(j->cmd);
    trace("Thread %s -> %d", j->cmd, res);
    free(j);
    return NULL;
}

static void startThread(const char* cmd)
{
    struct job* j = calloc(1, sizeof(*j));
    /* With all 8 slots in use the command is dropped without a trace line. free(NULL) does
       nothing, so one branch serves both cases. */
    if (!j || threadCount >= 8) {
        free(j);
        return;
    }
    snprintf(j->cmd, sizeof(j->cmd), "%s", cmd);
    /* Counted only on success, so joinThreads never joins an empty slot. If no thread started,
       nobody else would free the job. */
    if (pthread_create(&threads[threadCount], NULL, threadMain, j) == 0)
        threadCount++;
    else
        free(j);
}

static void joinThreads(void)
{
    for (int i = 0; i < threadCount; i++)
        pthread_join(threads[i], NULL);
    threadCount = 0;
}

#ifndef ONLY_REQUIRED
/* data is one of the string literals given at registration, such as "one". It lives inside this
   library, so a click can be delivered only while the library is loaded. */
static void onTrayClick(void* data)
{
    trace("Click %s", (const char*)data);
}
#endif

EXPORT int Connect(void)
{
    trace("Connect");
#ifdef HANG_IN_CONNECT
    hang();
#endif
#ifdef CONNECT_KEY
    /* Comes before the connect report and the menu items. The host's key handler thus runs in the
       middle of the load, and the rest of Connect must still be able to run after it. */
    cbKey(cookie, CONNECT_KEY, 1);
#endif
    if (cbConnect)
        cbConnect(cookie, 1, "Connected");
#ifndef ONLY_REQUIRED
    if (cbTray) {
        void* a = cbTray(cookie, NULL, "one", onTrayClick, "one");
        void* b = cbTray(cookie, NULL, "two", onTrayClick, "two");
        trace("Tray %d %d", a != NULL, b != NULL);
    }
#endif
    return 0;
}

EXPORT int Disconnect(void)
{
    /* Joined first, so that no thread of ours is still running library code when the host unloads
       it. */
    joinThreads();
    trace("Disconnect");
    return 0;
}

#ifndef ONLY_REQUIRED
/* A command the next broadcast call runs once, from inside that call. */
static char onBroadcast[512];

/* The command is copied and cleared before it runs, so a broadcast caused by the command itself
   finds nothing to do. The arguments of trace are evaluated first, so the line appears after the
   command has finished and the lock is not held meanwhile. */
static void runOnBroadcast(void)
{
    char cmd[sizeof(onBroadcast)];
    if (!onBroadcast[0])
        return;
    memcpy(cmd, onBroadcast, sizeof(cmd));
    onBroadcast[0] = 0;
    trace("Broadcast runs %s -> %d", cmd, runCommand(cmd));
}

EXPORT int GetPhoneSettings(struct PhoneSettings* s)
{
    trace("GetPhoneSettings %d", s->ring);
    s->ring = RING_SETTING;
    /* A marker the host must keep and return: SavePhoneSettings traces "1 42" when both fields
       came back unchanged. */
    s->pluginData = 42;
    return 0;
}

EXPORT int SavePhoneSettings(struct PhoneSettings* s)
{
    trace("SavePhoneSettings %d %d", s->ring, s->pluginData);
    return 0;
}

EXPORT int SetRegistrationState(int state)
{
    /* Traced before the armed command runs, as in the other broadcasts, so the call is on record
       even if that command gets this plugin unloaded. */
    trace("SetRegistrationState %d", state);
    runOnBroadcast();
    return 0;
}

EXPORT int SetCallState(int state, const char* display)
{
    trace("SetCallState %d %s", state, display);
    runOnBroadcast();
    return 0;
}

EXPORT int Ring(int state)
{
    trace("Ring %d", state);
    runOnBroadcast();
    return 0;
}

EXPORT int SetAudioError(void)
{
    trace("SetAudioError");
    runOnBroadcast();
    return 0;
}

EXPORT int SetProfileDir(const char* dir)
{
    /* Held from setting the path until the buffer is emptied, so a line from another thread cannot
       slip into the file ahead of the older buffered ones. */
    pthread_mutex_lock(&traceLock);
    snprintf(tracePath, sizeof(tracePath), "%s/trace_%s.txt", dir, tag);
    FILE* f = fopen(tracePath, "a");
    if (f) {
        fputs(pending, f);
        fclose(f);
    }
    pending[0] = 0;
    pthread_mutex_unlock(&traceLock);
    /* Must follow the unlock, because trace() takes the same lock. */
    trace("SetProfileDir %s", dir);
    runOnBroadcast();
    return 0;
}

/* #name turns the function's name into text, so SetQueuePopCallback traces exactly
   "SetQueuePopCallback". */
#define SETTER(name, type, var)                                                                    \
    EXPORT void name(type cb)                                                                      \
    {                                                                                              \
        var = cb;                                                                                  \
        trace(#name);                                                                              \
    }
SETTER(SetPagingTxCallback, CALLBACK_PAGING_TX, cbPaging)
SETTER(SetClearDialCallback, CALLBACK_CLEAR_DIAL, cbClearDial)
SETTER(SetGetNumberDescriptionCallback, CALLBACK_GET_NUMBER_DESCRIPTION, cbDesc)
SETTER(SetSetVariableCallback, CALLBACK_SET_VARIABLE, cbSetVar)
SETTER(SetClearVariableCallback, CALLBACK_CLEAR_VARIABLE, cbClearVar)
SETTER(SetQueuePushCallback, CALLBACK_QUEUE_PUSH, cbPush)
SETTER(SetQueuePopCallback, CALLBACK_QUEUE_POP, cbPop)
SETTER(SetQueueClearCallback, CALLBACK_QUEUE_CLEAR, cbQClear)
SETTER(SetQueueGetSizeCallback, CALLBACK_QUEUE_GET_SIZE, cbQSize)
SETTER(SetRunScriptAsyncCallback, CALLBACK_RUN_SCRIPT_ASYNC, cbScript)
SETTER(SetAddTrayMenuItemCallback, CALLBACK_ADD_TRAY_MENU_ITEM, cbTray)
SETTER(SetCallbackSetAppStatus, CALLBACK_SET_APP_STATUS, cbStatus)

EXPORT int SendMessageText(const char* text)
{
    trace("SendMessageText %s", text);
    return runCommand(text);
}
#endif

/* Commands: "<verb> <args>", longer verbs tested before their prefixes; a verb with a leading "t"
 * runs the same command on a thread of the plugin's own (joined before the result). */
static int runCommand(const char* cmd)
{
    /* Each 256 bytes, to match the %255 limits in the formats plus the closing zero. The casts
       below keep builds without the optional commands free of unused-variable warnings. */
    char a[256] = "", b[256] = "", c[256] = "";
    (void)b;
    (void)c;
    int n = 0, m = 0;

    /* "t:key 5 1" runs "key 5 1" on a new thread. The caller gets 0 in any case; the command's own
       result is in the trace line "Thread key 5 1 -> 0". */
    if (cmd[0] == 't' && cmd[1] == ':') {
        startThread(cmd + 2);
        joinThreads();
        return 0;
    }
    if (cmd[0] == 'T' && cmd[1] == ':') { /* two threads at once */
        startThread(cmd + 2);
        startThread(cmd + 2);
        joinThreads();
        return 0;
    }
    /* Both numbers must be there: "key 5" gives a count of 1 and falls through to -100. */
    if (sscanf(cmd, "key %d %d", &n, &m) == 2) {
        cbKey(cookie, n, m);
        return 0;
    }
    if (sscanf(cmd, "log %255[^\n]", a) == 1) {
        cbLog(cookie, a);
        return 0;
    }
    if (sscanf(cmd, "state %d %255[^\n]", &n, a) == 2) {
        cbConnect(cookie, n, a);
        return 0;
    }
#ifndef ONLY_REQUIRED
    /* Stores the rest of the line for runOnBroadcast, so "onbroadcast key 1 1" arms "key 1 1". A
       later one replaces it. */
    if (sscanf(cmd, "onbroadcast %511[^\n]", onBroadcast) == 1)
        return 0;
    if (strcmp(cmd, "cleardial") == 0) {
        cbClearDial(cookie);
        return 0;
    }
    if (sscanf(cmd, "var %255s %255[^\n]", a, b) == 2)
        return cbSetVar(cookie, a, b);
    if (sscanf(cmd, "clearvar %255s", a) == 1)
        return cbClearVar(cookie, a);
    /* Has to come before "push": that format would also match "pushmany q 3", reading "many" as
       the queue and "q 3" as the value. */
    if (sscanf(cmd, "pushmany %255s %d", a, &n) == 2) {
        char v[64];
        for (int i = 0; i < n; i++) {
            /* Thread id and counter make each value unique and let a test check the order within
               each thread when two push at once. */
            snprintf(v, sizeof(v), "%lx-%d", (unsigned long)pthread_self(), i);
            cbPush(cookie, a, v);
        }
        return 0;
    }
    if (sscanf(cmd, "push %255s %255[^\n]", a, b) == 2)
        return cbPush(cookie, a, b);
    if (sscanf(cmd, "pop %255s %d", a, &n) == 2) {
        char buf[64];
        /* Bytes the callback leaves alone stay 'x', which shows in the trace how much it wrote. n
           is the size told to the host, so commands must keep it within the 64 bytes. */
        memset(buf, 'x', sizeof(buf));
        int res = cbPop(cookie, a, buf, n);
        buf[sizeof(buf) - 1] = 0;
        trace("Pop %d [%s]", res, buf);
        return res;
    }
    if (sscanf(cmd, "qclear %255s", a) == 1)
        return cbQClear(cookie, a);
    if (sscanf(cmd, "qsize %255s", a) == 1)
        return cbQSize(cookie, a);
    if (sscanf(cmd, "script %255[^\n]", a) == 1)
        return cbScript(cookie, a);
    /* The text is optional: with only two fields read, b stays empty and is passed that way. */
    if (sscanf(cmd, "status %255s %d %255[^\n]", a, &n, b) >= 2)
        return cbStatus(cookie, a, n, b);
    if (sscanf(cmd, "paging %255s %255s %255s", a, b, c) == 3)
        return cbPaging(cookie, a, b, c);
    /* A NULL argument cannot be written in a text command, so it has a verb of its own. */
    if (strcmp(cmd, "pagingnull") == 0)
        return cbPaging(cookie, "127.0.0.1:4000", NULL, "PCMU");
    if (sscanf(cmd, "desc %255s %d", a, &n) == 2) {
        char buf[64];
        memset(buf, 'x', sizeof(buf));
        int res = cbDesc(cookie, a, buf, n);
        buf[sizeof(buf) - 1] = 0;
        trace("Desc %d [%s]", res, buf);
        return res;
    }
    /* Tests a non-null parent. It must stand before "tray", whose format would read "traysub" as
       an item called "sub". */
    if (strcmp(cmd, "traysub") == 0)
        return cbTray(cookie, (void*)1, "sub", onTrayClick, "sub") ? 1 : 0;
    if (sscanf(cmd, "tray %255s", a) == 1)
        return cbTray(cookie, NULL, a, onTrayClick, "cmd") ? 1 : 0;
#endif
    /* The verb is unknown, its arguments are incomplete, or this build leaves out the optional
       commands. */
    return -100;
}
