/*
 * Queues commands from other threads for the engine thread through a fixed-size ring guarded by a
 * mutex. Each command method hands push() a kind and a lambda that fills the slot; push() runs it
 * under the lock, calls the wake handler if one is set, and reports whether the command was
 * queued. GetCommand removes the oldest command. A result of 0 says only that the command waits in
 * the ring, not that it was carried out. Extra header lines are brought into one form before they
 * are queued, so the consumer receives them with uniform line ends.
 */
#include "engine/queues/ControlQueue.h"

#include "config/Log.h"
#include "config/Mutex.h"
#include "config/ScopedLock.h"
#include "engine/queues/Fifo.h"

#include <utility>

namespace {

// One object for the whole process. Apart from the early emptiness check in GetCommand, its fields
// are used under `mutex`.
struct Queue
{
    Mutex mutex;
    Fifo<Command, ControlQueue::kSlots> ring;
    ControlQueue::WakeHandler wake = nullptr;
    void* wakeArg = nullptr;
    bool dropping = false; // since the last command that was queued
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

// Pushes one command of `type` whose fields `fill` sets: 0 when queued, -1
// when the ring was full and the command was dropped. The first drop after
// a queued command is logged, once the queue's lock is released: the log
// has its own lock, which whoever pushes may hold.
template <class Fill> int push(Command::type_e type, Fill&& fill)
{
    Queue& q = queue();
    // Decided under the lock but used after it: `dropping` is shared between pushing threads, so
    // the answer is kept in a local.
    bool report = false;
    {
        ScopedLock<Mutex> lock(q.mutex);
        if (q.ring.Push([&](Command& c) {
                c.type = type;
                fill(c);
            })) {
            q.dropping = false;
            // The command is already in the ring here, so an engine loop woken by this call can
            // find it.
            if (q.wake)
                q.wake(q.wakeArg);
            return 0;
        }
        // With 1023 commands waiting, the first failed push finds `dropping` false and reports;
        // the second finds it true and returns -1 silently. The next queued command clears the
        // flag.
        report = !q.dropping;
        q.dropping = true;
    }
    if (report) {
        LOG("Command queue full (%d waiting): %s dropped, and every command until there "
            "is room again\n",
            ControlQueue::kCapacity, Command::TypeName(type));
    }
    return -1;
}

} // namespace

// Cuts the text at each LF, strips the CRs before it and writes the remaining line with a fresh CR
// LF. For example, "A: 1\n\r\nB: 2\r" becomes "A: 1\r\nB: 2\r\n": the middle line holds only a CR
// and vanishes, and the last gets the LF it lacked.
AnsiString ControlQueue::NormalizeHeaderLines(const AnsiString& text)
{
    AnsiString out;
    // Two spare bytes cover the usual case of a last line without its CR LF; a text with several
    // bare LFs may still grow the buffer.
    out.reserve(text.size() + 2);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Without a further LF, the rest of the text is the last line.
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
        // Steps over the LF. After a last line without one, this lands one past the size, which
        // also ends the loop.
        start = end + 1;
    }
    return out;
}

int ControlQueue::Call(int accountId, AnsiString target, AnsiString extraHeaderLines)
{
    // Done before push() so that the string work does not hold the lock.
    AnsiString headers = NormalizeHeaderLines(extraHeaderLines);
    return push(Command::CALL, [&](Command& c) {
        c.accountId = accountId;
        c.target = std::move(target);
        c.extraHeaderLines = std::move(headers);
    });
}

int ControlQueue::Answer(int callId, AnsiString audioMod, AnsiString audioDev)
{
    return push(Command::ANSWER, [&](Command& c) {
        c.callId = callId;
        c.audioMod = std::move(audioMod);
        c.audioDev = std::move(audioDev);
    });
}

int ControlQueue::SendDigit(int callId, char key)
{
    return push(Command::SEND_DIGIT, [&](Command& c) {
        c.callId = callId;
        c.key = key;
    });
}

int ControlQueue::Transfer(int callId, AnsiString target)
{
    return push(Command::TRANSFER, [&](Command& c) {
        c.callId = callId;
        c.target = std::move(target);
    });
}

int ControlQueue::Hold(int callId, bool state)
{
    return push(Command::HOLD, [&](Command& c) {
        c.callId = callId;
        c.state = state;
    });
}

int ControlQueue::Hangup(int callId, int sipCode)
{
    // The call id is not checked here. The command runs later, when the call may already have
    // ended, so the consumer must cope with an id it no longer knows.
    return push(Command::HANGUP, [&](Command& c) {
        c.callId = callId;
        c.sipCode = sipCode;
    });
}

int ControlQueue::SetMsgLogging(bool state)
{
    // Both logging switches use the same `state` field; only the kind tells them apart.
    return push(Command::SET_MSG_LOGGING, [&](Command& c) { c.state = state; });
}

int ControlQueue::SetAubufLogging(bool state)
{
    return push(Command::SET_AUBUF_LOGGING, [&](Command& c) { c.state = state; });
}

int ControlQueue::Reregister(int accountId)
{
    return push(Command::REREGISTER, [&](Command& c) { c.accountId = accountId; });
}

int ControlQueue::Unregister(int accountId)
{
    return push(Command::UNREGISTER, [&](Command& c) { c.accountId = accountId; });
}

int ControlQueue::Mute(int callId, bool state)
{
    return push(Command::MUTE, [&](Command& c) {
        c.callId = callId;
        c.state = state;
    });
}

int ControlQueue::StartRing(AnsiString wavFile)
{
    // The file path travels in `target`, as it does for PLAY and RECORD.
    return push(Command::START_RING, [&](Command& c) { c.target = std::move(wavFile); });
}

int ControlQueue::StopRing()
{
    // Carries no fields, so the consumer needs nothing beyond the kind.
    return push(Command::STOP_RING, [](Command&) {});
}

int ControlQueue::PlayWave(AnsiString wavFile)
{
    return push(Command::PLAY, [&](Command& c) { c.target = std::move(wavFile); });
}

int ControlQueue::Record(AnsiString file, int channels, int side)
{
    return push(Command::RECORD, [&](Command& c) {
        c.target = std::move(file);
        c.recChannels = channels;
        c.recSide = side;
    });
}

int ControlQueue::RecordPause()
{
    return push(Command::RECORD_PAUSE, [](Command&) {});
}

int ControlQueue::StartPagingTx(AnsiString target, AnsiString pagingTxWaveFile,
                                AnsiString pagingTxCodec, int pagingTxPtime)
{
    return push(Command::PAGING_TX, [&](Command& c) {
        c.target = std::move(target);
        c.pagingTxWaveFile = std::move(pagingTxWaveFile);
        c.pagingTxCodec = std::move(pagingTxCodec);
        c.pagingTxPtime = pagingTxPtime;
    });
}

int ControlQueue::SwitchAudioSource(int callId, AnsiString module, AnsiString device)
{
    return push(Command::SWITCH_AUDIO_SOURCE, [&](Command& c) {
        c.callId = callId;
        c.audioMod = std::move(module);
        c.audioDev = std::move(device);
    });
}

int ControlQueue::SwitchAudioPlayer(int callId, AnsiString module, AnsiString device)
{
    return push(Command::SWITCH_AUDIO_PLAYER, [&](Command& c) {
        c.callId = callId;
        c.audioMod = std::move(module);
        c.audioDev = std::move(device);
    });
}

int ControlQueue::SetSoftvolTx(int value)
{
    return push(Command::SET_SOFTVOL_TX, [&](Command& c) { c.softvolValue = value; });
}

int ControlQueue::SetSoftvolRx(int value)
{
    return push(Command::SET_SOFTVOL_RX, [&](Command& c) { c.softvolValue = value; });
}

int ControlQueue::SendCustomRequest(int uid, AnsiString method, AnsiString target,
                                    AnsiString extraHeaderLines)
{
    // Same treatment as in Call, so both kinds deliver header lines in the same form.
    AnsiString headers = NormalizeHeaderLines(extraHeaderLines);
    return push(Command::SEND_CUSTOM_REQUEST, [&](Command& c) {
        c.requestUid = uid;
        c.method = std::move(method);
        c.target = std::move(target);
        c.extraHeaderLines = std::move(headers);
    });
}

int ControlQueue::SendMessage(int requestUid, int accountId, AnsiString target, AnsiString text)
{
    return push(Command::SEND_MESSAGE, [&](Command& c) {
        c.requestUid = requestUid;
        c.accountId = accountId;
        c.target = std::move(target);
        c.text = std::move(text);
    });
}

int ControlQueue::GetCommand(Command& out)
{
    Queue& q = queue();
    // Keeps an idle engine loop from competing with pushers for the lock. A command queued just
    // after this check is not lost: it stays in the ring for a later pass, and its push calls the
    // wake handler if one is set.
    if (q.ring.Empty())
        return 1;
    ScopedLock<Mutex> lock(q.mutex);
    // Pop checks again under the lock, since the answer above may be out of date.
    return q.ring.Pop(out) ? 0 : 1;
}

void ControlQueue::SetWakeHandler(WakeHandler handler, void* arg)
{
    Queue& q = queue();
    // Waits for a push that is calling the old handler to finish, then swaps both values as a
    // pair. Commands queued earlier cause no wake, so a loop that installs a handler late should
    // first empty the ring.
    ScopedLock<Mutex> lock(q.mutex);
    q.wake = handler;
    q.wakeArg = arg;
}
