// One 20 ms frame through each codec module's encoder and decoder, against
// the codec library called directly with the same parameters. Each
// benchmark times both in alternating batches and reports
//   wrapper_us, library_us: time per frame
//   ratio: wrapper / library (the aim is at most 1.05)
// L16 has no library: its reference is the plain byte-order loop.

#include "engine/ua/aucodec.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

extern "C" {
#include <arpa/inet.h>
#include <gsm.h>
#include <opus/opus.h>
#include <re.h>
#include <spandsp.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_stereo.h>
}

namespace {

// Calls per timed batch. One pair of clock reads covers 16 calls, so the cost of reading the clock
// is spread thin even for a codec that needs under a microsecond per frame.
const int kBatch = 16;

// Two-tone test signal, channels interleaved; frames counts samples per channel, so signal(960,
// 48000, 2) returns 1920 values. The peak stays within 9000 + 2500 = 11500, well inside int16_t.
// Channel 0 carries 300 Hz and channel 1 carries 500 Hz, with the 1700 Hz tone shifted in phase,
// so a stereo coder never sees two equal channels.
std::vector<int16_t> signal(size_t frames, unsigned srate, unsigned ch)
{
    std::vector<int16_t> v(frames * ch);
    for (size_t i = 0; i < frames; i++) {
        const double t = (double)i / srate;
        for (unsigned c = 0; c < ch; c++)
            v[i * ch + c] = (int16_t)(9000 * std::sin(2 * M_PI * (300 + 200 * c) * t) +
                                      2500 * std::sin(2 * M_PI * 1700 * t + c));
    }
    return v;
}

// Each iteration times one batch of either side and adds it to that side's sum. The time the
// benchmark library prints itself covers both sides together; only the counters tell them apart.
// Both go through std::function, so they carry the same call overhead.
void compare(benchmark::State& state, const std::function<void()>& wrapper,
             const std::function<void()>& library)
{
    using clock = std::chrono::steady_clock;
    double w = 0, l = 0;
    bool wrapper_first = true;
    for (auto _ : state) {
        auto run = [](const std::function<void()>& f) {
            const auto t0 = clock::now();
            for (int i = 0; i < kBatch; i++)
                f();
            return std::chrono::duration<double, std::micro>(clock::now() - t0).count();
        };
        // The order swaps on every iteration, so warm caches or a drifting clock speed don't
        // favour the side that runs second.
        if (wrapper_first) {
            w += run(wrapper);
            l += run(library);
        } else {
            l += run(library);
            w += run(wrapper);
        }
        wrapper_first = !wrapper_first;
    }
    // Frames per side: 100 iterations give n = 1600, and a sum of 3200 us then reports 2 us per
    // frame. The ratio needs no n, as both sums cover the same number of calls.
    const double n = (double)state.iterations() * kBatch;
    state.counters["wrapper_us"] = w / n;
    state.counters["library_us"] = l / n;
    state.counters["ratio"] = w / l;
}

// The module's record, loaded once for the whole run.
const struct aucodec* codec(const char* module, const char* name, uint32_t srate, uint8_t ch)
{
    // The benchmark library may enter a benchmark function several times while it settles the
    // iteration count, so the set-up is guarded by a static flag.
    static bool started = false;
    if (!started) {
        conf_defaults(conf_config());
        module_init();
        started = true;
    }
    // Looking first keeps a module from being loaded again on re-entry; the look-up after the load
    // picks up the record it registered.
    if (!aucodec_find(name, srate, ch))
        module_load(nullptr, module);
    return aucodec_find(name, srate, ch);
}

// Owns one encoder and one decoder state of a module for the length of a benchmark, so it must not
// be copied. The record passed in must not be null, because the constructor reads its handlers at
// once.
struct Wrapped
{
    const struct aucodec* ac;
    struct auenc_state* enc = nullptr;
    struct audec_state* dec = nullptr;
    Wrapped(const struct aucodec* a) : ac(a)
    {
        struct auenc_param prm = {20};
        // The update handlers are optional. A codec without them keeps a null state, which is
        // handed on to its encode or decode handler and which mem_deref accepts.
        if (ac->encupdh)
            ac->encupdh(&enc, ac, &prm, nullptr);
        if (ac->decupdh)
            ac->decupdh(&dec, ac, nullptr);
    }
    ~Wrapped()
    {
        mem_deref(enc);
        mem_deref(dec);
    }
    size_t encode(const std::vector<int16_t>& in, uint8_t* out, size_t cap)
    {
        // In and out value: the handler receives the room in bytes and leaves the packet length.
        // The input size counts samples over all channels, not frames.
        size_t len = cap;
        ac->ench(enc, out, &len, in.data(), in.size());
        return len;
    }
    size_t decode(const uint8_t* p, size_t len, int16_t* out, size_t cap)
    {
        // Same in and out use as in encode, but counted in samples, hence the 4000 passed for wpcm
        // rather than its size in bytes.
        size_t n = cap;
        ac->dech(dec, out, &n, p, len);
        return n;
    }
};

// Separate outputs for wrapper and library. The largest frame here is L16 stereo with 1920
// samples, or 3840 bytes, which fits. Several library calls take no output limit, so a longer
// frame needs larger arrays.
uint8_t wbuf[4000], lbuf[4000];
int16_t wpcm[4000], lpcm[4000];

void BM_G722(benchmark::State& state, bool enc)
{
    Wrapped w(codec("g722", "G722", 8000, 1));
    // G.722 is registered with an 8000 Hz clock but codes 16 kHz audio, so 20 ms are 320 samples,
    // not 160. At 64 kbit/s they become 160 bytes.
    const auto in = signal(320, 16000, 1);
    g722_encode_state_t* le = g722_encode_init(nullptr, 64000, 0);
    g722_decode_state_t* ld = g722_decode_init(nullptr, 64000, 0);
    // Encoded once in either direction: the decode run feeds this same packet to both decoders on
    // every call, so they work on identical input.
    const size_t plen = w.encode(in, wbuf, sizeof(wbuf));
    std::vector<uint8_t> pkt(wbuf, wbuf + plen);
    if (enc)
        compare(
            state, [&] { benchmark::DoNotOptimize(w.encode(in, wbuf, sizeof(wbuf))); },
            [&] { benchmark::DoNotOptimize(g722_encode(le, lbuf, in.data(), (int)in.size())); });
    else
        compare(
            state, [&] { benchmark::DoNotOptimize(w.decode(pkt.data(), pkt.size(), wpcm, 4000)); },
            [&] { benchmark::DoNotOptimize(g722_decode(ld, lpcm, pkt.data(), (int)pkt.size())); });
    g722_encode_free(le);
    g722_decode_free(ld);
}

void BM_G726(benchmark::State& state, bool enc)
{
    Wrapped w(codec("g726_32", "G726-32", 8000, 1));
    const auto in = signal(160, 8000, 1);
    // Linear means 16-bit samples in and out. At 32 kbit/s each sample takes 4 bits, so 160
    // samples make 80 bytes.
    g726_state_t* le = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    g726_state_t* ld = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    const size_t plen = w.encode(in, wbuf, sizeof(wbuf));
    std::vector<uint8_t> pkt(wbuf, wbuf + plen);
    if (enc)
        compare(
            state, [&] { benchmark::DoNotOptimize(w.encode(in, wbuf, sizeof(wbuf))); },
            [&] { benchmark::DoNotOptimize(g726_encode(le, lbuf, in.data(), (int)in.size())); });
    else
        compare(
            state, [&] { benchmark::DoNotOptimize(w.decode(pkt.data(), pkt.size(), wpcm, 4000)); },
            [&] { benchmark::DoNotOptimize(g726_decode(ld, lpcm, pkt.data(), (int)pkt.size())); });
    g726_free(le);
    g726_free(ld);
}

void BM_GSM(benchmark::State& state, bool enc)
{
    Wrapped w(codec("gsm", "GSM", 8000, 1));
    // Not const, because gsm_encode takes a pointer to mutable samples.
    auto in = signal(160, 8000, 1);
    gsm le = gsm_create();
    gsm ld = gsm_create();
    const size_t plen = w.encode(in, wbuf, sizeof(wbuf));
    std::vector<uint8_t> pkt(wbuf, wbuf + plen);
    if (enc)
        compare(
            state, [&] { benchmark::DoNotOptimize(w.encode(in, wbuf, sizeof(wbuf))); },
            [&] {
                // gsm_encode returns nothing that DoNotOptimize could hold on to, so the memory
                // clobber makes its writes to lbuf count as used.
                gsm_encode(le, in.data(), lbuf);
                benchmark::ClobberMemory();
            });
    else
        compare(
            state, [&] { benchmark::DoNotOptimize(w.decode(pkt.data(), pkt.size(), wpcm, 4000)); },
            [&] { benchmark::DoNotOptimize(gsm_decode(ld, pkt.data(), lpcm)); });
    gsm_destroy(le);
    gsm_destroy(ld);
}

void BM_L16(benchmark::State& state, bool enc)
{
    Wrapped w(codec("l16", "L16", 48000, 2));
    const auto in = signal(960, 48000, 2);
    const size_t plen = w.encode(in, wbuf, sizeof(wbuf));
    std::vector<uint8_t> pkt(wbuf, wbuf + plen);
    if (enc)
        compare(
            state, [&] { benchmark::DoNotOptimize(w.encode(in, wbuf, sizeof(wbuf))); },
            [&] {
                // Copying through a 16-bit value with memcpy avoids treating the byte buffer as an
                // array of uint16_t, which alignment and aliasing rules don't allow in general.
                for (size_t i = 0; i < in.size(); i++) {
                    const uint16_t v = htons((uint16_t)in[i]);
                    memcpy(&lbuf[2 * i], &v, 2);
                }
                benchmark::ClobberMemory();
            });
    else
        compare(
            state, [&] { benchmark::DoNotOptimize(w.decode(pkt.data(), pkt.size(), wpcm, 4000)); },
            [&] {
                for (size_t i = 0; i < pkt.size() / 2; i++) {
                    uint16_t v;
                    memcpy(&v, &pkt[2 * i], 2);
                    lpcm[i] = (int16_t)ntohs(v);
                }
                benchmark::ClobberMemory();
            });
}

void BM_Speex(benchmark::State& state, uint32_t srate, uint8_t ch, bool enc)
{
    Wrapped w(codec("speex", "speex", srate, ch));
    // Samples per channel in 20 ms: 160, 320 or 640 for the three rates registered below. A rate
    // other than 16000 or 32000 gets the narrowband mode.
    const size_t fs = srate / 50;
    auto in = signal(fs, srate, ch);
    const SpeexMode* mode = srate == 32000   ? speex_lib_get_mode(SPEEX_MODEID_UWB)
                            : srate == 16000 ? speex_lib_get_mode(SPEEX_MODEID_WB)
                                             : speex_lib_get_mode(SPEEX_MODEID_NB);
    void* le = speex_encoder_init(mode);
    // The control calls take pointers, so the values need variables; z is the shared zero that
    // turns off VBR, VAD and the decoder's enhancement. The ratio means something only while these
    // match what the module uses.
    spx_int32_t q = 3, c = 2, z = 0;
    speex_encoder_ctl(le, SPEEX_SET_QUALITY, &q);
    speex_encoder_ctl(le, SPEEX_SET_COMPLEXITY, &c);
    speex_encoder_ctl(le, SPEEX_SET_VBR, &z);
    speex_encoder_ctl(le, SPEEX_SET_VAD, &z);
    void* ld = speex_decoder_init(mode);
    speex_decoder_ctl(ld, SPEEX_SET_ENH, &z);
    SpeexStereoState stereo = SPEEX_STEREO_STATE_INIT;
    SpeexCallback cb{};
    // Speex sends stereo as an in-band message beside a mono stream. The handler stores the
    // balance in stereo, which must therefore outlive all decoding with ld.
    if (ch == 2) {
        cb.callback_id = SPEEX_INBAND_STEREO;
        cb.func = speex_std_stereo_request_handler;
        cb.data = &stereo;
        speex_decoder_ctl(ld, SPEEX_SET_HANDLER, &cb);
    }
    SpeexBits eb, db;
    speex_bits_init(&eb);
    speex_bits_init(&db);
    std::vector<int16_t> frame(in);
    const size_t plen = w.encode(in, wbuf, sizeof(wbuf));
    std::vector<uint8_t> pkt(wbuf, wbuf + plen);
    if (enc)
        compare(
            state, [&] { benchmark::DoNotOptimize(w.encode(in, wbuf, sizeof(wbuf))); },
            [&] {
                // speex_encode_stereo_int mixes the frame down to mono in place, so each call
                // starts from a fresh copy; without it the second call would encode already mixed
                // samples.
                memcpy(frame.data(), in.data(), in.size() * 2);
                if (ch == 2)
                    speex_encode_stereo_int(frame.data(), (int)fs, &eb);
                speex_encode_int(le, frame.data(), &eb);
                // Five closing bits, Speex's terminator code, tell a decoder that no further frame
                // follows.
                speex_bits_pack(&eb, 15, 5);
                benchmark::DoNotOptimize(speex_bits_write(&eb, (char*)lbuf, sizeof(lbuf)));
                // Without the reset the next frame would be appended to this one and the packet
                // would grow with every call.
                speex_bits_reset(&eb);
            });
    else
        compare(
            state, [&] { benchmark::DoNotOptimize(w.decode(pkt.data(), pkt.size(), wpcm, 4000)); },
            [&] {
                speex_bits_read_from(&db, (const char*)pkt.data(), (int)pkt.size());
                // The limit keeps the tail from being decoded as a frame: five terminator bits and
                // up to seven bits of byte padding make at most 12, below 43.
                while (speex_bits_remaining(&db) >= 43) {
                    if (speex_decode_int(ld, &db, lpcm) < 0)
                        break;
                    // Widens the mono result in place to interleaved stereo, from fs to 2 * fs
                    // samples, using the balance the handler stored during the decode just before.
                    if (ch == 2)
                        speex_decode_stereo_int(lpcm, (int)fs, &stereo);
                }
                benchmark::ClobberMemory();
            });
    speex_bits_destroy(&eb);
    speex_bits_destroy(&db);
    speex_encoder_destroy(le);
    speex_decoder_destroy(ld);
}

void BM_Opus(benchmark::State& state, bool enc)
{
    Wrapped w(codec("opus", "opus", 48000, 2));
    const auto in = signal(960, 48000, 2);
    int err = 0;
    OpusEncoder* le = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &err);
    // The library encoder is set up option by option so that both sides do equal work; OPUS_AUTO
    // leaves bitrate and channel count to the encoder. With VBR on, the packet length depends on
    // the signal, so it is taken from the encoded frame.
    opus_encoder_ctl(le, OPUS_SET_COMPLEXITY(10));
    opus_encoder_ctl(le, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_FULLBAND));
    opus_encoder_ctl(le, OPUS_SET_BITRATE(OPUS_AUTO));
    opus_encoder_ctl(le, OPUS_SET_FORCE_CHANNELS(OPUS_AUTO));
    opus_encoder_ctl(le, OPUS_SET_VBR(1));
    opus_encoder_ctl(le, OPUS_SET_INBAND_FEC(0));
    opus_encoder_ctl(le, OPUS_SET_DTX(0));
    OpusDecoder* ld = opus_decoder_create(48000, 2, &err);
    const size_t plen = w.encode(in, wbuf, sizeof(wbuf));
    std::vector<uint8_t> pkt(wbuf, wbuf + plen);
    if (enc)
        compare(
            state, [&] { benchmark::DoNotOptimize(w.encode(in, wbuf, sizeof(wbuf))); },
            [&] { benchmark::DoNotOptimize(opus_encode(le, in.data(), 960, lbuf, sizeof(lbuf))); });
    else
        compare(
            state, [&] { benchmark::DoNotOptimize(w.decode(pkt.data(), pkt.size(), wpcm, 4000)); },
            [&] {
                // Opus counts samples per channel: 2000 for two channels is exactly the 4000
                // values of lpcm, and a packet here yields 960. The final 0 asks for a normal
                // decode, not for recovery from FEC data.
                benchmark::DoNotOptimize(
                    opus_decode(ld, pkt.data(), (opus_int32)pkt.size(), lpcm, 2000, 0));
            });
    opus_encoder_destroy(le);
    opus_decoder_destroy(ld);
}

} // namespace

// The second argument becomes part of the reported name, as in BM_G722/encode; the rest is passed
// on after state, here as the enc flag.
BENCHMARK_CAPTURE(BM_G722, encode, true);
BENCHMARK_CAPTURE(BM_G722, decode, false);
BENCHMARK_CAPTURE(BM_G726, encode, true);
BENCHMARK_CAPTURE(BM_G726, decode, false);
BENCHMARK_CAPTURE(BM_GSM, encode, true);
BENCHMARK_CAPTURE(BM_GSM, decode, false);
BENCHMARK_CAPTURE(BM_L16, encode_48k_stereo, true);
BENCHMARK_CAPTURE(BM_L16, decode_48k_stereo, false);
// For Speex the values are sample rate, channels and direction. Rate and channels must name a
// variant the module registers, since they are also the key of the look-up.
BENCHMARK_CAPTURE(BM_Speex, encode_8k_mono, 8000, 1, true);
BENCHMARK_CAPTURE(BM_Speex, decode_8k_mono, 8000, 1, false);
BENCHMARK_CAPTURE(BM_Speex, encode_16k_mono, 16000, 1, true);
BENCHMARK_CAPTURE(BM_Speex, decode_16k_mono, 16000, 1, false);
BENCHMARK_CAPTURE(BM_Speex, encode_32k_mono, 32000, 1, true);
BENCHMARK_CAPTURE(BM_Speex, decode_32k_mono, 32000, 1, false);
BENCHMARK_CAPTURE(BM_Speex, encode_16k_stereo, 16000, 2, true);
BENCHMARK_CAPTURE(BM_Speex, decode_16k_stereo, 16000, 2, false);
BENCHMARK_CAPTURE(BM_Opus, encode_48k_stereo, true);
BENCHMARK_CAPTURE(BM_Opus, decode_48k_stereo, false);
