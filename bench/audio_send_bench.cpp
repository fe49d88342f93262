// What it compares: the audio stream's per-packet send path (capture bytes
// in, buffer, encode, RTP out) for one 20 ms PCMU packet, against the G.711
// encoding alone through our codec record and through librem called
// directly, so the share of buffering and RTP in a packet's cost shows.

#include "engine/ua/aucodec.h"
#include "engine/ua/audev.h"
#include "engine/ua/audio.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "engine/ua/rtp_stream.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <re.h>
#include <rem_g711.h>
}

// A capture source with no device behind it. The audio stream starts it through src_alloc, which
// keeps the stream's read handler and argument here; bench_src publishes them, and
// BM_AudioSendPacket then calls the handler itself, so packets go through as fast as the code
// allows instead of at a sound card's pace.
struct ausrc_st
{
    ausrc_read_h* rh;
    void* arg;
};

namespace {

// Borrowed pointer: the reference goes to the caller of src_alloc through stp, so this must not be
// used once the stream is freed.
struct ausrc_st* bench_src;

int src_alloc(struct ausrc_st** stp, const struct ausrc*, void*, struct audev_prm*, const char*,
              ausrc_read_h* rh, ausrc_error_h*, void* arg)
{
    auto* st = static_cast<struct ausrc_st*>(mem_zalloc(sizeof(struct ausrc_st), nullptr));
    st->rh = rh;
    st->arg = arg;
    bench_src = st;
    *stp = st;
    return 0;
}

std::vector<int16_t> frame()
{
    // 160 samples are 20 ms at 8000 Hz. The peak of 8000 stays well inside int16_t; sample 1, for
    // example, is 8000 * sin(0.3), cut to 2364.
    std::vector<int16_t> v(160);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = (int16_t)(8000 * std::sin(i * 0.3));
    return v;
}

void BM_G711EncodeLibrem(benchmark::State& state)
{
    const auto in = frame();
    uint8_t out[160];
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i++)
            out[i] = g711_pcm2ulaw(in[i]);
        // Makes the result count as used; otherwise the compiler could drop the encoding.
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_G711EncodeLibrem);

void BM_G711EncodeCodecRecord(benchmark::State& state)
{
    module_init();
    module_load(nullptr, "g711");
    const struct aucodec* pcmu = aucodec_find("PCMU", 8000, 1);
    const auto in = frame();
    uint8_t out[160];
    for (auto _ : state) {
        // Passed by address, so it is set back to the full 160 for each call.
        size_t len = sizeof(out);
        pcmu->ench(nullptr, out, &len, in.data(), in.size());
        benchmark::DoNotOptimize(out);
    }
    module_close();
}
BENCHMARK(BM_G711EncodeCodecRecord);

void BM_AudioSendPacket(benchmark::State& state)
{
    libre_init();
    module_init();
    module_load(nullptr, "g711");
    struct ausrc* reg = nullptr;
    ausrc_register(&reg, "benchsrc", src_alloc);

    // A UDP sink on loopback that nobody reads: the kernel drops what
    // overflows, the sender does not notice.
    int sink = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in sin
    {
    };
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sink, reinterpret_cast<struct sockaddr*>(&sin), sizeof(sin));
    socklen_t slen = sizeof(sin);
    // The bind asked for port 0, so the kernel chose one; this reads it back for the SDP below.
    getsockname(sink, reinterpret_cast<struct sockaddr*>(&sin), &slen);

    struct config cfg;
    conf_defaults(&cfg);
    str_ncpy(cfg.audio.src_mod, "benchsrc", sizeof(cfg.audio.src_mod));
    struct sa laddr;
    sa_set_str(&laddr, "127.0.0.1", 0);
    struct sdp_session* sess = nullptr;
    sdp_session_alloc(&sess, &laddr);
    struct list streaml = LIST_INIT;
    struct audio* a = nullptr;
    audio_alloc(&a, &cfg, &streaml, AF_INET, nullptr, sess, nullptr, nullptr, 20, aucodec_list(),
                nullptr, nullptr, nullptr);

    struct mbuf* mb = nullptr;
    // Encoding our offer puts the session in the state where the text below can be decoded as its
    // answer; the offer text itself is not needed.
    sdp_encode(&mb, sess, true);
    mem_deref(mb);
    mb = mbuf_alloc(512);
    mbuf_printf(mb,
                "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
                "t=0 0\r\nm=audio %u RTP/AVP 0\r\n",
                ntohs(sin.sin_port));
    // Writing left the position at the end, and the decoder reads from the position.
    mb->pos = 0;
    sdp_decode(sess, mb, false);
    mem_deref(mb);
    stream_update(audio_strm(a), "bench");
    audio_encoder_set(a, aucodec_find("PCMU", 8000, 1), 0, nullptr);

    const auto in = frame();
    // 160 samples of two bytes are 320 bytes, which is the 20 ms packet time given to audio_alloc.
    for (auto _ : state)
        bench_src->rh(reinterpret_cast<const uint8_t*>(in.data()), in.size() * 2, bench_src->arg);

    // The stream goes before the session and the source registration it was built on.
    mem_deref(a);
    mem_deref(sess);
    mem_deref(reg);
    close(sink);
    module_close();
    libre_close();
}
BENCHMARK(BM_AudioSendPacket);

} // namespace
