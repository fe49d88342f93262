#include "tests/support/EngineHost.h"

#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScopedLock.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "engine/queues/CallbackQueue.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/EngineDriver.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

void setMod(UaConf::AudioCfg& cfg, const char* mod)
{
    strncpy(cfg.mod, mod, sizeof(cfg.mod) - 1);
}

// Woken by the callback queue and by every log line: the waits below
// sleep until one of them, or their time is up.
struct Wake
{
    std::mutex mutex;
    std::condition_variable changed;
    unsigned long count = 0;
};

Wake& wake()
{
    static Wake w;
    return w;
}

// Also the callback queue's wake handler, called under the queue's lock:
// the wake lock is never held while the queue is used.
void wakeWaiters(void* = nullptr)
{
    {
        std::lock_guard<std::mutex> lock(wake().mutex);
        wake().count++;
    }
    wake().changed.notify_all();
}

unsigned long wakeCount()
{
    std::lock_guard<std::mutex> lock(wake().mutex);
    return wake().count;
}

// Until the waiters were woken after `seen` or `end` has come.
void waitAfter(unsigned long seen, Clock::time_point end)
{
    std::unique_lock<std::mutex> lock(wake().mutex);
    wake().changed.wait_until(lock, end, [seen] { return wake().count != seen; });
}
} // namespace

EngineHost::EngineHost()
{
    // The engine loads the PortAudio module: no sound card is looked for.
    AlsaTestConfig::InstallEmpty();
    Callback stale;
    while (CallbackQueue::Instance()->GetCallback(stale) == 0) {
    }
    ScopedLock<Mutex> lock(CLog::LogMutex());
    CLog::Instance()->callbackLog = [this](const char* text) {
        {
            std::lock_guard<std::mutex> l(logMutex_);
            log_ += text;
        }
        wakeWaiters();
    };
    CallbackQueue::Instance()->SetWakeHandler(wakeWaiters, nullptr);
}

EngineHost::~EngineHost()
{
    Stop();
    CallbackQueue::Instance()->SetWakeHandler(nullptr, nullptr);
    ScopedLock<Mutex> lock(CLog::LogMutex());
    CLog::Instance()->callbackLog = nullptr;
}

UaConf EngineHost::LoopbackConf(const std::string& user, const std::string& registrar,
                                const std::string& password, unsigned short localPort)
{
    UaConf uc;
    UaConf::Account& acc = uc.accounts.front();
    acc.user = user;
    acc.pwd = password;
    acc.reg_server = registrar.empty() ? "127.0.0.1" : registrar;
    acc.reg_expires = registrar.empty() ? 0 : 600;
    uc.localAddress = "127.0.0.1";
    if (localPort)
        uc.localAddress += ":" + std::to_string(localPort);
    setMod(uc.audioCfgSrc, "nullaudio");
    setMod(uc.audioCfgPlay, "nullaudio");
    setMod(uc.audioCfgAlert, "nullaudio");
    setMod(uc.audioCfgRing, "nullaudio");
    // Media ports stay clear of the range FreeLoopbackPort gives the SIP
    // ports of the tests' peers and engines: an RTP socket of one test
    // taking another test's SIP port just before it binds fails that test.
    // A port in use here only makes the engine try another.
    uc.avt.portMin = 33000;
    uc.avt.portMax = 60000;
    return uc;
}

void EngineHost::Start(const UaConf& conf)
{
    appSettings.uaConf = conf;
    Paths::SetProfileDir(profile_.path());
    Ua::Instance()->Start();
}

bool EngineHost::Send(const std::string& line)
{
    EngineDriver::Action action;
    std::string reason;
    if (!EngineDriver::Parse(line, action, reason))
        return false;
    switch (action.kind) {
    case EngineDriver::Action::COMMAND:
        EngineDriver::Queue(action.command);
        break;
    case EngineDriver::Action::RESTART:
        Ua::Instance()->Restart();
        break;
    case EngineDriver::Action::QUIT:
        Stop();
        break;
    case EngineDriver::Action::WAIT:
        std::this_thread::sleep_for(std::chrono::milliseconds(action.waitMs));
        break;
    }
    return true;
}

void EngineHost::Stop()
{
    Ua::Instance()->Stop();
    drain();
}

void EngineHost::drain()
{
    Callback cb;
    while (CallbackQueue::Instance()->GetCallback(cb) == 0)
        callbacks_.push_back(cb);
}

int EngineHost::WaitFor(const std::function<bool(const Callback&)>& match, int timeoutMs, int from)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t i = from < 0 ? 0 : static_cast<size_t>(from);
    for (;;) {
        const unsigned long seen = wakeCount();
        drain();
        for (; i < callbacks_.size(); i++) {
            if (match(callbacks_[i]))
                return static_cast<int>(i);
        }
        if (Clock::now() >= end)
            return -1;
        waitAfter(seen, end);
    }
}

int EngineHost::WaitForLine(const std::string& kind, const std::vector<std::string>& texts,
                            int timeoutMs, int from)
{
    return WaitFor(
        [&](const Callback& cb) {
            const std::string line = EngineDriver::Format(cb) + " ";
            if (line.rfind(kind + " ", 0) != 0)
                return false;
            for (const std::string& t : texts) {
                if (line.find(" " + t + " ") == std::string::npos)
                    return false;
            }
            return true;
        },
        timeoutMs, from);
}

bool EngineHost::WaitForLog(const std::string& text, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const unsigned long seen = wakeCount();
        if (Log().find(text) != std::string::npos)
            return true;
        if (Clock::now() >= end)
            return false;
        drain();
        waitAfter(seen, end);
    }
}

std::string EngineHost::Lines() const
{
    std::string out;
    for (const Callback& cb : callbacks_)
        out += EngineDriver::Format(cb) + "\n";
    return out;
}

std::string EngineHost::Log() const
{
    std::lock_guard<std::mutex> l(logMutex_);
    return log_;
}
