// The main window's menu commands, the transfer box and the two script
// timers.
#include "app/ButtonActions.h"
#include "app/FormMain.h"
#include "app/FormMessage.h"
#include "app/Globals.h"
#include "config/Settings.h"
#include "contacts/History.h"
#include "engine/queues/ControlQueue.h"
#include "platform/Dialogs.h"
#include "settings_ui/FormSettingsPatch.h"
#include "settings_ui/FormTroubleshooting.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

// Empties the transfer box when it gets the focus while it shows the hint.
class TransferHintFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // Text other than the hint is kept, so a half-typed target survives losing and regaining
        // the focus.
        if (box && event->type() == QEvent::FocusIn && box->text() == kTransferHint)
            box->clear();
        // The event goes on to the box, which needs it to take the focus.
        return false;
    }
};

} // namespace

void TfrmMain::edTransferEnter()
{
    const AnsiString text = edTransfer->text().toStdString();
    // The hint is real text in the box, so without this test Enter would send it as a transfer
    // target.
    if (!text.empty() && text != kTransferHint)
        ControlQueue::Instance()->Transfer(0, text);
}

void TfrmMain::miClearCallsHistoryClick()
{
    // Yes/No with No as the default button.
    constexpr unsigned kYesNoQuestionDefaultNo = 0x4 | 0x20 | 0x100;
    // Any answer but Yes, closing the box included, leaves the history alone.
    if (Dialogs::Get().StyledMessageBox(this, "Delete call history?", windowTitle().toStdString(),
                                        kYesNoQuestionDefaultNo) != Dialogs::kIdYes)
        return;
    // clear() drops the list entries and clearEditText() the typed number. The history is emptied
    // before Write, so that the empty list is what gets stored.
    cbCallURI->clear();
    cbCallURI->clearEditText();
    history.Clear();
    history.Write();
}

// Call once: a repeated call would add a second set of connections, and Enter in the transfer box
// would then transfer twice.
void TfrmMain::connectMenuCommands()
{
    edTransfer->installEventFilter(new TransferHintFilter(edTransfer));
    connect(edTransfer, &QLineEdit::returnPressed, this, [this] { edTransferEnter(); });
    // The two timers share one handler; each passes itself and its own script, so they run
    // independently.
    connect(tmrScript, &QTimer::timeout, this,
            [this] { tmrScriptTimer(tmrScript, appSettings.Scripts.OnTimer); });
    connect(tmrScript2, &QTimer::timeout, this,
            [this] { tmrScriptTimer(tmrScript2, appSettings.Scripts.OnTimer2); });
    connect(miClearCallsHistory, &QAction::triggered, this, [this] { miClearCallsHistoryClick(); });
    // Each click opens another, empty text-message window; it frees itself
    // when closed.
    connect(miMessages, &QAction::triggered, this, [] { (new TfrmMessage())->show(); });
    connect(miSettingsPatch, &QAction::triggered, this, [this] {
        if (!frmSettingsPatch)
            return;
        // The callback must be set before exec(), which returns only when the dialog closes.
        frmSettingsPatch->onUpdateSettings = [this](const AnsiString& json) {
            return UpdateSettingsFromJson(json);
        };
        frmSettingsPatch->exec();
    });
    connect(miTroubleshooting, &QAction::triggered, this, [this] { RunTroubleshooting(this); });
}
