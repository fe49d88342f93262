#pragma once

#include "plugins/PhoneInterface.h"
#include "plugins/PhoneInterfaceHost.h"

class TfrmMain;

// The main window as the plugin host's side: keys, dial and paging go to
// the window's handlers, the stores to the script variables and queues,
// queued scripts to the window's runner. It registers itself for its
// lifetime; the window owns it, so the registration ends with the window.
class MainWindowPhoneHost : public PhoneInterfaceHost
{
  public:
    MainWindowPhoneHost(TfrmMain& window, QMenu* trayMenu);

    void PhoneKey(int key, int state) override;
    int PagingTx(const AnsiString& target, const AnsiString& file,
                 const AnsiString& codec) override;
    void ClearDial() override;
    int GetNumberDescription(const AnsiString& number, char* buf, int size) override;
    int SetVariable(const AnsiString& name, const AnsiString& value) override;
    int ClearVariable(const AnsiString& name) override;
    void QueuePush(const AnsiString& name, const AnsiString& value) override;
    int QueuePop(const AnsiString& name, AnsiString& value) override;
    int QueueClear(const AnsiString& name) override;
    int QueueGetSize(const AnsiString& name) override;
    void RunScript(int source, int srcId, const AnsiString& text, bool* breakRequest,
                   bool* handled) override;
    void SetAppStatus(const AnsiString& id, int priority, const AnsiString& text) override;
    void WakePoll() override;
    QMenu* TrayMenu() override { return trayMenu_; }

  private:
    TfrmMain& w_;
    QMenu* trayMenu_;
    // Last: registered once the rest is set up, cleared first.
    PhoneInterface::HostRegistration registration_;
};
