#pragma once

#include "config/Singleton.h"
#include "engine/queues/Command.h"
#include "platform/AnsiString.h"

// The one queue of commands from the GUI side to the engine thread. Pushes
// are safe from any thread; only the engine thread pops, one command per pass
// of its loop. Nothing waits for a command: results come back as callbacks.
//
// The ring and its lock live outside the instance, so the instance holds no
// state and a destroyed and rebuilt instance sees the same queue. Every
// push returns 0 when the command was queued and -1 when the ring was full:
// the new command is then dropped and the first drop of a burst is logged.
class ControlQueue : public CSingleton<ControlQueue>
{
  public:
    static constexpr int kSlots = 1024;
    static constexpr int kCapacity = kSlots - 1;

    virtual ~ControlQueue() = default;

    int Call(int accountId, AnsiString target, AnsiString extraHeaderLines);
    // An empty module keeps the configured playback module and device.
    int Answer(int callId, AnsiString audioMod, AnsiString audioDev);
    int SendDigit(int callId, char key);
    int Transfer(int callId, AnsiString target);
    int Hold(int callId, bool state); // true holds, false resumes
    int Hangup(int callId, int sipCode);
    int SetMsgLogging(bool state);
    int SetAubufLogging(bool state);
    int Reregister(int accountId);
    int Unregister(int accountId);
    int Mute(int callId, bool state);
    int StartRing(AnsiString wavFile);
    int StopRing();
    int PlayWave(AnsiString wavFile);
    int Record(AnsiString file, int channels, int side);
    int RecordPause();
    int StartPagingTx(AnsiString target, AnsiString pagingTxWaveFile, AnsiString pagingTxCodec,
                      int pagingTxPtime);
    int SwitchAudioSource(int callId, AnsiString module, AnsiString device);
    int SwitchAudioPlayer(int callId, AnsiString module, AnsiString device);
    int SetSoftvolTx(int value);
    int SetSoftvolRx(int value);
    int SendCustomRequest(int uid, AnsiString method, AnsiString target,
                          AnsiString extraHeaderLines);
    int SendMessage(int requestUid, int accountId, AnsiString target, AnsiString text);

    // Engine thread only. 0 when the oldest command was moved into `out`;
    // nonzero when the queue was empty, `out` then untouched. An empty queue
    // is seen without taking the lock.
    int GetCommand(Command& out);

    // Called after every queued command, under the queue's lock, so that the
    // engine's loop wakes at once. It must not block nor take other locks
    // (writing to an eventfd is the intended use). Once SetWakeHandler
    // returns, the previous handler is not running and is never called again.
    using WakeHandler = void (*)(void* arg);
    void SetWakeHandler(WakeHandler handler, void* arg);

    // Extra header lines as the engine puts them into a request: every line
    // ends in exactly one "\r\n" (a bare "\n" counts as a line end), empty
    // lines are dropped so that none ends the header block early and turns
    // the following lines into body, and a text without lines stays empty.
    static AnsiString NormalizeHeaderLines(const AnsiString& text);
};
