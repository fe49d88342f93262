#include "app/CallState.h"

#include "app/FormMain.h"
#include "app/ScriptFile.h"

Call currentCall;
PagingTxState pagingTxState;
int registrationState = 0;
RecorderState recorderState;
int audioErrorCount = 0;
Contacts::Entry* peerContact = nullptr;
bool trayIconSetByScript = false;

bool IsPhoneIdle()
{
    return currentCall.uri.empty() && !currentCall.incoming && !pagingTxState.active;
}

void RunConfiguredScript(int source, int srcId, const AnsiString& name, bool logRun)
{
    if (name.empty() || !frmMain)
        return;
    AnsiString path;
    if (!ScriptFilePath(name, path))
        return;
    bool handled = false;
    frmMain->RunScript(source, srcId, path, &handled, logRun);
}
