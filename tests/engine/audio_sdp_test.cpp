/*
 * Checks the SDP offer that the audio code makes from a codec list, and that calls with missing
 * arguments are refused. The offer tests allocate audio with the harness, ask for the offer and
 * pick it apart as text. media_formats gives the payload types in the order of the m= line, and
 * the a=rtpmap lines turn these numbers back into names. No audio flows here, so the codec
 * handlers only need to exist and give results of a fitting size.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/audio.h"
#include "tests/support/AudioHarness.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// Copies nothing: it reports one byte for each sample and fills them with zeros.
int copy_encode(struct auenc_state*, uint8_t* buf, size_t* len, const int16_t*, size_t sampc)
{
    *len = sampc;
    memset(buf, 0, sampc);
    return 0;
}
int copy_decode(struct audec_state*, int16_t* sampv, size_t* sampc, const uint8_t*, size_t len)
{
    *sampc = len;
    memset(sampv, 0, len * 2);
    return 0;
}

// With pt null the codec has no payload type of its own and gets its number in the offer; a string
// such as "101" asks for that one. fmtp may stay null, and then the codec brings no format
// parameters.
struct aucodec make_codec(const char* pt, const char* name, uint32_t srate, uint8_t ch,
                          const char* fmtp = nullptr)
{
    struct aucodec ac
    {
    };
    ac.pt = pt;
    ac.name = name;
    ac.srate = srate;
    ac.ch = ch;
    ac.fmtp = fmtp;
    ac.ench = copy_encode;
    ac.dech = copy_decode;
    return ac;
}

// A list of codec references, as an account holds them.
struct CodecList
{
    struct list l = LIST_INIT;
    std::vector<struct le> les;
    explicit CodecList(std::vector<struct aucodec*> v) : les(v.size())
    {
        for (size_t i = 0; i < v.size(); i++) {
            les[i] = LE_INIT;
            list_append(&l, &les[i], v[i]);
        }
    }
};

// "m=audio <port> RTP/AVP 0 8 101" -> "0 8 101"
std::string media_formats(const std::string& sdp)
{
    std::smatch m;
    if (std::regex_search(sdp, m, std::regex("m=audio [0-9]+ RTP/AVP ([^\r]*)\r\n")))
        return m[1];
    return "";
}

// -1 stands for no such line. No payload type is negative, so the checks in the test fail on it in
// either case.
int telev_pt(const std::string& sdp)
{
    std::smatch m;
    if (std::regex_search(sdp, m, std::regex("a=rtpmap:([0-9]+) telephone-event/8000\r\n")))
        return std::stoi(m[1]);
    return -1;
}

} // namespace

TEST(AudioSdp, DefaultOfferOfTheRegisteredCodecs)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    const std::string sdp = h.Offer();

    EXPECT_EQ("0 8 101", media_formats(sdp)) << sdp;
    EXPECT_NE(std::string::npos, sdp.find("a=rtpmap:0 PCMU/8000\r\n"));
    EXPECT_NE(std::string::npos, sdp.find("a=rtpmap:8 PCMA/8000\r\n"));
    EXPECT_NE(std::string::npos, sdp.find("a=rtpmap:101 telephone-event/8000\r\n"));
    // Events 0 to 15 are the keys 0 to 9, star, hash and A to D.
    EXPECT_NE(std::string::npos, sdp.find("a=fmtp:101 0-15\r\n"));
    EXPECT_NE(std::string::npos, sdp.find("a=ptime:20\r\n"));
    EXPECT_NE(std::string::npos, sdp.find("b=AS:125\r\n")) << "128000 bit/s in units of 1024";
    EXPECT_EQ(std::string::npos, sdp.find("a=fmtp:0")) << "a codec without fmtp has none";
}

TEST(AudioSdp, CodecOrderRangesAndTelephoneEventType)
{
    struct aucodec wide = make_codec(nullptr, "WIDE", 16000, 1, "mode=x");
    struct aucodec stereo = make_codec(nullptr, "DUO", 48000, 2);
    struct aucodec hifi = make_codec(nullptr, "HIFI", 96000, 1);
    struct aucodec slow = make_codec(nullptr, "SLOW", 4000, 1);
    struct aucodec tri = make_codec(nullptr, "TRI", 8000, 3);
    struct aucodec on101 = make_codec("101", "X101", 8000, 1);
    // Stands for the registered PCMU record in a case's list.
    struct aucodec* const pcmu_m = nullptr;

    struct Case
    {
        const char* name;
        std::vector<struct aucodec*> codecs;
        uint32_t ptime;
        std::vector<std::string> offered; // encoding names in m= order
        bool telev_101;
    };
    const Case cases[] = {
        {"order kept", {&stereo, pcmu_m, &wide}, 20, {"DUO", "PCMU", "WIDE"}, true},
        {"outside rate or channel range", {&hifi, &slow, pcmu_m, &tri}, 30, {"PCMU"}, true},
        {"101 taken", {pcmu_m, &on101}, 20, {"PCMU", "X101"}, false},
        {"nothing offerable", {&hifi, &tri}, 20, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioHarness hc;
        // A copy, because the null placeholders are replaced by the registered PCMU record below,
        // and the case itself is const.
        std::vector<struct aucodec*> codecs = c.codecs;
        for (auto& ac : codecs)
            if (!ac)
                ac = const_cast<struct aucodec*>(aucodec_find("PCMU", 8000, 1));
        ASSERT_NE(nullptr, codecs[0]);
        CodecList list(codecs);
        ASSERT_EQ(0, hc.Alloc(&list.l, c.ptime));
        const std::string sdp = hc.Offer();

        // Map each payload type in the m= line back to its encoding name.
        std::vector<std::string> names;
        std::stringstream ss(media_formats(sdp));
        std::string pt;
        while (ss >> pt) {
            std::smatch m;
            // Type 0 is PCMU by standard, so its name needs no a=rtpmap line.
            if (pt == "0") {
                names.push_back("PCMU");
                continue;
            }
            // The space after the type keeps a shorter number from matching the start of a longer
            // one, 10 in 101 for instance.
            ASSERT_TRUE(std::regex_search(sdp, m, std::regex("a=rtpmap:" + pt + " ([^/]+)/")))
                << pt << "\n"
                << sdp;
            names.push_back(m[1]);
        }
        ASSERT_FALSE(names.empty());
        // Telephone events come last and are taken off, which leaves just the codecs. With nothing
        // offerable they are the only entry, and names ends up empty.
        EXPECT_EQ("telephone-event", names.back());
        names.pop_back();
        EXPECT_EQ(c.offered, names) << sdp;

        const int tpt = telev_pt(sdp);
        if (c.telev_101) {
            EXPECT_EQ(101, tpt);
        } else {
            EXPECT_NE(101, tpt);
            // 96 to 127 is the range for dynamic types. X101 holds 101 here, so the telephone
            // events must move to another number in it.
            EXPECT_GE(tpt, 96);
            EXPECT_LE(tpt, 127);
        }
        EXPECT_NE(std::string::npos, sdp.find("a=ptime:" + std::to_string(c.ptime) + "\r\n"));
        // wide is the only codec with an fmtp, so the line is expected just in the case that lists
        // it.
        if (std::find(c.codecs.begin(), c.codecs.end(), &wide) != c.codecs.end()) {
            EXPECT_TRUE(std::regex_search(sdp, std::regex("a=fmtp:[0-9]+ mode=x\r\n"))) << sdp;
        }
    }
}

TEST(AudioSdp, MissingArgumentsAreRefused)
{
    AudioHarness h;
    struct audio* a = nullptr;
    // Left out in turn by these three calls: the place for the result, the configuration and the
    // SDP session.
    EXPECT_EQ(EINVAL, audio_alloc(nullptr, &h.cfg, nullptr, AF_INET, nullptr, h.sess, nullptr,
                                  nullptr, 20, aucodec_list(), nullptr, nullptr, nullptr));
    EXPECT_EQ(EINVAL, audio_alloc(&a, nullptr, nullptr, AF_INET, nullptr, h.sess, nullptr, nullptr,
                                  20, aucodec_list(), nullptr, nullptr, nullptr));
    EXPECT_EQ(EINVAL, audio_alloc(&a, &h.cfg, nullptr, AF_INET, nullptr, nullptr, nullptr, nullptr,
                                  20, aucodec_list(), nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(EINVAL,
              audio_alloc_tx(&a, &h.cfg, nullptr, nullptr, nullptr, 20, nullptr, nullptr, nullptr));

    const struct aucodec* pcmu = aucodec_find("PCMU", 8000, 1);
    EXPECT_EQ(EINVAL, audio_start(nullptr));
    EXPECT_EQ(EINVAL, audio_encoder_set(nullptr, pcmu, 0, nullptr));
    EXPECT_EQ(EINVAL, audio_decoder_set(nullptr, pcmu, 0, nullptr));
    EXPECT_EQ(EINVAL, audio_sdp_attr_decode(nullptr));
    EXPECT_EQ(EINVAL, audio_send_digit(nullptr, '1'));
    EXPECT_EQ(EINVAL, audio_send_digit_inband(nullptr, '1'));
    EXPECT_EQ(EINVAL, audio_set_source(nullptr, "fakesrc", ""));
    EXPECT_EQ(EINVAL, audio_set_player(nullptr, "fakeplay", ""));
    EXPECT_STREQ("", audio_codec_name(nullptr));
    EXPECT_EQ(nullptr, audio_strm(nullptr));
    // No result is looked at for the next three calls; the test needs them to come back from a
    // null audio without a crash.
    audio_stop(nullptr);
    audio_mute(nullptr, true);
    audio_set_player_dev(nullptr, "x", "y");

    ASSERT_EQ(0, h.Alloc());
    EXPECT_EQ(EINVAL, audio_encoder_set(h.a, nullptr, 0, nullptr));
    EXPECT_EQ(EINVAL, audio_decoder_set(h.a, nullptr, 0, nullptr));
    EXPECT_STREQ("", audio_codec_name(h.a)) << "no decoder yet";
    EXPECT_NE(nullptr, audio_strm(h.a));
}
