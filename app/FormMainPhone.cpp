// The main window's side of the phone plugins: the handlers behind the
// plugins' keys, dial text, paging and contact names (reached through
// MainWindowPhoneHost).
#include "app/AppStatus.h"
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "config/Log.h"
#include "config/Utils.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>

// Turns requests from the phone plugins into the window's own actions, so a key on a device takes
// the same path as one on the dial pad. Keys go through Dial, Hangup, Answer, MakeCall or
// Backspace, depending on the key and the state of the session. Paging is handed to the control
// queue unless a call or another stream is present, and contact names are copied into a buffer of
// the plugin.
void TfrmMain::OnPhoneKey(int key, int state)
{
    // As unsigned, a negative key becomes huge and fails the same range test. Releases (state 0)
    // are dropped except for the hook, where any state but 1 answers.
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
        if (session_->IsPhoneIdle()) {
            const AnsiString number =
                Trim(cbCallURI->currentText().toStdString(), TrimSet::WhiteSpace);
            if (!number.empty())
                MakeCall(number);
        }
    } else { // PHONE_KEY_CLEAR
        // Clear rejects an incoming call not yet connected; otherwise it erases the last character
        // of the number box.
        if (session_->CurrentCall().incoming && !session_->CurrentCall().connected)
            Hangup();
        else
            Backspace();
    }
}

int TfrmMain::OnPhonePagingTx(const AnsiString& target, const AnsiString& file,
                              const AnsiString& codec)
{
    if (!session_->CurrentCall().uri.empty() || session_->PagingTx().active) {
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
        // Leaves room for the terminator: a 10-byte name in a buffer of 5 is cut to 4 bytes, with
        // the zero at index 4.
        const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
        std::memcpy(buf, name.data(), n);
        buf[n] = '\0';
        buf[size - 1] = '\0';
    }
    return 0;
}
