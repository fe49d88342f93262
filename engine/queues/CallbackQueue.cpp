/*
 * Hands reports from producer threads to one polling consumer through a fixed-size ring guarded by
 * a mutex. Each reporting method packs its arguments into a lambda and passes it with its kind to
 * push(), which takes the lock, lets the lambda write the slot and then calls the wake handler, if
 * one is set. GetCallback takes records out again, oldest first, one per call. Ring, lock, handler
 * and drop flag sit in one heap object reached through queue(), so the methods use nothing of
 * their own instance. A producer gets no result, even when its report is lost.
 */
#include "engine/queues/CallbackQueue.h"

#include "config/Log.h"
#include "config/Mutex.h"
#include "config/ScopedLock.h"
#include "engine/queues/Fifo.h"

#include <utility>

namespace {

// The fields are read and written under `mutex`, with one exception: GetCallback asks the ring
// whether it is empty before it locks.
struct Queue
{
    Mutex mutex;
    Fifo<Callback, CallbackQueue::kSlots> ring;
    bool dropping = false; // since the last record that was queued
    CallbackQueue::WakeHandler wake = nullptr;
    void* wakeArg = nullptr;
};

// Never destroyed: the engine or the recorder's thread may still report
// while the process ends.
Queue& queue()
{
    // Initialised on the first call, and only once even if threads race to it, so code that
    // reports during the static initialisation of another file still finds a built queue.
    static Queue* q = new Queue;
    return *q;
}

// Built at program start, before any window or thread exists.
[[maybe_unused]] const Queue& builtAtStart = queue();

// A full ring drops the record: no producer could do anything about it. The
// first drop after a queued record is logged, once the queue's lock is
// released (the log has its own lock, and a producer may print).
template <class Fill> void push(Callback::type_e type, Fill&& fill)
{
    Queue& q = queue();
    {
        ScopedLock<Mutex> lock(q.mutex);
        // The lambda writes straight into the ring's slot. A true result means the record is
        // queued; false means the ring was full.
        if (q.ring.Push([&](Callback& c) {
                c.type = type;
                fill(c);
            })) {
            // A success ends the burst. With 1023 records waiting, three pushes in a row log one
            // line; after a pop and a successful push, the next failure logs again.
            q.dropping = false;
            // Called only once the record is in the ring, so a consumer woken by it has something
            // to find. Calling it under the lock is what lets SetWakeHandler promise that the old
            // handler is no longer running.
            if (q.wake)
                q.wake(q.wakeArg);
            return;
        }
        if (q.dropping)
            return;
        q.dropping = true;
    }
    LOG("Callback queue full (%d waiting): %s dropped, and every report until there is "
        "room again\n",
        CallbackQueue::kCapacity, Callback::TypeName(type));
}

AnsiString orEmpty(const char* s)
{
    return s ? AnsiString(s) : AnsiString();
}

} // namespace

void CallbackQueue::ChangeCallState(Callback::ua_state_e state, AnsiString caller,
                                    AnsiString callerName, int scode, int answerAfter,
                                    AnsiString alertInfo, AnsiString accessUrl, int accessUrlMode,
                                    AnsiString paiPeerUri, AnsiString paiPeerName,
                                    AnsiString codecName)
{
    // The texts arrive by value, so they can be moved into the slot, which keeps the time under
    // the lock short. Capturing by reference works because the lambda is used only during this
    // call.
    push(Callback::CALL_STATE, [&](Callback& c) {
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
    push(Callback::CALL_REINVITE_RECEIVED, [&](Callback& c) {
        c.caller = std::move(caller);
        c.callerName = std::move(callerName);
        c.paiPeerUri = std::move(paiPeerUri);
        c.paiPeerName = std::move(paiPeerName);
    });
}

void CallbackQueue::OnDtmfReceived(AnsiString dtmf, bool down)
{
    push(Callback::DTMF_STATE, [&](Callback& c) {
        c.dtmf = std::move(dtmf);
        c.dtmfDown = down;
    });
}

void CallbackQueue::ChangeRegState(int accountId, Callback::reg_state_e state, const char* text)
{
    // Copied before push() so that the work is done outside the lock and the record does not
    // depend on the caller's buffer.
    AnsiString regText = orEmpty(text);
    push(Callback::REG_STATE, [&](Callback& c) {
        c.accountId = accountId;
        c.regState = state;
        c.regText = std::move(regText);
    });
}

void CallbackQueue::ChangeAppState(Callback::app_state_e state)
{
    push(Callback::APP_STATE, [&](Callback& c) { c.appState = state; });
}

void CallbackQueue::ChangeDlgInfoState(int contactId, int state, int direction,
                                       const char* remoteIdentity,
                                       const char* remoteIdentityDisplay)
{
    AnsiString identity = orEmpty(remoteIdentity);
    AnsiString display = orEmpty(remoteIdentityDisplay);
    push(Callback::DLG_INFO_STATE, [&](Callback& c) {
        c.contactId = contactId;
        // State and direction are stored as given, without a range check.
        c.dlgInfoState = state;
        c.dlgInfoDirection = direction;
        c.remoteIdentity = std::move(identity);
        c.remoteIdentityDisplay = std::move(display);
    });
}

void CallbackQueue::ChangeMwiState(int newMessages, int oldMessages)
{
    push(Callback::MWI_STATE, [&](Callback& c) {
        c.mwiNew = newMessages;
        c.mwiOld = oldMessages;
    });
}

void CallbackQueue::ChangePresenceState(int contactId, int state, const char* note)
{
    AnsiString presenceNote = orEmpty(note);
    push(Callback::PRESENCE_STATE, [&](Callback& c) {
        c.contactId = contactId;
        c.presenceState = state;
        c.presenceNote = std::move(presenceNote);
    });
}

void CallbackQueue::ChangePagingTxState(bool active)
{
    push(Callback::PAGING_TX_STATE, [&](Callback& c) { c.pagingTxActive = active; });
}

void CallbackQueue::OnEventTalk()
{
    // The kind alone is the message, so no field is set.
    push(Callback::EVENT_TALK, [](Callback&) {});
}

void CallbackQueue::OnInitialRxInvite(AnsiString text)
{
    push(Callback::CALL_INITIAL_RX_INVITE,
         [&](Callback& c) { c.initialRxInvite = std::move(text); });
}

void CallbackQueue::OnAudioError()
{
    push(Callback::AUDIO_ERROR, [](Callback&) {});
}

void CallbackQueue::OnCustomRequestStatus(int requestUid, int requestError, int scode,
                                          AnsiString replyText)
{
    push(Callback::CUSTOM_REQUEST_STATUS, [&](Callback& c) {
        c.requestUid = requestUid;
        c.requestError = requestError;
        c.scode = scode;
        c.replyText = std::move(replyText);
    });
}

void CallbackQueue::OnMessageReceived(AnsiString caller, AnsiString contentType, AnsiString body)
{
    push(Callback::MESSAGE_RECEIVED, [&](Callback& c) {
        c.caller = std::move(caller);
        c.messageContentType = std::move(contentType);
        c.messageBody = std::move(body);
    });
}

void CallbackQueue::OnMessageStatus(int requestUid, int requestError, int scode, AnsiString reason)
{
    push(Callback::MESSAGE_STATUS, [&](Callback& c) {
        c.requestUid = requestUid;
        c.requestError = requestError;
        c.scode = scode;
        c.reason = std::move(reason);
    });
}

void CallbackQueue::ChangeRecorderState(int recorderId, int state)
{
    push(Callback::RECORDER_STATE, [&](Callback& c) {
        c.recorderId = recorderId;
        // The field is one byte wide: 0, 1 and 2 pass unchanged, but a value outside 0 to 255
        // wraps, 256 becoming 0.
        c.recorderState = static_cast<unsigned char>(state);
    });
}

int CallbackQueue::GetCallback(Callback& out)
{
    Queue& q = queue();
    // The GUI polls often and mostly finds nothing: that answer needs no
    // lock, so the poll never holds up the engine's pushes.
    if (q.ring.Empty())
        return 1;
    ScopedLock<Mutex> lock(q.mutex);
    // The check above ran without the lock, so Pop decides the result. A record that arrives just
    // after an empty answer is found by the next poll.
    return q.ring.Pop(out) ? 0 : 1;
}

void CallbackQueue::SetWakeHandler(WakeHandler handler, void* arg)
{
    Queue& q = queue();
    // Handler and argument change together under the lock, so a push never pairs the new handler
    // with the old argument. Records already waiting do not trigger the new handler: with five
    // queued before this call, the first wake comes with the sixth.
    ScopedLock<Mutex> lock(q.mutex);
    q.wake = handler;
    q.wakeArg = arg;
}
