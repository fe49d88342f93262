// What a hot key does, and the local keys seen by the main window.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "app/CallState.h"
#include "app/FormMain.h"
#include "app/Globals.h"
#include "app/HotKeys.h"
#include "config/Os.h"
#include "config/Settings.h"
#include "config/Utils.h"
#include "platform/KeyGrab.h"

namespace {

// The virtual-key code of the key table for a Qt key; -1 for keys the
// table has no row for.
int virtualKey(int key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return -1;
    }
}

} // namespace

void TfrmMain::ExecuteHotKeyAction(const HotKeyConf::Action& action)
{
    switch (action.type) {
    case HotKeyConf::Action::TYPE_SHOWHIDE:
        ToggleVisibility();
        break;
    case HotKeyConf::Action::TYPE_BUTTON:
        ClickProgrammableButton(action.id);
        break;
    case HotKeyConf::Action::TYPE_ANSWER:
        Answer();
        break;
    case HotKeyConf::Action::TYPE_HANGUP:
        Hangup();
        break;
    case HotKeyConf::Action::TYPE_REDIAL:
        RedialLast();
        break;
    case HotKeyConf::Action::TYPE_CALL_CLIPBOARD:
        if (currentCall.uri.empty() && !pagingTxState.active) {
            const AnsiString number = CleanNumber(QApplication::clipboard()->text().toStdString());
            if (!number.empty())
                MakeCall(number);
        }
        break;
    case HotKeyConf::Action::TYPE_SHOWHIDE_SIDECAR:
        if (!appSettings.frmMain.SpeedDialOnly)
            ToggleSpeedDialPanel();
        break;
    default:
        break;
    }
}

void TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    int mods = 0;
    if (modifiers & Qt::ShiftModifier)
        mods |= HotKeyConf::MOD_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mods |= HotKeyConf::MOD_CTRL;
    if (modifiers & Qt::AltModifier)
        mods |= HotKeyConf::MOD_ALT;
    const HotKeyConf* binding = HotKeys::FindLocal(appSettings.hotkeyConf, virtualKey(key), mods);
    // A held key fires once, then again each time the timer forgets it.
    if (binding == lastHotKey_)
        return;
    lastHotKey_ = binding;
    if (!binding)
        return;
    ExecuteHotKeyAction(binding->action);
    tmrAntirepeat->stop();
    tmrAntirepeat->start();
}

void TfrmMain::OnHotKey(int id)
{
    const HotKeys::GlobalHotKey* entry = hotKeys.FindGlobal(id);
    // Where the system repeats held keys, the same key within the
    // anti-repeat time fires once.
    const bool repeats = !Os::IsWin7OrLater();
    if (repeats) {
        if (entry == lastHotKey_)
            return;
        lastHotKey_ = entry;
    }
    if (!entry)
        return;
    // The action may apply settings, which syncs the registry under it.
    const HotKeyConf::Action action = entry->conf.action;
    ExecuteHotKeyAction(action);
    if (repeats) {
        tmrAntirepeat->stop();
        tmrAntirepeat->start();
    }
}

void TfrmMain::watchKeyGrab()
{
    QPointer<TfrmMain> self(this);
    KeyGrab::SetPressHandler([self](int id) {
        if (self)
            self->OnHotKey(id);
    });
    const int fd = KeyGrab::Get().EventFd();
    if (!keyGrabNotifier_ || keyGrabNotifier_->socket() != fd) {
        if (keyGrabNotifier_) {
            keyGrabNotifier_->setEnabled(false);
            keyGrabNotifier_->deleteLater();
        }
        keyGrabNotifier_ = nullptr;
        if (fd >= 0) {
            keyGrabNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            QSocketNotifier* notifier = keyGrabNotifier_;
            connect(notifier, &QSocketNotifier::activated, this, [notifier, fd] {
                // A grabber replaced since is not read through a stale descriptor.
                if (KeyGrab::Get().EventFd() != fd) {
                    notifier->setEnabled(false);
                    return;
                }
                KeyGrab::Get().ProcessEvents();
            });
        }
    }
    // Events the grab requests read ahead wait in the grabber, not on the
    // descriptor.
    QTimer::singleShot(0, this, [] { KeyGrab::Get().ProcessEvents(); });
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key(), event->modifiers());
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::connectHotKeys()
{
    connect(tmrAntirepeat, &QTimer::timeout, this, [this] {
        tmrAntirepeat->stop();
        lastHotKey_ = nullptr;
    });
}
