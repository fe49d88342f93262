// What a hot key does, and the local keys seen by the main window.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/Globals.h"
#include "app/HotKeys.h"
#include "config/Os.h"
#include "config/Settings.h"
#include "config/Utils.h"
#include "platform/KeyGrab.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace {

// The virtual-key code of the key table for a Qt key; -1 for keys the
// table has no row for. The keypad has codes of its own: its digits and
// operators are not the main block's (its Enter and, with Num Lock off,
// its arrows are).
int keypadKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return 0x6A;
    case Qt::Key_Plus:
        return 0x6B;
    case Qt::Key_Minus:
        return 0x6D;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return 0x6E;
    case Qt::Key_Slash:
        return 0x6F;
    default:
        return -1;
    }
}

int virtualKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        const int vk = keypadKey(key);
        if (vk >= 0)
            return vk;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Cancel:
        return 0x03;
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Clear:
        return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_CapsLock:
        return 0x14;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Select:
        return 0x29;
    case Qt::Key_Execute:
        return 0x2B;
    case Qt::Key_Print:
        return 0x2C;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Help:
        return 0x2F;
    case Qt::Key_Super_L:
        return 0x5B;
    case Qt::Key_Super_R:
        return 0x5C;
    case Qt::Key_Menu:
        return 0x5D;
    case Qt::Key_Sleep:
        return 0x5F;
    case Qt::Key_NumLock:
        return 0x90;
    case Qt::Key_ScrollLock:
        return 0x91;
    case Qt::Key_Back:
        return 0xA6;
    case Qt::Key_Forward:
        return 0xA7;
    case Qt::Key_Refresh:
        return 0xA8;
    case Qt::Key_Stop:
        return 0xA9;
    case Qt::Key_Search:
        return 0xAA;
    case Qt::Key_Favorites:
        return 0xAB;
    case Qt::Key_HomePage:
        return 0xAC;
    case Qt::Key_VolumeMute:
        return 0xAD;
    case Qt::Key_VolumeDown:
        return 0xAE;
    case Qt::Key_VolumeUp:
        return 0xAF;
    case Qt::Key_MediaNext:
        return 0xB0;
    case Qt::Key_MediaPrevious:
        return 0xB1;
    case Qt::Key_MediaStop:
        return 0xB2;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPause:
        return 0xB3;
    case Qt::Key_LaunchMail:
        return 0xB4;
    case Qt::Key_LaunchMedia:
        return 0xB5;
    // Qt's names of the keys X calls My Computer and Calculator.
    case Qt::Key_Launch0:
        return 0xB6;
    case Qt::Key_Launch1:
    case Qt::Key_Calculator:
        return 0xB7;
    default:
        return -1;
    }
}

// The window sees every key before the control that has the focus, so a
// binding of a letter, a digit, Enter or an arrow fires while the number
// box takes those keys for itself. The key still reaches the control.
class KeyPreview : public QObject
{
  public:
    explicit KeyPreview(TfrmMain* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != window_)
            return false;
        // A key the control ignores travels on to its parents; only the
        // first receiver, the focused control (or the window itself when
        // nothing has the focus), counts.
        QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : widget != window_)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        window_->FormKeyDown(key->key(), key->modifiers());
        return false;
    }

  private:
    TfrmMain* window_;
};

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
        if (session_->CurrentCall().uri.empty() && !session_->PagingTx().active) {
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
    const HotKeyConf* binding =
        HotKeys::FindLocal(appSettings.hotkeyConf, virtualKey(key, modifiers), mods);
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

void TfrmMain::connectHotKeys()
{
    qApp->installEventFilter(new KeyPreview(this));
    connect(tmrAntirepeat, &QTimer::timeout, this, [this] {
        tmrAntirepeat->stop();
        lastHotKey_ = nullptr;
    });
}
