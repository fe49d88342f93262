// The main window's side of the phone plugins: the handlers behind the
// plugins' keys, dial text, paging and contact names (reached through
// MainWindowPhoneHost).
#include "app/FormMain.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

#include "app/AppStatus.h"
#include "app/CallSession.h"
#include "config/Log.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"

namespace {

AnsiString trimmed(const AnsiString& s)
{
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == AnsiString::npos)
        return AnsiString();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

} // namespace

void TfrmMain::OnPhoneKey(int key, int state)
{
    const unsigned k = static_cast<unsigned>(key);
    if (k > 14 || (state == 0 && k != 12))
        return;
    if (k <= 9) {
        Dial(static_cast<char>('0' + k));
    } else if (k == 10) {
        Dial('*');
    } else if (k == 11) {
        Dial('#');
    } else if (k == 12) {
        if (state == 1)
            Hangup();
        else
            Answer();
    } else if (k == 13) {
        if (session_->IsPhoneIdle()) {
            const AnsiString number = trimmed(cbCallURI->currentText().toStdString());
            if (!number.empty())
                MakeCall(number);
        }
    } else {
        if (session_->CurrentCall().incoming && !session_->CurrentCall().connected)
            Hangup();
        else
            Backspace();
    }
}

int TfrmMain::OnPhonePagingTx(const AnsiString& target, const AnsiString& file, const AnsiString& codec)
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
        const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
        std::memcpy(buf, name.data(), n);
        buf[n] = '\0';
        buf[size - 1] = '\0';
    }
    return 0;
}
