/*
 * Drives the engine's audio stream by hand, without devices or their threads. The constructor
 * registers a fake source and player and opens an SDP session; then Alloc() creates the audio
 * object and Answer() gives it a peer's SDP. When the engine opens a device, the alloc functions
 * keep its callbacks in cur_src and cur_play, through which Feed(), Pull() and SourceError() call
 * into the engine. These pointers and the counters are shared by the whole program, so two
 * harnesses at once would mix them up.
 */
#include "tests/support/AudioHarness.h"

#include "engine/ua/aucodec.h"
#include "engine/ua/audev.h"
#include "engine/ua/audio.h"
#include "engine/ua/module.h"
#include "engine/ua/rtp_stream.h"
#include "tests/support/ReLoop.h"

#include <chrono>
#include <cstring>
#include <thread>

// Static because the C alloc functions receive the engine's argument and no harness. The
// constructor resets the two alloc counts but not the alive counts, which the destructors bring
// down.
unsigned AudioHarness::src_allocs = 0;
unsigned AudioHarness::play_allocs = 0;
unsigned AudioHarness::src_alive = 0;
unsigned AudioHarness::play_alive = 0;
struct audev_prm AudioHarness::src_prm = {};
struct audev_prm AudioHarness::play_prm = {};
std::string AudioHarness::src_device;
std::string AudioHarness::play_device;

struct ausrc_st
{
    ausrc_read_h* rh;
    ausrc_error_h* errh;
    void* arg;
};
struct auplay_st
{
    auplay_write_h* wh;
    void* arg;
};

namespace {

struct ausrc* src_reg;
struct auplay* play_reg;
// The device opened last, borrowed and not owned: its destructor clears the pointer.
struct ausrc_st* cur_src;
struct auplay_st* cur_play;

void src_destructor(void* arg)
{
    // A new device may be opened before the old one is released. The late destructor must then
    // leave the newer pointer alone.
    if (cur_src == arg)
        cur_src = nullptr;
    AudioHarness::src_alive--;
}

void play_destructor(void* arg)
{
    if (cur_play == arg)
        cur_play = nullptr;
    AudioHarness::play_alive--;
}

int src_alloc(struct ausrc_st** stp, const struct ausrc*, void*, struct audev_prm* prm,
              const char* device, ausrc_read_h* rh, ausrc_error_h* errh, void* arg)
{
    // FeedFrames() sizes its buffers by frame_size, so a source with zero there would deliver
    // empty frames.
    if (!prm->srate || !prm->ch || !prm->frame_size)
        return EINVAL;
    auto* st = static_cast<struct ausrc_st*>(mem_zalloc(sizeof(struct ausrc_st), src_destructor));
    st->rh = rh;
    st->errh = errh;
    st->arg = arg;
    AudioHarness::src_allocs++;
    AudioHarness::src_alive++;
    AudioHarness::src_prm = *prm;
    AudioHarness::src_device = device ? device : "";
    cur_src = st;
    *stp = st;
    return 0;
}

int play_alloc(struct auplay_st** stp, const struct auplay*, struct audev_prm* prm,
               const char* device, auplay_write_h* wh, void* arg)
{
    auto* st =
        static_cast<struct auplay_st*>(mem_zalloc(sizeof(struct auplay_st), play_destructor));
    st->wh = wh;
    st->arg = arg;
    AudioHarness::play_allocs++;
    AudioHarness::play_alive++;
    AudioHarness::play_prm = *prm;
    AudioHarness::play_device = device ? device : "";
    cur_play = st;
    *stp = st;
    return 0;
}

void on_event(int key, bool end, void* arg)
{
    auto* h = static_cast<AudioHarness*>(arg);
    // The key code is a character: '5' is recorded as "5" when pressed and as "5 end" when it
    // ends.
    h->events.push_back(std::string(1, (char)key) + (end ? " end" : ""));
}

void on_error(int err, const char* str, void* arg)
{
    auto* h = static_cast<AudioHarness*>(arg);
    // Error 5 with the text "eof" becomes "5,eof"; a null text leaves "5,".
    h->errors.push_back(std::to_string(err) + "," + (str ? str : ""));
}

} // namespace

bool ParseRtp(const std::vector<uint8_t>& d, RtpSeen* out)
{
    // The top two bits must hold version 2, and the low six (padding, extension, source count)
    // must be zero, so the payload starts right at byte 12. 0x80 passes, 0x90 with an extension
    // does not. On failure out is left untouched.
    if (d.size() < 12 || (d[0] >> 6) != 2 || (d[0] & 0x3f))
        return false;
    // The marker is the top bit and the payload type the other seven: 0x88 gives marker and type
    // 8. The numbers that follow are in network byte order.
    out->marker = d[1] & 0x80;
    out->pt = d[1] & 0x7f;
    out->seq = (uint16_t)(d[2] << 8 | d[3]);
    out->ts = (uint32_t)d[4] << 24 | (uint32_t)d[5] << 16 | (uint32_t)d[6] << 8 | d[7];
    out->ssrc = (uint32_t)d[8] << 24 | (uint32_t)d[9] << 16 | (uint32_t)d[10] << 8 | d[11];
    out->payload.assign(d.begin() + 12, d.end());
    return true;
}

void AudioHarness::InitLibrary()
{
    // Built on the first call and kept until the program ends, so later harnesses find it ready.
    static ReLibrary lib;
}

AudioHarness::AudioHarness()
{
    InitLibrary();
    module_init();
    module_load(nullptr, "g711");
    ausrc_register(&src_reg, "fakesrc", src_alloc);
    auplay_register(&play_reg, "fakeplay", play_alloc);
    src_allocs = play_allocs = 0;

    conf_defaults(&cfg);
    str_ncpy(cfg.audio.src_mod, "fakesrc", sizeof(cfg.audio.src_mod));
    str_ncpy(cfg.audio.src_dev, "mic 1", sizeof(cfg.audio.src_dev));
    str_ncpy(cfg.audio.play_mod, "fakeplay", sizeof(cfg.audio.play_mod));
    str_ncpy(cfg.audio.play_dev, "speaker 1", sizeof(cfg.audio.play_dev));
    cfg.audio.srate = {8000, 48000};
    cfg.audio.channels = {1, 2};
    cfg.avt.jbuf_del = {0, 0};

    struct sa laddr;
    sa_set_str(&laddr, "127.0.0.1", 0);
    sdp_session_alloc(&sess, &laddr);
}

AudioHarness::~AudioHarness()
{
    // The audio object goes first, since it uses the session and the devices; the registrations
    // and modules follow. mem_deref accepts null, so this works without Alloc(), and it returns
    // null, which clears the global pointers.
    mem_deref(a);
    mem_deref(sess);
    src_reg = static_cast<struct ausrc*>(mem_deref(src_reg));
    play_reg = static_cast<struct auplay*>(mem_deref(play_reg));
    module_close();
}

int AudioHarness::Alloc(const struct list* codecs, uint32_t ptime)
{
    // The harness is the argument of both handlers, so it must outlive the audio object.
    return audio_alloc(&a, &cfg, &streaml, AF_INET, nullptr, sess, nullptr, nullptr, ptime,
                       codecs ? codecs : aucodec_list(), on_event, on_error, this);
}

std::string AudioHarness::Offer()
{
    struct mbuf* mb = nullptr;
    if (sdp_encode(&mb, sess, true))
        return "";
    // The buffer is not terminated by a zero, so its length has to be given.
    std::string text((const char*)mb->buf, mb->end);
    mem_deref(mb);
    return text;
}

int AudioHarness::Answer(const char* fmts, const char* attrs, bool set_codecs)
{
    // The text is not needed, but the session has to have made its offer before the answer is
    // decoded.
    Offer();
    struct mbuf* mb = mbuf_alloc(1024);
    // attrs is put at the very end as it is, so its lines must bring their own "\r\n".
    mbuf_printf(mb,
                "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
                "t=0 0\r\nm=audio %u RTP/AVP %s\r\n%s",
                peer.Port(), fmts, attrs);
    // Writing left the position at the end, and decoding reads from the position.
    mb->pos = 0;
    int err = sdp_decode(sess, mb, false);
    mem_deref(mb);
    if (err)
        return err;

    struct stream* s = audio_strm(a);
    stream_update(s, "test@127.0.0.1");
    err = audio_sdp_attr_decode(a);
    if (err || !set_codecs)
        return err;

    // Without a name this gives the peer's first usable format. Its data is the codec of the
    // matching local format.
    const struct sdp_format* rf = sdp_media_rformat(stream_sdpmedia(s), nullptr);
    if (!rf)
        return ENOENT;
    const auto* ac = static_cast<const struct aucodec*>(rf->data);
    if (!ac)
        return ENOENT;
    // Both directions use the same codec and payload type; the decoder is set only if the encoder
    // was accepted.
    err = audio_encoder_set(a, ac, rf->pt, rf->params);
    if (!err)
        err = audio_decoder_set(a, ac, rf->pt, rf->params);
    return err;
}

uint16_t AudioHarness::LocalPort() const
{
    return sa_port(rtp_local(stream_rtp_sock(audio_strm(a))));
}

void AudioHarness::Feed(const std::vector<int16_t>& samples)
{
    // The callback takes a length in bytes: 160 samples are 320. With no source open the samples
    // are dropped silently.
    if (cur_src && cur_src->rh)
        cur_src->rh(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2,
                    cur_src->arg);
}

void AudioHarness::FeedFrames(unsigned n, int16_t (*fill)(size_t i))
{
    // Not reset between calls, so a waveform from fill() goes on without a jump in the next call,
    // and even in the next harness.
    static size_t counter = 0;
    for (unsigned k = 0; k < n; k++) {
        std::vector<int16_t> v(src_prm.frame_size);
        for (auto& s : v)
            s = fill ? fill(counter++) : 0;
        Feed(v);
    }
}

std::vector<RtpSeen> AudioHarness::Received(size_t n, unsigned ms)
{
    std::vector<RtpSeen> out;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Empties the socket before looking at count and time, so the result can hold more than n
        // packets, or fewer when the time is up. Datagrams that are not plain RTP are skipped.
        while (auto d = peer.Receive()) {
            RtpSeen r;
            if (ParseRtp(*d, &r))
                out.push_back(r);
        }
        if (out.size() >= n || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

void AudioHarness::SendRtp(uint8_t pt, uint16_t seq, uint32_t ts,
                           const std::vector<uint8_t>& payload, bool marker)
{
    // Version 2 without extras, then marker and type in one byte: type 8 with marker is 0x88. A
    // type above 127 would set the marker bit. The last four bytes are a fixed SSRC, 0x12345678.
    const uint8_t hdr[12] = {0x80,
                             (uint8_t)((marker ? 0x80 : 0) | pt),
                             (uint8_t)(seq >> 8),
                             (uint8_t)seq,
                             (uint8_t)(ts >> 24),
                             (uint8_t)(ts >> 16),
                             (uint8_t)(ts >> 8),
                             (uint8_t)ts,
                             0x12,
                             0x34,
                             0x56,
                             0x78};
    std::vector<uint8_t> d(sizeof(hdr) + payload.size());
    memcpy(d.data(), hdr, sizeof(hdr));
    if (!payload.empty())
        memcpy(d.data() + sizeof(hdr), payload.data(), payload.size());
    // Read before sending; otherwise the packet could already be counted and the wait below would
    // see no increase.
    const uint32_t before = [&] {
        struct stream_stats st
        {
        };
        stream_stats(audio_strm(a), &st);
        return st.n_rx;
    }();
    peer.SendTo(LocalPort(), d);
    ReLoopRunUntil(
        [&] {
            struct stream_stats st
            {
            };
            stream_stats(audio_strm(a), &st);
            return st.n_rx > before;
        },
        1000);
}

std::vector<int16_t> AudioHarness::Pull(size_t n)
{
    // A pattern that shows which samples the callback did not write. With no player open the whole
    // result keeps it.
    std::vector<int16_t> v(n, 0x5555);
    if (cur_play && cur_play->wh)
        cur_play->wh(reinterpret_cast<uint8_t*>(v.data()), n * 2, cur_play->arg);
    return v;
}

void AudioHarness::SourceError(int err, const char* str)
{
    if (cur_src && cur_src->errh)
        cur_src->errh(err, str, cur_src->arg);
}
