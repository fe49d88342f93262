#pragma once

#include "config/Singleton.h"
#include "engine/queues/Callback.h"
#include "platform/AnsiString.h"

// The one queue of reports from the engine (and the recorder's thread, and
// the GUI at an engine restart) to the GUI's poll, which takes at most one
// record per tick. A full ring drops the new record; the first drop of a
// burst is logged.
//
// The ring and its lock live outside the instance, so the instance holds no
// state and a destroyed and rebuilt instance sees the same queue.
class CallbackQueue : public CSingleton<CallbackQueue>
{
  public:
    static constexpr int kSlots = 1024;
    static constexpr int kCapacity = kSlots - 1;

    virtual ~CallbackQueue() = default;

    void ChangeCallState(Callback::ua_state_e state, AnsiString caller, AnsiString callerName,
                         int scode, int answerAfter, AnsiString alertInfo, AnsiString accessUrl,
                         int accessUrlMode, AnsiString paiPeerUri, AnsiString paiPeerName,
                         AnsiString codecName);
    void OnReinviteReceived(AnsiString caller, AnsiString callerName, AnsiString paiPeerUri,
                            AnsiString paiPeerName);
    void OnDtmfReceived(AnsiString dtmf, bool down);
    // A null text gives an empty `regText`.
    void ChangeRegState(int accountId, Callback::reg_state_e state, const char* text);
    void ChangeAppState(Callback::app_state_e state);
    void ChangeDlgInfoState(int contactId, int state, int direction, const char* remoteIdentity,
                            const char* remoteIdentityDisplay);
    void ChangeMwiState(int newMessages, int oldMessages);
    void ChangePresenceState(int contactId, int state, const char* note);
    void ChangePagingTxState(bool active);
    void OnEventTalk();
    void OnInitialRxInvite(AnsiString text);
    void OnAudioError();
    void OnCustomRequestStatus(int requestUid, int requestError, int scode, AnsiString replyText);
    void OnMessageReceived(AnsiString caller, AnsiString contentType, AnsiString body);
    void OnMessageStatus(int requestUid, int requestError, int scode, AnsiString reason);
    void ChangeRecorderState(int recorderId, int state);

    // GUI poll only. 0 when the oldest record was moved into `out`;
    // nonzero when the queue was empty, `out` then untouched. An empty queue
    // is seen without taking the lock.
    int GetCallback(Callback& out);

    // Called after every queued record, under the queue's lock, so that the
    // GUI's poll starts at once instead of ticking while nothing waits. It
    // must not block nor take other locks (writing to an eventfd is the
    // intended use). Once SetWakeHandler returns, the previous handler is
    // not running and is never called again.
    using WakeHandler = void (*)(void* arg);
    void SetWakeHandler(WakeHandler handler, void* arg);
};
