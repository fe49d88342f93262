/*
 * Defines the call state as global variables that start out as no call, and passes configured
 * scripts to the main window while it exists.
 */
#include "app/CallState.h"

#include "app/FormMain.h"

Call currentCall;
PagingTxState pagingTxState;
int registrationState = 0;
RecorderState recorderState;
int audioErrorCount = 0;
Contacts::Entry* peerContact = nullptr;
bool trayIconFromScript = false;

bool IsPhoneIdle()
{
    return currentCall.uri.empty() && !currentCall.incoming && !pagingTxState.active;
}

void RunConfiguredScript(int source, int srcId, const AnsiString& name, bool logRun)
{
    if (name.empty() || !frmMain)
        return;
    // The flag goes in by pointer, so a local variable has to receive the script's answer.
    bool handled = true;
    frmMain->RunNamedScript(source, srcId, name, &handled, logRun);
}
