// The main window's side of the phone plugins: the handlers behind the
// plugins' keys, dial text, paging, contact names and the shared script
// stores, installed before the first plugin is loaded.
#include "app/FormMain.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

#include "app/AppStatus.h"
#include "app/CallState.h"
#include "config/Log.h"
#include "config/Utils.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"

void TfrmMain::WirePhonePlugins()
{
    PhoneInterface::keyHandler = [this](int key, int state) { OnPhoneKey(key, state); };
    PhoneInterface::pagingTxHandler = [this](const AnsiString& t, const AnsiString& f, const AnsiString& c) {
        return OnPhonePagingTx(t, f, c);
    };
    PhoneInterface::clearDialHandler = [this] { OnPhoneClearDial(); };
    PhoneInterface::numberDescriptionHandler = [this](const AnsiString& n, char* buf, int size) {
        return OnPhoneGetNumberDescription(n, buf, size);
    };
    // The store forwarders may run on plugin threads: the stores lock.
    PhoneInterface::setVariableHandler = [](const AnsiString& n, const AnsiString& v) {
        return ScriptVariables::Set(n, v);
    };
    PhoneInterface::clearVariableHandler = [](const AnsiString& n) { return ScriptVariables::Clear(n); };
    PhoneInterface::queuePushHandler = [](const AnsiString& n, const AnsiString& v) { ScriptQueues::Push(n, v); };
    PhoneInterface::queuePopHandler = [](const AnsiString& n, AnsiString& v) { return ScriptQueues::Pop(n, v); };
    PhoneInterface::queueClearHandler = [](const AnsiString& n) { return ScriptQueues::Clear(n); };
    PhoneInterface::queueGetSizeHandler = [](const AnsiString& n) { return ScriptQueues::GetSize(n); };
    PhoneInterface::appStatusHandler = [](const AnsiString& id, int priority, const AnsiString& text) {
        AppStatus::Set(id, priority, text);
    };
    // A plugin thread queued a script or a status text: start the plugin
    // poll from the GUI thread.
    PhoneInterface::wakeHandler = [this] {
        QMetaObject::invokeMethod(this, [this] { WakePluginPoll(); }, Qt::QueuedConnection);
    };
    PhoneInterface::SetTrayPopupMenu(popupTray);
}

void TfrmMain::OnPhoneKey(int key, int state)
{
    const unsigned k = static_cast<unsigned>(key);
    if (k > PHONE_KEY_CLEAR || (state == 0 && k != PHONE_KEY_HOOK))
        return;
    if (k <= 9) {
        Dial(static_cast<char>('0' + k));
    } else if (k == PHONE_KEY_STAR) {
        Dial('*');
    } else if (k == PHONE_KEY_HASH) {
        Dial('#');
    } else if (k == PHONE_KEY_HOOK) {
        if (state == 1)
            Hangup();
        else
            Answer();
    } else if (k == PHONE_KEY_CALL) {
        if (currentCall.uri.empty() && !currentCall.incoming && !pagingTxState.active) {
            const AnsiString number = Trim(cbCallURI->currentText().toStdString(), TrimSet::WhiteSpace);
            if (!number.empty())
                MakeCall(number);
        }
    } else { // PHONE_KEY_CLEAR
        if (currentCall.incoming && !currentCall.connected)
            Hangup();
        else
            Backspace();
    }
}

int TfrmMain::OnPhonePagingTx(const AnsiString& target, const AnsiString& file, const AnsiString& codec)
{
    if (!currentCall.uri.empty() || pagingTxState.active) {
        LOG("Could not start streaming - call or streaming already running\n");
        return -1;
    }
    ControlQueue::Instance()->StartPagingTx(target, file, codec, 20);
    return 0;
}

void TfrmMain::OnPhoneClearDial()
{
    cbCallURI->setEditText("");
}

int TfrmMain::OnPhoneGetNumberDescription(const AnsiString& number, char* buf, int size)
{
    const AnsiString name = GetContactName(number);
    if (buf && size > 0) {
        const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
        std::memcpy(buf, name.data(), n);
        buf[n] = '\0';
        buf[size - 1] = '\0';
    }
    return 0;
}
