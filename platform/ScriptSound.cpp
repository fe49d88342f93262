#include "platform/ScriptSound.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
#include <rem.h>
}

namespace {

struct Pcm
{
    std::vector<int16_t> samples;  // interleaved
    unsigned rate = 0;
    unsigned channels = 0;
};

std::mutex deviceLock;
std::string deviceName = "default";

std::string Device()
{
    std::lock_guard<std::mutex> g(deviceLock);
    return deviceName;
}

// The samples of a 16-bit PCM WAV file, through librem's reader; false for
// anything else.
bool ReadWav(const char* file, Pcm& pcm)
{
    // A folder or a FIFO under the name is no sound file (and must not hang us).
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    struct aufile_prm prm = {0, 0, AUFMT_S16LE};
    struct aufile* af = nullptr;
    if (aufile_open(&af, &prm, file, AUFILE_READ) != 0)
        return false;
    bool ok = prm.fmt == AUFMT_S16LE && prm.channels > 0 && prm.srate > 0;
    pcm.channels = prm.channels;
    pcm.rate = prm.srate;
    uint8_t buf[4096];
    while (ok) {
        size_t n = sizeof(buf);
        if (aufile_read(af, buf, &n) != 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        for (size_t i = 0; i + 1 < n; i += 2)
            pcm.samples.push_back(int16_t(uint16_t(buf[i] | buf[i + 1] << 8)));
    }
    mem_deref(af);
    return ok;
}

// Writes the samples (again and again while `loop`) until done or `stop`.
// False when the device does not open.
bool Play(const Pcm& pcm, bool loop, const std::atomic<bool>& stop)
{
    snd_pcm_t* h = nullptr;
    if (snd_pcm_open(&h, Device().c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    if (snd_pcm_set_params(h, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, pcm.channels, pcm.rate, 1,
                           100000) < 0) {
        snd_pcm_close(h);
        return false;
    }
    const snd_pcm_uframes_t frames = pcm.samples.size() / pcm.channels;
    const snd_pcm_uframes_t chunk = pcm.rate / 50;  // 20 ms
    do {
        for (snd_pcm_uframes_t done = 0; done < frames && !stop;) {
            const snd_pcm_uframes_t n = std::min(chunk, frames - done);
            snd_pcm_sframes_t w = snd_pcm_writei(h, &pcm.samples[done * pcm.channels], n);
            if (w < 0)
                w = snd_pcm_recover(h, static_cast<int>(w), 1) < 0 ? -1 : 0;
            if (w < 0)
                break;
            done += static_cast<snd_pcm_uframes_t>(w);
        }
    } while (loop && !stop && frames > 0);
    if (stop)
        snd_pcm_drop(h);
    else
        snd_pcm_drain(h);
    snd_pcm_close(h);
    return true;
}

// The one sound a script may leave playing.
struct Background
{
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> stop{false};

    void Stop()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        stop = false;
    }
    ~Background() { Stop(); }
};

Background& Playing()
{
    static Background b;
    return b;
}

}  // namespace

void ScriptSound_SetDevice(const std::string& device)
{
    std::lock_guard<std::mutex> g(deviceLock);
    deviceName = device;
}

void ScriptSound_Beep(unsigned freq, unsigned ms)
{
    const auto start = std::chrono::steady_clock::now();
    Pcm pcm;
    pcm.rate = 48000;
    pcm.channels = 1;
    pcm.samples.resize(static_cast<size_t>(pcm.rate) * ms / 1000);
    for (size_t i = 0; i < pcm.samples.size(); i++)
        pcm.samples[i] = int16_t(12000 * std::sin(2 * M_PI * freq * double(i) / pcm.rate));
    const std::atomic<bool> never{false};
    Play(pcm, false, never);
    // The tone's length also when the device took the samples faster, or
    // there was no device: scripts time their steps by it.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
}

int ScriptSound_PlaySound(const char* file, unsigned flags)
{
    Background& b = Playing();
    std::lock_guard<std::mutex> g(b.lock);
    b.Stop();
    if (!file || (flags & SCRIPT_SND_PURGE))
        return 1;
    if ((flags & SCRIPT_SND_MEMORY) || (flags & SCRIPT_SND_RESOURCE) == SCRIPT_SND_RESOURCE ||
        ((flags & SCRIPT_SND_ALIAS) && !(flags & SCRIPT_SND_FILENAME)))
        return 0;
    Pcm pcm;
    if (!ReadWav(file, pcm))
        return 0;
    if (!(flags & SCRIPT_SND_ASYNC))
        return Play(pcm, false, b.stop) ? 1 : 0;
    const bool loop = (flags & SCRIPT_SND_LOOP) != 0;
    b.thread = std::thread([&b, pcm = std::move(pcm), loop] { Play(pcm, loop, b.stop); });
    return 1;
}
