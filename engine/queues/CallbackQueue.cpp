#include "engine/queues/CallbackQueue.h"

#include <utility>

#include "config/Mutex.h"
#include "config/ScopedLock.h"
#include "engine/queues/Fifo.h"

namespace {

struct Queue
{
    Mutex mutex;
    Fifo<Callback, CallbackQueue::kSlots> ring;
};

// Never destroyed: the engine or the recorder's thread may still report
// while the process ends.
Queue& queue()
{
    static Queue* q = new Queue;
    return *q;
}

// Built at program start, before any window or thread exists.
[[maybe_unused]] const Queue& builtAtStart = queue();

// A full ring drops the record: no producer could do anything about it.
template <class Fill>
void push(Fill&& fill)
{
    Queue& q = queue();
    ScopedLock<Mutex> lock(q.mutex);
    q.ring.Push(std::forward<Fill>(fill));
}

AnsiString orEmpty(const char* s)
{
    return s ? AnsiString(s) : AnsiString();
}

}  // namespace

void CallbackQueue::ChangeCallState(Callback::ua_state_e state, AnsiString caller,
                                    AnsiString callerName, int scode, int answerAfter,
                                    AnsiString alertInfo, AnsiString accessUrl, int accessUrlMode,
                                    AnsiString paiPeerUri, AnsiString paiPeerName,
                                    AnsiString codecName)
{
    push([&](Callback& c) {
        c.type = Callback::CALL_STATE;
        c.state = state;
        c.caller = std::move(caller);
        c.callerName = std::move(callerName);
        c.scode = scode;
        c.answerAfter = answerAfter;
        c.alertInfo = std::move(alertInfo);
        c.accessUrl = std::move(accessUrl);
        c.accessUrlMode = accessUrlMode;
        c.paiPeerUri = std::move(paiPeerUri);
        c.paiPeerName = std::move(paiPeerName);
        c.codecName = std::move(codecName);
    });
}

void CallbackQueue::OnReinviteReceived(AnsiString caller, AnsiString callerName,
                                       AnsiString paiPeerUri, AnsiString paiPeerName)
{
    push([&](Callback& c) {
        c.type = Callback::CALL_REINVITE_RECEIVED;
        c.caller = std::move(caller);
        c.callerName = std::move(callerName);
        c.paiPeerUri = std::move(paiPeerUri);
        c.paiPeerName = std::move(paiPeerName);
    });
}

void CallbackQueue::OnDtmfReceived(AnsiString dtmf, bool down)
{
    push([&](Callback& c) {
        c.type = Callback::DTMF_STATE;
        c.dtmf = std::move(dtmf);
        c.dtmfDown = down;
    });
}

void CallbackQueue::ChangeRegState(int accountId, Callback::reg_state_e state, const char* text)
{
    AnsiString regText = orEmpty(text);
    push([&](Callback& c) {
        c.type = Callback::REG_STATE;
        c.accountId = accountId;
        c.regState = state;
        c.regText = std::move(regText);
    });
}

void CallbackQueue::ChangeAppState(Callback::app_state_e state)
{
    push([&](Callback& c) {
        c.type = Callback::APP_STATE;
        c.appState = state;
    });
}

void CallbackQueue::ChangeDlgInfoState(int contactId, int state, int direction,
                                       const char* remoteIdentity,
                                       const char* remoteIdentityDisplay)
{
    AnsiString identity = orEmpty(remoteIdentity);
    AnsiString display = orEmpty(remoteIdentityDisplay);
    push([&](Callback& c) {
        c.type = Callback::DLG_INFO_STATE;
        c.contactId = contactId;
        c.dlgInfoState = state;
        c.dlgInfoDirection = direction;
        c.remoteIdentity = std::move(identity);
        c.remoteIdentityDisplay = std::move(display);
    });
}

void CallbackQueue::ChangeMwiState(int newMessages, int oldMessages)
{
    push([&](Callback& c) {
        c.type = Callback::MWI_STATE;
        c.mwiNew = newMessages;
        c.mwiOld = oldMessages;
    });
}

void CallbackQueue::ChangePresenceState(int contactId, int state, const char* note)
{
    AnsiString presenceNote = orEmpty(note);
    push([&](Callback& c) {
        c.type = Callback::PRESENCE_STATE;
        c.contactId = contactId;
        c.presenceState = state;
        c.presenceNote = std::move(presenceNote);
    });
}

void CallbackQueue::ChangePagingTxState(bool active)
{
    push([&](Callback& c) {
        c.type = Callback::PAGING_TX_STATE;
        c.pagingTxActive = active;
    });
}

void CallbackQueue::OnEventTalk()
{
    push([](Callback& c) { c.type = Callback::EVENT_TALK; });
}

void CallbackQueue::OnInitialRxInvite(AnsiString text)
{
    push([&](Callback& c) {
        c.type = Callback::CALL_INITIAL_RX_INVITE;
        c.initialRxInvite = std::move(text);
    });
}

void CallbackQueue::OnAudioError()
{
    push([](Callback& c) { c.type = Callback::AUDIO_ERROR; });
}

void CallbackQueue::OnCustomRequestStatus(int requestUid, int requestError, int scode,
                                          AnsiString replyText)
{
    push([&](Callback& c) {
        c.type = Callback::CUSTOM_REQUEST_STATUS;
        c.requestUid = requestUid;
        c.requestError = requestError;
        c.scode = scode;
        c.replyText = std::move(replyText);
    });
}

void CallbackQueue::OnMessageReceived(AnsiString caller, AnsiString contentType, AnsiString body)
{
    push([&](Callback& c) {
        c.type = Callback::MESSAGE_RECEIVED;
        c.caller = std::move(caller);
        c.messageContentType = std::move(contentType);
        c.messageBody = std::move(body);
    });
}

void CallbackQueue::OnMessageStatus(int requestUid, int requestError, int scode,
                                    AnsiString reason)
{
    push([&](Callback& c) {
        c.type = Callback::MESSAGE_STATUS;
        c.requestUid = requestUid;
        c.requestError = requestError;
        c.scode = scode;
        c.reason = std::move(reason);
    });
}

void CallbackQueue::ChangeRecorderState(int recorderId, int state)
{
    push([&](Callback& c) {
        c.type = Callback::RECORDER_STATE;
        c.recorderId = recorderId;
        c.recorderState = static_cast<unsigned char>(state);
    });
}

int CallbackQueue::GetCallback(Callback& out)
{
    Queue& q = queue();
    ScopedLock<Mutex> lock(q.mutex);
    return q.ring.Pop(out) ? 0 : 1;
}
