#include "platform/ScriptSound.h"

#include <alsa/asoundlib.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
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
    std::vector<int16_t> samples; // interleaved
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

// A playback stream on the device in the sound's format; null when the
// device does not open or refuses the format.
snd_pcm_t* OpenPlayback(unsigned channels, unsigned rate)
{
    snd_pcm_t* h = nullptr;
    if (snd_pcm_open(&h, Device().c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return nullptr;
    if (snd_pcm_set_params(h, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate,
                           1, 100000) < 0) {
        snd_pcm_close(h);
        return nullptr;
    }
    return h;
}

// Writes all `frames` unless `stop` comes first; false when the device
// failed for good.
bool WriteFrames(snd_pcm_t* h, const int16_t* samples, snd_pcm_uframes_t frames, unsigned channels,
                 const std::atomic<bool>& stop)
{
    for (snd_pcm_uframes_t done = 0; done < frames && !stop;) {
        snd_pcm_sframes_t w = snd_pcm_writei(h, samples + done * channels, frames - done);
        if (w < 0)
            w = snd_pcm_recover(h, static_cast<int>(w), 1) < 0 ? -1 : 0;
        if (w < 0)
            return false;
        done += static_cast<snd_pcm_uframes_t>(w);
    }
    return true;
}

// Ends the stream: what was written still sounds unless it was stopped.
void ClosePlayback(snd_pcm_t* h, bool stopped)
{
    if (stopped)
        snd_pcm_drop(h);
    else
        snd_pcm_drain(h);
    snd_pcm_close(h);
}

// Writes the samples (again and again while `loop`) until done or `stop`,
// in short steps so that a stop is heard at once; closes the stream.
void Play(snd_pcm_t* h, const Pcm& pcm, bool loop, const std::atomic<bool>& stop)
{
    const snd_pcm_uframes_t frames = pcm.samples.size() / pcm.channels;
    const snd_pcm_uframes_t chunk = pcm.rate / 50; // 20 ms
    bool ok = true;
    do {
        for (snd_pcm_uframes_t done = 0; ok && done < frames && !stop; done += chunk)
            ok = WriteFrames(h, &pcm.samples[done * pcm.channels], std::min(chunk, frames - done),
                             pcm.channels, stop);
    } while (ok && loop && !stop && frames > 0);
    ClosePlayback(h, stop);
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

} // namespace

void ScriptSound_SetDevice(const std::string& device)
{
    std::lock_guard<std::mutex> g(deviceLock);
    deviceName = device;
}

void ScriptSound_Beep(unsigned freq, unsigned ms, const std::function<bool()>& stop)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    bool stopped = stop && stop();
    // The tone is made block by block as it is written: its length is the
    // script's number and may be days.
    constexpr unsigned kRate = 48000;
    constexpr snd_pcm_uframes_t kBlock = kRate / 50; // 20 ms
    const uint64_t total = uint64_t(kRate) * ms / 1000;
    snd_pcm_t* h = stopped ? nullptr : OpenPlayback(1, kRate);
    if (h) {
        const std::atomic<bool> never{false};
        int16_t block[kBlock];
        bool ok = true;
        for (uint64_t done = 0; ok && !stopped && done < total; done += kBlock) {
            const auto n = static_cast<snd_pcm_uframes_t>(std::min<uint64_t>(kBlock, total - done));
            // A whole number of periods fits in a second: the phase starts
            // again with each second and stays exact however long the tone.
            for (snd_pcm_uframes_t i = 0; i < n; i++)
                block[i] =
                    int16_t(12000 * std::sin(2 * M_PI * freq * double((done + i) % kRate) / kRate));
            ok = WriteFrames(h, block, n, 1, never);
            stopped = stop && stop();
        }
        ClosePlayback(h, stopped);
    }
    // The tone's length also when the device took the samples faster, or
    // there was no device: scripts time their steps by it.
    while (!stopped && Clock::now() < end) {
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(20)));
        stopped = stop && stop();
    }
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
    // Opened before the answer, also for a sound played in the background:
    // a device that does not open is the script's 0 either way.
    snd_pcm_t* h = OpenPlayback(pcm.channels, pcm.rate);
    if (!h)
        return 0;
    if (!(flags & SCRIPT_SND_ASYNC)) {
        Play(h, pcm, false, b.stop);
        return 1;
    }
    const bool loop = (flags & SCRIPT_SND_LOOP) != 0;
    b.thread = std::thread([h, &b, pcm = std::move(pcm), loop] { Play(h, pcm, loop, b.stop); });
    return 1;
}
