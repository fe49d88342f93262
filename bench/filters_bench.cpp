// Per-frame cost of the audio filters that do real work in a call: the two
// echo cancellers (one received frame as reference plus one captured frame
// cancelled, 20 ms at 8000 Hz, or 10 ms at 16000 Hz) and the recorder's
// audio-path side (both sides appending one frame; the file is written by
// its worker). speex_aec is set against speexdsp called directly, so the
// filter's own share (lock, copy) shows.

#include "engine/modules/aec_speex.h"
#include "engine/modules/aec_webrtc.h"
#include "engine/modules/recorder.h"
#include "engine/print.h"
#include "engine/ua/aufilt.h"
#include "engine/ua/conf.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <speex/speex_echo.h>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// Repeatable noise: the seed is fixed, so two calls with the same count give identical samples.
// Each step blends 0.7 of the last value with 0.3 of a new one in [-1, 1), which damps the high
// frequencies. The blend therefore stays within -1 to 1, and the scaled sample within ±12000, well
// inside int16_t.
std::vector<int16_t> signal(size_t count)
{
    std::vector<int16_t> out(count);
    uint32_t seed = 1;
    double lp = 0;
    for (int16_t& s : out) {
        seed = seed * 1103515245u + 12345u;
        lp = 0.7 * lp + 0.3 * (((double)((seed >> 8) & 0xffff) - 32768.0) / 32768.0);
        s = (int16_t)std::lround(lp * 12000.0);
    }
    return out;
}

// One stream's two filter states of a module's filter.
struct Stream
{
    // Held by reference, so the export table must outlive the Stream.
    const vorn_mod_export& mod;
    const struct aufilt* af = nullptr;
    struct aufilt_enc_st* enc = nullptr;
    struct aufilt_dec_st* dec = nullptr;

    Stream(const vorn_mod_export& m, const char* name, uint32_t srate, uint32_t ptime) : mod(m)
    {
        mod.init();
        // Searched only after init(), which lets the module register its filter first. Without a
        // match af stays null and so do both states, which runCanceller checks before its loop.
        for (struct le* le = list_head(aufilt_list()); le; le = le->next)
            if (std::string(static_cast<const struct aufilt*>(le->data)->name) == name)
                af = static_cast<const struct aufilt*>(le->data);
        // One channel; the last value is samples per frame, for example 8000 * 20 / 1000 = 160.
        aufilt_prm prm{srate, 1, srate * ptime / 1000};
        // The same context pointer goes to both setup calls, so what the encoder side stores there
        // can reach the decoder side.
        void* ctx = nullptr;
        if (af) {
            af->encupdh(&enc, &ctx, af, &prm);
            af->decupdh(&dec, &ctx, af, &prm);
        }
    }
    ~Stream()
    {
        // Both states go before the module closes; mem_deref accepts null, so a failed setup is
        // released the same way.
        mem_deref(enc);
        mem_deref(dec);
        mod.close();
    }
};

void runCanceller(benchmark::State& state, const vorn_mod_export& mod, const char* name,
                  uint32_t srate, uint32_t ptime)
{
    eng_print_handler_set(nullptr);
    conf_config()->webrtc_aec = {40, 0};
    Stream s(mod, name, srate, ptime);
    if (!s.enc || !s.dec) {
        state.SkipWithError("filter not set up");
        return;
    }
    const size_t frame = srate * ptime / 1000;
    const std::vector<int16_t> far = signal(srate * 4);
    std::vector<int16_t> play(frame), mic(frame);
    size_t pos = 0;
    for (auto _ : state) {
        // Wraps early enough that the two frames read from p stay inside the signal: at 8000 Hz p
        // is below 32000 - 320 = 31680, reached after 198 frames.
        const size_t p = pos % (far.size() - 2 * frame);
        // The captured frame is the reference of the previous iteration at half amplitude, an echo
        // delayed by one frame. Preparing both frames is timed too, here as in BM_SpeexEchoDirect.
        std::copy(far.begin() + p + frame, far.begin() + p + 2 * frame, play.begin());
        for (size_t i = 0; i < frame; i++)
            mic[i] = (int16_t)(far[p + i] / 2);
        size_t n = frame;
        // Reference first, then the captured frame. The handlers take the count by pointer, so it
        // is set again before the second call.
        s.af->dech(s.dec, play.data(), &n);
        n = frame;
        s.af->ench(s.enc, mic.data(), &n);
        benchmark::DoNotOptimize(mic.data());
        pos += frame;
    }
    state.SetLabel(std::to_string(frame) + " samples per frame");
}

void BM_SpeexAecFilter(benchmark::State& state)
{
    runCanceller(state, exports_speex_aec, "speex_aec", 8000, 20);
}

void BM_SpeexEchoDirect(benchmark::State& state)
{
    const size_t frame = 160;
    // The echo tail is ten frames, 1600 samples or 200 ms at 8000 Hz.
    SpeexEchoState* st = speex_echo_state_init((int)frame, (int)(10 * frame));
    spx_int32_t rate = 8000;
    speex_echo_ctl(st, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    const std::vector<int16_t> far = signal(8000 * 4);
    std::vector<int16_t> play(frame), mic(frame), out(frame);
    size_t pos = 0;
    for (auto _ : state) {
        const size_t p = pos % (far.size() - 2 * frame);
        std::copy(far.begin() + p + frame, far.begin() + p + 2 * frame, play.begin());
        for (size_t i = 0; i < frame; i++)
            mic[i] = (int16_t)(far[p + i] / 2);
        speex_echo_playback(st, play.data());
        speex_echo_capture(st, mic.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        pos += frame;
    }
    speex_echo_state_destroy(st);
    state.SetLabel("160 samples per frame");
}

void BM_WebrtcAec8k20ms(benchmark::State& state)
{
    runCanceller(state, exports_webrtc_aec, "webrtc_aec", 8000, 20);
}

void BM_WebrtcAec16k10ms(benchmark::State& state)
{
    runCanceller(state, exports_webrtc_aec, "webrtc_aec", 16000, 10);
}

// Both sides of one 20 ms frame into the recorder's buffers while its
// worker writes a mixed mono file.
void BM_RecorderFrame(benchmark::State& state)
{
    eng_print_handler_set(nullptr);
    char path[] = "/tmp/vorn_bench_rec_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    {
        // The inner scope destroys the stream, closing the module, before the file is removed.
        Stream s(exports_recorder, "recorder", 8000, 20);
        recorder_start(path, 1, RECORDER_SIDE_MIXED);
        const std::vector<int16_t> a = signal(160);
        std::vector<int16_t> block(160);
        for (auto _ : state) {
            // Restores the input, since the handlers get a writable buffer; the sizes match, so
            // nothing is allocated.
            block = a;
            size_t n = 160;
            s.af->ench(s.enc, block.data(), &n);
            s.af->dech(s.dec, block.data(), &n);
            benchmark::DoNotOptimize(block.data());
        }
    }
    std::remove(path);
}

} // namespace

// One iteration is one frame, reported in nanoseconds by default; a 20 ms frame lasts 20,000,000
// of them.
BENCHMARK(BM_SpeexAecFilter);
BENCHMARK(BM_SpeexEchoDirect);
BENCHMARK(BM_WebrtcAec8k20ms);
BENCHMARK(BM_WebrtcAec16k10ms);
BENCHMARK(BM_RecorderFrame);
