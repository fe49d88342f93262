#pragma once

/*
 * The engine's state for the whole process: the one user agent, the one
 * current call and the one paging transmission of the running engine, and
 * the flags that pass between the GUI thread and the engine thread.
 *
 * The object pointers belong to the engine thread: nothing else reads or
 * writes them. The GUI side only sets the atomic request flags and wakes
 * the loop; whatever a request does to engine objects (closing the current
 * call's state, stopping paging) the engine thread carries out in its next
 * pass.
 */

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "config/UaConf.h"
#include "platform/AnsiString.h"

struct ua;
struct call;
struct paging_tx;

/* Engine thread only; cleared at the start of every initialisation. */
extern struct ua *engineUa;
extern struct call *engineCall;
extern struct paging_tx *enginePagingTx;
extern int engineAccountCount;
extern bool engineStopping; /* the graceful stop of this run was asked */
extern bool engineForced;   /* the forced stop of this run was made */

/* Set by the GUI thread, read by the engine thread. */
extern std::atomic<bool> restartRequested; /* the engine thread clears it */
extern std::atomic<bool> quitRequested;
extern std::atomic<bool> forceStopRequested; /* graceful stop took too long */
/* Set by the engine thread. */
extern std::atomic<bool> engineFinished;
extern std::atomic<bool> codecListReady;
/* Complete before codecListReady is set and never changed afterwards. */
extern std::vector<AnsiString> codecNameList;

/*
 * The settings the engine is built from. The GUI thread hands over a copy
 * (eng_settings_set, at start and at each restart); the engine thread takes
 * it at the beginning of each initialisation, so a run never sees the
 * settings change under it.
 */
struct eng_settings {
	UaConf uaConf;
	std::string profileDir; /* without a trailing '/' */
};
void eng_settings_set(const UaConf &conf, const std::string &profileDir);
/* Engine thread: takes the latest copy into engineSettings. */
void eng_settings_take(void);
/* The copy of the running engine; engine thread only. */
extern struct eng_settings engineSettings;
