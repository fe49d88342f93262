// The main window as the programmable buttons' host: each click runs the
// dispatcher over the window's controls and call state.
#include "app/ButtonActions.h"
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/PeerDisplay.h"
#include "app/SimpleMessages.h"
#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

// Lets the button dispatcher work on the main window without knowing it: questions about the call
// are answered from the window's session, and actions are passed on to the window, the engine's
// control queue or the phone plugins. A click enters at OnProgrammableBtnClick, which checks the
// id, builds a host on the stack and hands it with the button's configuration to RunButtonAction;
// that calls back through the overrides. The host holds just a reference to the window, so each
// query reads the state of that moment, and the window must outlive it.
class MainWindowButtonHost : public ButtonActionHost
{
  public:
    explicit MainWindowButtonHost(TfrmMain& w) : w_(w) {}

    const Call& CurrentCall() const override { return w_.Session()->CurrentCall(); }
    bool PagingTxActive() const override { return w_.Session()->PagingTx().active; }
    bool HasPeerContact() const override { return w_.Session()->PeerContact() != nullptr; }
    AnsiString PeerContactFile() const override
    {
        const Contacts::Entry* contact = w_.Session()->PeerContact();
        return contact ? contact->file : AnsiString();
    }
    AnsiString PeerUri() const override { return w_.Session()->PeerUri(); }

    void RunScript(int source, int srcId, const AnsiString& name, bool* handled,
                   bool logRun) override
    {
        // The script writes its own result to handled first; the check after it may then overrule
        // a false. The pointer must be valid, since it is written through here.
        w_.RunNamedScript(source, srcId, name, handled, logRun);
        // A script that ended the program leaves nothing for the button to do.
        if (w_.Finalized())
            *handled = true;
    }
    void DialString(const AnsiString& digits) override { w_.DialString(digits); }
    void MakeCallIfIdle(const AnsiString& target) override { w_.MakeCallIfIdle(target); }
    void RedialLast() override { w_.RedialLast(); }
    void Hangup() override { w_.Hangup(); }
    void HttpQueryForCall() override { w_.HttpQueryForCall(); }
    void OpenAccessUrl() override { w_.OpenAccessUrl(); }
    void ExecuteCommand(const AnsiString& program, const AnsiString& parameters) override
    {
        w_.ExecuteCommand(program, parameters);
    }
    void AddEditContact(const AnsiString& number) override { w_.AddOrEditContact(number); }
    void ShowPeerContactPopup() override { ShowContactPopup(w_.Session()->PeerContact()); }
    void OpenContactFile(const AnsiString& /*file*/) override
    {
        // The path argument is ignored, because the window's opener takes a contact entry; the
        // session's present one is passed.
        w_.OpenContactFile(w_.Session()->PeerContact());
    }
    void StartRecording() override { w_.StartRecording(); }
    void SendTextMessage(const AnsiString& target) override
    {
        SimpleMessages::Send(target, "", false);
    }
    AnsiString TransferText() const override { return w_.edTransfer->text().toStdString(); }
    AnsiString CallUriText() const override { return w_.cbCallURI->currentText().toStdString(); }
    void UpdateBtnState(Button::Type type, bool down) override { w_.UpdateBtnState(type, down); }
    void SetMuteRing(bool mute) override { w_.muteRing = mute; }
    void StopRinging() override
    {
        // Engine tone, plugin ring display and the ringStarted mark go together. With the mark
        // left set, callClosed would stop the ring a second time. The call itself goes on.
        ControlQueue::Instance()->StopRing();
        PhoneInterface::UpdateRing(0);
        w_.Session()->CurrentCall().ringStarted = 0;
    }
    void ShowSettings() override { w_.actShowSettingsExecute(); }
    void Minimize() override
    {
        // Hidden windows are skipped, because showMinimized would make them visible in the task
        // bar.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                top->showMinimized();
        }
    }
    void ShowLog() override { w_.actShowLogExecute(); }
    void Exit() override { w_.actExitExecute(); }
    void RestartUa() override
    {
        SetStatusText("Restarting UA (manual restart)...");
        // Stays disabled until appStateChanged hears that the engine initialised or failed to.
        w_.miSettings->setEnabled(false);
        Ua::Instance()->Restart();
    }

  private:
    TfrmMain& w_;
};

void TfrmMain::OnProgrammableBtnClick(int id, TProgrammableButton* button)
{
    // Stored before the range check, so an id that matches no button is remembered too.
    lastButtonClick_ = id;
    if (id < 0 || id >= static_cast<int>(programmableButtons.btnConf.size()))
        return;
    MainWindowButtonHost host(*this);
    // A click without a widget counts as not pressed, with dialog state 0.
    RunButtonAction(host, appSettings.Scripts.OnProgrammableButton, id,
                    programmableButtons.btnConf[id], button ? button->down : false,
                    button ? static_cast<int>(button->dlgInfoState) : 0);
}
