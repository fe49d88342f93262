#pragma once

#include "contacts/Contacts.h"
#include "engine/queues/Call.h"
#include "config/ScriptSource.h"

// The GUI side's state of the one current call and of what goes with it.
// The callback dispatch writes it; call control, button actions and
// scripts read it. GUI thread only.

struct PagingTxState
{
    int state = 0;  // last reported PAGING_TX_STATE, 0 or 1
    bool active = false;
};

struct RecorderState
{
    int id = -1;  // no recorder reported yet
    int state = 0;  // 0 stopped, 1 recording, 2 paused
};

extern Call currentCall;
extern PagingTxState pagingTxState;
extern int registrationState;
extern RecorderState recorderState;
extern int audioErrorCount;
// The contact found for the current peer; forgotten whenever the phone
// book changes, since its entries may move.
extern Contacts::Entry* peerContact;
// Set once a script put its own tray icon: the window's own switching of
// the notification image stops for the rest of the run.
extern bool trayIconFromScript;

// No call, no incoming call and no paging transmission: a new call may start.
bool IsPhoneIdle();

// Runs the configured script name from the profile's scripts folder
// through the main window (handled flag set, not read); an empty name runs
// nothing.
void RunConfiguredScript(int source, int srcId, const AnsiString& name, bool logRun = true);
