// The equality of two engine configurations decides whether applying settings
// restarts the engine: every field the engine copies at start must count,
// every field the GUI applies itself must not.

#include "config/UaConf.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// One edit to a configuration and the verdict expected from comparing the result with the unedited
// one.
struct Change
{
    // Source text of the edit, which identifies the row in test listings and failure messages.
    const char* what;
    // Receives a private copy of the base configuration, so edits never add up from row to row.
    std::function<void(UaConf&)> apply;
    bool restarts; // the changed configuration differs from the original
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Change.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.what;
}

// Base configuration for the table. A default UaConf has no contacts, so the rows that edit
// contacts[0] need this one. Its values must differ from what those rows assign: subDialogInfo is
// true here because a row sets it to false, and subPresence is left alone because a row turns it
// on.
UaConf WithContact()
{
    UaConf conf;
    UaConf::Contact contact;
    contact.description = "reception";
    contact.uri = "sip:100@pbx";
    contact.subDialogInfo = true;
    contact.btnIds = {3, 7};
    conf.contacts.push_back(contact);
    return conf;
}

// Carries no state of its own; it only binds the table rows to the test body as parameters.
class UaConfEquality : public ::testing::TestWithParam<Change>
{
};

// Checks equality in both directions as well as operator!=, so a comparison that looks at one side
// only, or an inequality that disagrees with equality, is caught. For the userAgent row restarts
// is false: both == results must be true and != must be false.
TEST_P(UaConfEquality, DecidesRestart)
{
    const Change& change = GetParam();
    const UaConf before = WithContact();
    // A full copy, so the field edited by the row is the only possible difference.
    UaConf after = before;
    change.apply(after);
    EXPECT_EQ(!change.restarts, before == after) << change.what;
    EXPECT_EQ(!change.restarts, after == before) << change.what << " (reversed)";
    EXPECT_EQ(change.restarts, before != after) << change.what;
}

// Turns one expression into a whole row: #expr keeps its source text as the name, and the lambda
// runs it on a configuration that must be called c. A comma outside parentheses would split the
// expression into two macro arguments, so std::swap(x, y) works but a bare "a, b" does not.
#define CHANGE(expr, restarts)                                                                     \
    Change                                                                                         \
    {                                                                                              \
#expr, [](UaConf & c) { expr; }, restarts                                                  \
    }

// A row that expects a restart must assign something other than the value in the base
// configuration, or the two sides stay equal and the row fails. For example ptime goes from its
// default 20 to 30. The first row changes nothing and shows that a plain copy compares equal.
// Swapping the two default codecs keeps the same set, so that row proves that their order counts.
// A new UaConf field needs a row here with the verdict that fits how it is applied.
const Change kChanges[] = {
    CHANGE((void)c, false),
    // Every account field counts.
    CHANGE(c.accounts[0].transport = UaConf::Account::TRANSPORT_TCP, true),
    CHANGE(c.accounts[0].reg_server = "10.0.0.1", true),
    CHANGE(c.accounts[0].user = "8714", true),
    CHANGE(c.accounts[0].display_name = "Desk", true),
    CHANGE(c.accounts[0].auth_user = "a", true),
    CHANGE(c.accounts[0].pwd = "secret", true),
    CHANGE(c.accounts[0].cuser = "c", true),
    CHANGE(c.accounts[0].reg_expires = 60, true),
    CHANGE(c.accounts[0].answer_any = true, true),
    CHANGE(c.accounts[0].dtmf_tx_format = 1, true),
    CHANGE(std::swap(c.accounts[0].audio_codecs[0], c.accounts[0].audio_codecs[1]), true),
    CHANGE(c.accounts[0].audio_codecs.pop_back(), true),
    CHANGE(c.accounts[0].hide_reg_server = true, true),
    CHANGE(c.accounts[0].hide_user = true, true),
    CHANGE(c.accounts[0].hide_display_name = true, true),
    CHANGE(c.accounts[0].hide_auth_user = true, true),
    CHANGE(c.accounts[0].hide_pwd = true, true),
    CHANGE(c.accounts[0].hide_cuser = true, true),
    CHANGE(c.accounts[0].ptime = 30, true),
    CHANGE(c.accounts[0].stun_server = "stun.example", true),
    CHANGE(c.accounts[0].outbound1 = "proxy1", true),
    CHANGE(c.accounts[0].outbound2 = "proxy2", true),
    CHANGE(c.accounts.push_back(UaConf::Account()), true),
    CHANGE(c.accounts.clear(), true),
    // Contacts: what is subscribed counts, the GUI's bookkeeping does not.
    CHANGE(c.contacts.push_back(UaConf::Contact()), true),
    CHANGE(c.contacts.clear(), true),
    CHANGE(c.contacts[0].description = "other", true),
    CHANGE(c.contacts[0].uri = "sip:101@pbx", true),
    CHANGE(c.contacts[0].subDialogInfo = false, true),
    CHANGE(c.contacts[0].subPresence = true, true),
    CHANGE(c.contacts[0].btnIds.push_back(9), false),
    // Audio paths; intercom travels with each paging command instead.
    CHANGE(strcpy(c.audioCfgSrc.mod, "aufile"), true),
    CHANGE(strcpy(c.audioCfgSrc.dev, "USB"), true),
    CHANGE(strcpy(c.audioCfgSrc.wavefile, "a.wav"), true),
    CHANGE(strcpy(c.audioCfgPlay.mod, "portaudio"), true),
    CHANGE(strcpy(c.audioCfgPlay.dev, "USB"), true),
    CHANGE(strcpy(c.audioCfgAlert.dev, "USB"), true),
    CHANGE(strcpy(c.audioCfgRing.mod, "nullaudio"), true),
    CHANGE(strcpy(c.audioCfgRing.wavefile, "r.wav"), true),
    CHANGE(strcpy(c.audioCfgPlayIntercom.mod, "portaudio"), false),
    CHANGE(strcpy(c.audioCfgPlayIntercom.dev, "USB"), false),
    CHANGE(c.recording.enabled = true, true),
    CHANGE(c.recording.recDir = UaConf::RecordingCfg::RECDIR_CUSTOM, true),
    CHANGE(c.recording.customRecDir = "/rec", true),
    CHANGE(c.recording.channels = 2, true),
    CHANGE(c.recording.side = 1, true),
    CHANGE(c.recording.recStart = UaConf::RecordingCfg::RECSTART_MANUAL, true),
    CHANGE(c.audioAgcRx.enabled = true, true),
    CHANGE(c.audioAgcRx.target = 20001, true),
    CHANGE(c.audioAgcRx.maxGain = 6.001, true),
    CHANGE(c.audioAgcRx.attackRate = 0.02, true),
    CHANGE(c.audioAgcRx.releaseRate = 0.02, true),
    CHANGE(c.audioPortaudio.inSuggestedLatency = 0.2, true),
    CHANGE(c.audioPortaudio.outSuggestedLatency = 0.05, true),
    CHANGE(c.audioPreprocTx.enabled = true, true),
    CHANGE(c.audioPreprocTx.denoiseEnabled = false, true),
    CHANGE(c.audioPreprocTx.agcEnabled = true, true),
    CHANGE(c.audioPreprocTx.vadEnabled = true, true),
    CHANGE(c.audioPreprocTx.dereverbEnabled = true, true),
    CHANGE(c.audioPreprocTx.agcLevel = 8001, true),
    CHANGE(c.aec = UaConf::AEC_WEBRTC, true),
    CHANGE(c.webrtcAec.msInSndCardBuf = 100, true),
    CHANGE(c.webrtcAec.skew = 1, true),
    CHANGE(c.opus.stereo = false, true),
    CHANGE(c.opus.spropStereo = false, true),
    CHANGE(c.opus.setBitrate = true, true),
    CHANGE(c.opus.bitrate = 32000, true),
    CHANGE(c.opus.setSamplerate = true, true),
    CHANGE(c.opus.samplerate = 16000, true),
    CHANGE(c.opus.setCbr = true, true),
    CHANGE(c.opus.cbr = true, true),
    CHANGE(c.opus.setInbandFec = true, true),
    CHANGE(c.opus.inbandFec = true, true),
    CHANGE(c.opus.setDtx = true, true),
    CHANGE(c.opus.dtx = true, true),
    CHANGE(c.opus.mirror = true, true),
    CHANGE(c.opus.complexity = 5, true),
    CHANGE(c.opus.setApplication = true, true),
    CHANGE(c.opus.application = 1, true),
    CHANGE(c.opus.setPacketLoss = true, true),
    CHANGE(c.opus.packetLoss = 20, true),
    CHANGE(c.localAddress = "192.168.1.2:5070", true),
    CHANGE(c.ifName = "eth0", true),
    CHANGE(c.avt.portMin = 2000, true),
    CHANGE(c.avt.portMax = 3000, true),
    CHANGE(c.avt.jbufDelayMin = 1, true),
    CHANGE(c.avt.jbufDelayMax = 20, true),
    CHANGE(c.avt.rtpTimeout = 30, true),
    CHANGE(c.messages.replyCode = 486, true),
    CHANGE(c.messages.replyReason = "Busy", true),
    CHANGE(c.messages.doNotReply = true, true),
    CHANGE(c.customUserAgent = true, true),
    // Applied by the GUI or sent to the running engine: no restart.
    CHANGE(c.userAgent = "Desk phone", false),
    CHANGE(c.logMessages = true, false),
    CHANGE(c.logAubuf = true, false),
    CHANGE(c.audioSoftVol.rx = 200, false),
    CHANGE(c.audioSoftVol.tx = 10, false),
    CHANGE(c.autoAnswer = true, false),
    CHANGE(c.autoAnswerCode = 486, false),
    CHANGE(c.autoAnswerDelayMin = 100, false),
    CHANGE(c.autoAnswerDelayMax = 900, false),
    CHANGE(c.autoAnswerCallInfo = true, false),
    CHANGE(c.autoAnswerCallInfoDelayMin = 50, false),
    CHANGE(c.answerOnEventTalk = true, false),
    CHANGE(c.handleOodRefer = true, false),
    // Doubles within one unit in the last place are the same setting.
    CHANGE(c.audioAgcRx.maxGain = std::nextafter(6.0, 7.0), false),
    CHANGE(c.audioAgcRx.attackRate = std::nextafter(0.01, 0.0), false),
    CHANGE(c.audioPortaudio.inSuggestedLatency = std::nextafter(0.1, 1.0), false),
};

#undef CHANGE

// Makes one test per row, numbered by its position in the table, so inserting a row shifts the
// numbers of those after it. ValuesIn copies the rows.
INSTANTIATE_TEST_SUITE_P(Fields, UaConfEquality, ::testing::ValuesIn(kChanges));

// The name matters only while customUserAgent is on. With the flag off in both, "one" and "two"
// compare equal; with it on in both they differ, until the names match. A flag that differs
// between the two is covered by its own row in the table above.
TEST(UaConfEqualityUserAgent, CountsOnlyWhenSentInBoth)
{
    UaConf a;
    UaConf b;
    a.userAgent = "one";
    b.userAgent = "two";
    EXPECT_TRUE(a == b);
    // Both flags are set together, so the names remain the only difference.
    a.customUserAgent = b.customUserAgent = true;
    EXPECT_FALSE(a == b);
    b.userAgent = "one";
    EXPECT_TRUE(a == b);
}

// Calls the operators of the two nested structs directly, each through one double field, while
// their other fields keep equal defaults. The pairs show that the comparison has a tolerance.
TEST(UaConfEqualityDoubles, AgcAndPortaudioOperators)
{
    struct Row
    {
        // The step from 6.0 to the next double is about 9e-16 and must be ignored, while 0.001
        // must count. 0.0 and 1e-11 are equal although many doubles lie between them, so counting
        // neighbouring values alone would not do near zero. -0.01 and 0.01 have the same
        // magnitude, so that pair checks that the sign counts.
        double left, right;
        bool equal;
    } rows[] = {
        {6.0, 6.0, true},     {6.0, std::nextafter(6.0, 7.0), true},
        {6.0, 6.001, false},  {0.0, 1e-11, true},
        {-0.01, 0.01, false},
    };
    for (const Row& r : rows) {
        UaConf::AudioAgcRx a;
        UaConf::AudioAgcRx b;
        a.releaseRate = r.left;
        b.releaseRate = r.right;
        EXPECT_EQ(r.equal, a == b) << r.left << " vs " << r.right;

        UaConf::AudioPortaudio p;
        UaConf::AudioPortaudio q;
        p.outSuggestedLatency = r.left;
        q.outSuggestedLatency = r.right;
        EXPECT_EQ(r.equal, p == q) << r.left << " vs " << r.right;
    }
}

// Pins defaults that the table above builds on: an account at index 0, two codecs to swap and a
// ptime other than 30. If one of them changes, the rows that edit it need another look.
TEST(UaConfDefaults, StartsWithOneDefaultAccount)
{
    const UaConf conf;
    // Stops the test here if the list is empty, since indexing it below would be undefined.
    ASSERT_EQ(1u, conf.accounts.size());
    const UaConf::Account& acc = conf.accounts[0];
    EXPECT_EQ("127.0.0.1:5060", acc.reg_server);
    EXPECT_EQ("8713", acc.user);
    // Compared with the user field, not a literal, so the default password has to follow the
    // default user.
    EXPECT_EQ(acc.user, acc.pwd);
    EXPECT_EQ((std::vector<std::string>{"PCMU/8000/1", "PCMA/8000/1"}), acc.audio_codecs);
    EXPECT_EQ(20, acc.ptime);
    EXPECT_TRUE(conf.contacts.empty());
    EXPECT_STREQ("winwave", conf.audioCfgRing.mod);
}

} // namespace
