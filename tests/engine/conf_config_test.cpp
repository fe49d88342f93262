#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "tests/support/EnginePrint.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// Values the record holds at program start; modules rely on them.
TEST(ConfConfig, StartValues)
{
    // Left uninitialised on purpose of the check: a field that conf_defaults did not write would
    // hold an arbitrary value here.
    struct config c;
    conf_defaults(&c);

    EXPECT_EQ(16u, c.sip.trans_bsize);
    EXPECT_STREQ("", c.sip.local);
    EXPECT_STREQ("", c.audio.src_mod);
    EXPECT_STREQ("", c.audio.play_dev);
    EXPECT_EQ(8000u, c.audio.srate.min);
    EXPECT_EQ(48000u, c.audio.srate.max);
    EXPECT_EQ(1u, c.audio.channels.min);
    EXPECT_EQ(2u, c.audio.channels.max);
    EXPECT_EQ(0u, c.audio.srate_play);
    EXPECT_EQ(0u, c.audio.srate_src);
    EXPECT_FALSE(c.audio.src_first);
    EXPECT_EQ(0, c.audio.txmode);
    EXPECT_EQ(128u, c.softvol.tx);
    EXPECT_EQ(128u, c.softvol.rx);
    EXPECT_FALSE(c.agc_rx.enabled);
    EXPECT_EQ(12000, c.agc_rx.target);
    EXPECT_FLOAT_EQ(6.0f, c.agc_rx.max_gain);
    EXPECT_FLOAT_EQ(0.01f, c.agc_rx.attack_rate);
    EXPECT_FLOAT_EQ(0.01f, c.agc_rx.release_rate);
    EXPECT_DOUBLE_EQ(0.1, c.portaudio.in_suggested_latency);
    EXPECT_DOUBLE_EQ(0.1, c.portaudio.out_suggested_latency);
    EXPECT_EQ(184, c.avt.rtp_tos);
    EXPECT_EQ(1024u, c.avt.rtp_ports.min);
    EXPECT_EQ(49152u, c.avt.rtp_ports.max);
    EXPECT_EQ(512000u, c.avt.rtp_bw.min);
    EXPECT_EQ(1024000u, c.avt.rtp_bw.max);
    EXPECT_TRUE(c.avt.rtcp_enable);
    EXPECT_FALSE(c.avt.rtcp_mux);
    EXPECT_EQ(5u, c.avt.jbuf_del.min);
    EXPECT_EQ(10u, c.avt.jbuf_del.max);
    EXPECT_EQ(0u, c.avt.rtp_timeout);
    EXPECT_FALSE(c.recording.enabled);
    EXPECT_FALSE(c.preproc_tx.enabled);
    EXPECT_TRUE(c.preproc_tx.denoise_enabled);
    EXPECT_FALSE(c.preproc_tx.agc_enabled);
    EXPECT_FALSE(c.preproc_tx.vad_enabled);
    EXPECT_FALSE(c.preproc_tx.dereverb_enabled);
    EXPECT_EQ(8000u, c.preproc_tx.agc_level);
    EXPECT_EQ(CONF_AEC_WEBRTC, c.aec);
    EXPECT_EQ(120, c.webrtc_aec.ms_in_snd_card_buf);
    EXPECT_EQ(0, c.webrtc_aec.skew);
    EXPECT_TRUE(c.opus.stereo);
    EXPECT_TRUE(c.opus.sprop_stereo);
    EXPECT_FALSE(c.opus.set_bitrate);
    EXPECT_EQ(64000u, c.opus.bitrate);
    EXPECT_FALSE(c.opus.set_samplerate);
    EXPECT_EQ(48000u, c.opus.samplerate);
    EXPECT_FALSE(c.opus.set_cbr || c.opus.cbr || c.opus.set_inband_fec || c.opus.inband_fec ||
                 c.opus.set_dtx || c.opus.dtx || c.opus.mirror || c.opus.set_application ||
                 c.opus.set_packet_loss);
    EXPECT_EQ(10u, c.opus.complexity);
    EXPECT_EQ(0, c.opus.application);
    EXPECT_EQ(10u, c.opus.packet_loss);
    EXPECT_STREQ("", c.net.ifname);
    EXPECT_EQ(200u, c.messages.reply_code);
    EXPECT_STREQ("OK", c.messages.reply_reason);
    EXPECT_FALSE(c.messages.do_not_reply);
}

TEST(ConfConfig, ProcessRecordStartsWithStartValues)
{
    struct config* c = conf_config();
    ASSERT_NE(nullptr, c);
    // Repeated calls must return the same record, since callers change settings through this
    // pointer. The value checks below hold only while no earlier test has left its changes in the
    // record.
    EXPECT_EQ(c, conf_config());
    EXPECT_EQ(16u, c->sip.trans_bsize);
    EXPECT_STREQ("OK", c->messages.reply_reason);
    EXPECT_EQ(CONF_AEC_WEBRTC, c->aec);
}

// conf_configure with a table of stand-in modules that note their loading.
namespace {

// The position in this array is the template argument of note_init and the index in records.
// GoesOnPastMissingModules also depends on it, because it keeps the even positions.
const char* const all_names[] = {
    "g711",       "g722",     "g726_32",  "gsm",     "speex",     "l16",       "opus",
    "portaudio",  "winwave",  "winwave2", "aufile",  "aufile_mm", "nullaudio", "speex_aec",
    "webrtc_aec", "speex_pp", "recorder", "softvol", "stun",      "presence",  "dialog-info",
};
constexpr size_t n_names = sizeof(all_names) / sizeof(all_names[0]);

// Filled by the init functions, which have no argument through which a test could pass its own
// list.
std::vector<std::string> loaded;

// An init function takes no arguments, so the index is built into its type and each record gets a
// function of its own. note_init<2>, for example, appends "g726_32".
template <size_t N> int note_init()
{
    loaded.emplace_back(all_names[N]);
    return 0;
}

// The pack expands to one record per index, so the vector comes out in the order of all_names.
template <size_t... I> std::vector<struct vorn_mod_export> make_records(std::index_sequence<I...>)
{
    return {{VORN_MODULE_ABI_VERSION, all_names[I], "test", &note_init<I>, nullptr}...};
}

class ConfConfigure : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The records must be complete before their addresses go into table, since a vector that
        // grows may move its elements and leave the pointers dangling.
        records = make_records(std::make_index_sequence<n_names>{});
        for (auto& r : records)
            table.push_back(&r);
        // The null pointer marks the end of the table.
        table.push_back(nullptr);
        module_builtin_set(table.data());
        module_init();
        loaded.clear();
        saved = *conf_config();
    }
    void TearDown() override
    {
        // The modules are closed while the table and its records still exist; only then is the
        // table withdrawn.
        module_close();
        module_builtin_set(nullptr);
        *conf_config() = saved;
    }

    std::vector<struct vorn_mod_export> records;
    std::vector<const struct vorn_mod_export*> table;
    struct config saved;
};

const std::vector<std::string> codecs_and_devices = {
    "g711",      "g722",    "g726_32",  "gsm",    "speex",     "l16",       "opus",
    "portaudio", "winwave", "winwave2", "aufile", "aufile_mm", "nullaudio",
};

struct OrderCase
{
    // A plain number, so that values without a constant, such as 3 and 255, can be tried as well.
    uint8_t aec;
    bool preproc;
    bool recorder;
    std::vector<std::string> filters; // what follows the codecs and devices
};

} // namespace

// An unknown echo canceller value must load none and leave the rest unaffected. With 255 and both
// switches on, the 13 codecs and devices are followed by speex_pp, recorder, softvol and stun, 17
// names in all. Comparing whole lists also proves that presence and dialog-info, though in the
// table, are not loaded.
TEST_F(ConfConfigure, LoadsInFixedOrderAsConfigured)
{
    const OrderCase cases[] = {
        {CONF_AEC_NONE, false, false, {"softvol", "stun"}},
        {CONF_AEC_SPEEX, false, false, {"speex_aec", "softvol", "stun"}},
        {CONF_AEC_WEBRTC, false, false, {"webrtc_aec", "softvol", "stun"}},
        {3, false, false, {"softvol", "stun"}},
        {255, true, true, {"speex_pp", "recorder", "softvol", "stun"}},
        {CONF_AEC_WEBRTC, true, false, {"webrtc_aec", "speex_pp", "softvol", "stun"}},
        {CONF_AEC_SPEEX, true, true, {"speex_aec", "speex_pp", "recorder", "softvol", "stun"}},
        {CONF_AEC_NONE, false, true, {"recorder", "softvol", "stun"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "aec " << int(c.aec) << " preproc " << c.preproc
                                          << " recorder " << c.recorder);
        // Each case starts with a new module list and an empty log, so the comparison covers this
        // load alone.
        module_init();
        loaded.clear();
        conf_config()->aec = c.aec;
        conf_config()->preproc_tx.enabled = c.preproc;
        conf_config()->recording.enabled = c.recorder;

        EXPECT_EQ(0, conf_configure());

        std::vector<std::string> expected = codecs_and_devices;
        expected.insert(expected.end(), c.filters.begin(), c.filters.end());
        EXPECT_EQ(expected, loaded);
    }
}

// Missing modules (not linked in yet, or failing) do not stop the others.
TEST_F(ConfConfigure, GoesOnPastMissingModules)
{
    // Only every other record is known.
    std::vector<const struct vorn_mod_export*> sparse;
    // Keeps positions 0, 2, 4 and so on: g722 at 1 and softvol at 17 drop out, while stun at 18
    // stays.
    for (size_t i = 0; i < records.size(); i += 2)
        sparse.push_back(&records[i]);
    sparse.push_back(nullptr);
    module_builtin_set(sparse.data());
    conf_config()->aec = CONF_AEC_NONE;

    EnginePrintCapture print;
    EXPECT_EQ(0, conf_configure());

    // webrtc_aec and recorder are in the sparse table too, but the configuration does not ask for
    // them. stun comes after the missing softvol, which shows that loading went on past a failure.
    EXPECT_EQ((std::vector<std::string>{"g711", "g726_32", "speex", "opus", "winwave", "aufile",
                                        "nullaudio", "stun"}),
              loaded);
    // A missing module gives one log line with its name, and a loaded one gives none.
    EXPECT_EQ(1u, print.count("module g722: "));
    EXPECT_EQ(1u, print.count("module softvol: "));
    EXPECT_EQ(0u, print.count("module stun"));
}
