#include "app/MainWindowPhoneHost.h"

#include "app/AppStatus.h"
#include "app/FormMain.h"
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"

#include <QMetaObject>

MainWindowPhoneHost::MainWindowPhoneHost(TfrmMain& window, QMenu* trayMenu)
    : w_(window), trayMenu_(trayMenu), registration_(*this)
{
}

void MainWindowPhoneHost::PhoneKey(int key, int state)
{
    w_.OnPhoneKey(key, state);
}

int MainWindowPhoneHost::PagingTx(const AnsiString& target, const AnsiString& file,
                                  const AnsiString& codec)
{
    return w_.OnPhonePagingTx(target, file, codec);
}

void MainWindowPhoneHost::ClearDial()
{
    w_.OnPhoneClearDial();
}

int MainWindowPhoneHost::GetNumberDescription(const AnsiString& number, char* buf, int size)
{
    return w_.OnPhoneGetNumberDescription(number, buf, size);
}

// The store forwarders may run on plugin threads: the stores lock.
int MainWindowPhoneHost::SetVariable(const AnsiString& name, const AnsiString& value)
{
    return ScriptVariables::Set(name, value);
}

int MainWindowPhoneHost::ClearVariable(const AnsiString& name)
{
    return ScriptVariables::Clear(name);
}

void MainWindowPhoneHost::QueuePush(const AnsiString& name, const AnsiString& value)
{
    ScriptQueues::Push(name, value);
}

int MainWindowPhoneHost::QueuePop(const AnsiString& name, AnsiString& value)
{
    return ScriptQueues::Pop(name, value);
}

int MainWindowPhoneHost::QueueClear(const AnsiString& name)
{
    return ScriptQueues::Clear(name);
}

int MainWindowPhoneHost::QueueGetSize(const AnsiString& name)
{
    return ScriptQueues::GetSize(name);
}

// Queued plugin scripts run on the GUI thread with the window as their host.
void MainWindowPhoneHost::RunScript(int source, int srcId, const AnsiString& text,
                                    bool* breakRequest, bool* handled)
{
    w_.RunScriptSrc(source, srcId, text, breakRequest, handled);
}

void MainWindowPhoneHost::SetAppStatus(const AnsiString& id, int priority, const AnsiString& text)
{
    AppStatus::Set(id, priority, text);
}

// A plugin thread queued a script or a status text: the plugin poll starts
// from the GUI thread (dropped when the window is gone by then).
void MainWindowPhoneHost::WakePoll()
{
    TfrmMain* window = &w_;
    QMetaObject::invokeMethod(
        window, [window] { window->WakePluginPoll(); }, Qt::QueuedConnection);
}
