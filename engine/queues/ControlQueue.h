#pragma once

#include "config/Singleton.h"
#include "engine/queues/Command.h"
#include "platform/AnsiString.h"

// The one queue of commands from the GUI side to the engine thread. Pushes
// are safe from any thread; only the engine thread pops, one command per pass
// of its loop. Nothing waits for a command: results come back as callbacks.
//
// The ring and its lock live outside the instance, so the instance holds no
// state and a destroyed and rebuilt instance sees the same queue. A full
// ring drops the new command; only SendCustomRequest and SendMessage tell
// their caller (-1).
class ControlQueue : public CSingleton<ControlQueue>
{
public:
    static constexpr int kSlots = 1024;
    static constexpr int kCapacity = kSlots - 1;

    virtual ~ControlQueue() = default;

    void Call(int accountId, AnsiString target, AnsiString extraHeaderLines);
    // An empty module keeps the configured playback module and device.
    void Answer(int callId, AnsiString audioMod, AnsiString audioDev);
    void SendDigit(int callId, char key);
    void Transfer(int callId, AnsiString target);
    void Hold(int callId, bool state);  // true holds, false resumes
    void Hangup(int callId, int sipCode);
    void SetMsgLogging(bool state);
    void SetAubufLogging(bool state);
    void Reregister(int accountId);
    void Unregister(int accountId);
    void Mute(int callId, bool state);
    void StartRing(AnsiString wavFile);
    void StopRing();
    void PlayWave(AnsiString wavFile);
    void Record(AnsiString file, int channels, int side);
    void RecordPause();
    void StartPagingTx(AnsiString target, AnsiString pagingTxWaveFile, AnsiString pagingTxCodec,
                       int pagingTxPtime);
    void SwitchAudioSource(int callId, AnsiString module, AnsiString device);
    void SwitchAudioPlayer(int callId, AnsiString module, AnsiString device);
    void SetSoftvolTx(int value);
    void SetSoftvolRx(int value);
    // 0 when queued, -1 when the queue is full.
    int SendCustomRequest(int uid, AnsiString method, AnsiString target,
                          AnsiString extraHeaderLines);
    int SendMessage(int requestUid, int accountId, AnsiString target, AnsiString text);

    // Engine thread only. 0 when the oldest command was copied into `out`;
    // nonzero when the queue was empty, `out` then untouched.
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
