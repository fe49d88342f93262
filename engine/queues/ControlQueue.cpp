#include "engine/queues/ControlQueue.h"

#include <utility>

#include "config/Mutex.h"
#include "config/ScopedLock.h"
#include "engine/queues/Fifo.h"

namespace {

struct Queue
{
    Mutex mutex;
    Fifo<Command, ControlQueue::kSlots> ring;
    ControlQueue::WakeHandler wake = nullptr;
    void* wakeArg = nullptr;
};

// Never destroyed: a thread that still pushes while the process ends must
// find a working ring and lock.
Queue& queue()
{
    static Queue* q = new Queue;
    return *q;
}

// Built at program start, before any window or thread exists.
[[maybe_unused]] const Queue& builtAtStart = queue();

// Pushes one command filled by `fill`; false when the ring was full.
template <class Fill>
bool push(Fill&& fill)
{
    Queue& q = queue();
    ScopedLock<Mutex> lock(q.mutex);
    if (!q.ring.Push(std::forward<Fill>(fill)))
        return false;
    if (q.wake)
        q.wake(q.wakeArg);
    return true;
}

}  // namespace

AnsiString ControlQueue::NormalizeHeaderLines(const AnsiString& text)
{
    AnsiString out;
    out.reserve(text.size() + 2);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == AnsiString::npos)
            end = text.size();
        size_t last = end;
        // The CR of a CR LF, also when the LF is missing at the very end.
        while (last > start && text[last - 1] == '\r')
            last--;
        if (last > start) {
            out.append(text, start, last - start);
            out += "\r\n";
        }
        start = end + 1;
    }
    return out;
}

void ControlQueue::Call(int accountId, AnsiString target, AnsiString extraHeaderLines)
{
    AnsiString headers = NormalizeHeaderLines(extraHeaderLines);
    push([&](Command& c) {
        c.type = Command::CALL;
        c.accountId = accountId;
        c.target = std::move(target);
        c.extraHeaderLines = std::move(headers);
    });
}

void ControlQueue::Answer(int callId, AnsiString audioMod, AnsiString audioDev)
{
    push([&](Command& c) {
        c.type = Command::ANSWER;
        c.callId = callId;
        c.audioMod = std::move(audioMod);
        c.audioDev = std::move(audioDev);
    });
}

void ControlQueue::SendDigit(int callId, char key)
{
    push([&](Command& c) {
        c.type = Command::SEND_DIGIT;
        c.callId = callId;
        c.key = key;
    });
}

void ControlQueue::Transfer(int callId, AnsiString target)
{
    push([&](Command& c) {
        c.type = Command::TRANSFER;
        c.callId = callId;
        c.target = std::move(target);
    });
}

void ControlQueue::Hold(int callId, bool state)
{
    push([&](Command& c) {
        c.type = Command::HOLD;
        c.callId = callId;
        c.state = state;
    });
}

void ControlQueue::Hangup(int callId, int sipCode)
{
    push([&](Command& c) {
        c.type = Command::HANGUP;
        c.callId = callId;
        c.sipCode = sipCode;
    });
}

void ControlQueue::SetMsgLogging(bool state)
{
    push([&](Command& c) {
        c.type = Command::SET_MSG_LOGGING;
        c.state = state;
    });
}

void ControlQueue::SetAubufLogging(bool state)
{
    push([&](Command& c) {
        c.type = Command::SET_AUBUF_LOGGING;
        c.state = state;
    });
}

void ControlQueue::Reregister(int accountId)
{
    push([&](Command& c) {
        c.type = Command::REREGISTER;
        c.accountId = accountId;
    });
}

void ControlQueue::Unregister(int accountId)
{
    push([&](Command& c) {
        c.type = Command::UNREGISTER;
        c.accountId = accountId;
    });
}

void ControlQueue::Mute(int callId, bool state)
{
    push([&](Command& c) {
        c.type = Command::MUTE;
        c.callId = callId;
        c.state = state;
    });
}

void ControlQueue::StartRing(AnsiString wavFile)
{
    push([&](Command& c) {
        c.type = Command::START_RING;
        c.target = std::move(wavFile);
    });
}

void ControlQueue::StopRing()
{
    push([](Command& c) { c.type = Command::STOP_RING; });
}

void ControlQueue::PlayWave(AnsiString wavFile)
{
    push([&](Command& c) {
        c.type = Command::PLAY;
        c.target = std::move(wavFile);
    });
}

void ControlQueue::Record(AnsiString file, int channels, int side)
{
    push([&](Command& c) {
        c.type = Command::RECORD;
        c.target = std::move(file);
        c.recChannels = channels;
        c.recSide = side;
    });
}

void ControlQueue::RecordPause()
{
    push([](Command& c) { c.type = Command::RECORD_PAUSE; });
}

void ControlQueue::StartPagingTx(AnsiString target, AnsiString pagingTxWaveFile,
                                 AnsiString pagingTxCodec, int pagingTxPtime)
{
    push([&](Command& c) {
        c.type = Command::PAGING_TX;
        c.target = std::move(target);
        c.pagingTxWaveFile = std::move(pagingTxWaveFile);
        c.pagingTxCodec = std::move(pagingTxCodec);
        c.pagingTxPtime = pagingTxPtime;
    });
}

void ControlQueue::SwitchAudioSource(int callId, AnsiString module, AnsiString device)
{
    push([&](Command& c) {
        c.type = Command::SWITCH_AUDIO_SOURCE;
        c.callId = callId;
        c.audioMod = std::move(module);
        c.audioDev = std::move(device);
    });
}

void ControlQueue::SwitchAudioPlayer(int callId, AnsiString module, AnsiString device)
{
    push([&](Command& c) {
        c.type = Command::SWITCH_AUDIO_PLAYER;
        c.callId = callId;
        c.audioMod = std::move(module);
        c.audioDev = std::move(device);
    });
}

void ControlQueue::SetSoftvolTx(int value)
{
    push([&](Command& c) {
        c.type = Command::SET_SOFTVOL_TX;
        c.softvolValue = value;
    });
}

void ControlQueue::SetSoftvolRx(int value)
{
    push([&](Command& c) {
        c.type = Command::SET_SOFTVOL_RX;
        c.softvolValue = value;
    });
}

int ControlQueue::SendCustomRequest(int uid, AnsiString method, AnsiString target,
                                    AnsiString extraHeaderLines)
{
    AnsiString headers = NormalizeHeaderLines(extraHeaderLines);
    bool queued = push([&](Command& c) {
        c.type = Command::SEND_CUSTOM_REQUEST;
        c.requestUid = uid;
        c.method = std::move(method);
        c.target = std::move(target);
        c.extraHeaderLines = std::move(headers);
    });
    return queued ? 0 : -1;
}

int ControlQueue::SendMessage(int requestUid, int accountId, AnsiString target, AnsiString text)
{
    bool queued = push([&](Command& c) {
        c.type = Command::SEND_MESSAGE;
        c.requestUid = requestUid;
        c.accountId = accountId;
        c.target = std::move(target);
        c.text = std::move(text);
    });
    return queued ? 0 : -1;
}

int ControlQueue::GetCommand(Command& out)
{
    Queue& q = queue();
    ScopedLock<Mutex> lock(q.mutex);
    return q.ring.Pop(out) ? 0 : 1;
}

void ControlQueue::SetWakeHandler(WakeHandler handler, void* arg)
{
    Queue& q = queue();
    ScopedLock<Mutex> lock(q.mutex);
    q.wake = handler;
    q.wakeArg = arg;
}
