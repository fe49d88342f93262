// Merging the "uaConf" group and the "Accounts" array of a settings document
// into an existing engine configuration: missing keys keep their values,
// values out of range are ignored, bad types throw.

#include "config/Branding.h"
#include "config/UaConfJson.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <string>

namespace {

// Runs UaConfFromJson and UaConfAccountsFromJson on small JSON texts and compares the outcome with
// the configuration held before the call. Cases start from Marked(), so a kept value, a default
// and a newly read value can be told apart. The kReadRows table drives the parameterised
// UaConfRead test, while separate tests cover throws, the recording switch, the ring path taken
// from the alert path, and the account array. The document version travels beside the group as its
// own argument, and it decides whether the ring group is read at all. The recording switch is
// global state, so tests that depend on it hold a RecordingFeature for their whole body.
Json::Value Parse(const std::string& text)
{
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(text, root))
        ADD_FAILURE() << "test JSON does not parse: " << text;
    // A parse error is recorded without stopping the test, because the fatal macros of GoogleTest
    // need a function that returns void. The caller goes on with whatever was parsed, but the test
    // is already marked as failed.
    return root;
}

// A document written by a version that has its own ring path.
Json::Value CurrentInfo()
{
    // The pair 2/0 lies above the limit 1/3866629 tried in RingPathByFileVersion, so
    // "audioCfgRing" is taken from the document and not copied from the alert path.
    return Parse(R"({"FileVersionMS": 2, "FileVersionLS": 0})");
}

// A configuration whose fields differ from the defaults, so that a reader
// that resets a field instead of keeping it is seen.
UaConf Marked()
{
    // The texts go into character arrays with strcpy, which checks no length. Keep them short: the
    // rows below show 127 characters as the most a dev holds, and module names over 31 characters
    // are refused.
    UaConf conf;
    strcpy(conf.audioCfgSrc.mod, "nullaudio");
    strcpy(conf.audioCfgSrc.dev, "mic");
    strcpy(conf.audioCfgPlay.mod, "portaudio");
    strcpy(conf.audioCfgAlert.dev, "alert-dev");
    strcpy(conf.audioCfgRing.mod, "winwave2");
    strcpy(conf.audioCfgRing.dev, "ring-dev");
    // These five values pass the range checks together. A row that changes one member is therefore
    // judged on that member: a timeout of 90 is accepted beside 3000..4000 and 2..8.
    conf.avt.portMin = 3000;
    conf.avt.portMax = 4000;
    conf.avt.jbufDelayMin = 2;
    conf.avt.jbufDelayMax = 8;
    conf.avt.rtpTimeout = 60;
    // The gap is small on purpose for the rows below: a new minimum of 30 alone already exceeds
    // the kept maximum of 20.
    conf.autoAnswerDelayMin = 10;
    conf.autoAnswerDelayMax = 20;
    // The rows with aec 3 and -1 expect this value to remain, and the row with 0 expects it to
    // change.
    conf.aec = UaConf::AEC_SPEEX;
    conf.recording.channels = 2;
    conf.recording.recStart = UaConf::RecordingCfg::RECSTART_EARLY_OR_CONFIRMED;
    conf.userAgent = "kept";
    // FieldRanges repeats 30 and 600 as the expected results for refused values, so change them
    // there too. Indexing element 0 relies on a default configuration having one account.
    conf.accounts[0].ptime = 30;
    conf.accounts[0].reg_expires = 600;
    conf.accounts[0].transport = UaConf::Account::TRANSPORT_TCP;
    conf.accounts[0].user = "2000";
    return conf;
}

// Scope guard for a static flag that the whole test process shares. The destructor also runs when
// an ASSERT leaves the test early, so one test cannot change the outcome of the next.
class RecordingFeature
{
  public:
    // The old value is saved in the initializer list, before the body overwrites the flag.
    // Swapping the two would save the new value and make the restore useless.
    explicit RecordingFeature(bool on) : saved(Branding::recordingEnabled)
    {
        Branding::recordingEnabled = on;
    }
    ~RecordingFeature() { Branding::recordingEnabled = saved; }

  private:
    bool saved;
};

// One row becomes one test. The check receives the configuration after and before the merge, so a
// row can state "unchanged" without repeating the values of Marked().
struct ReadRow
{
    const char* what;
    // A std::string and not a character pointer, because two rows build their text at start-up
    // from k200 and k600.
    std::string uaConf; // the "uaConf" group
    std::function<void(const UaConf& merged, const UaConf& before)> check;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ReadRow. Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const ReadRow& r, std::ostream* os)
{
    *os << r.what;
}

class UaConfRead : public ::testing::TestWithParam<ReadRow>
{
};

TEST_P(UaConfRead, Merges)
{
    // The recording rows need the feature on. With it off the merge clears "enabled" and ignores
    // the other members, as FeatureAbsentClearsEnabledAndKeepsTheRest shows.
    const RecordingFeature recording(true);
    const ReadRow& row = GetParam();
    const UaConf before = Marked();
    // The merge works in place, so the untouched copy is the only record of the earlier values.
    UaConf conf = before;
    // An exception here fails the row, so the rows also state that out-of-range values and groups
    // of the wrong type do not throw.
    UaConfFromJson(conf, Parse(row.uaConf), CurrentInfo());
    row.check(conf, before);
}

// These strings must stay above kReadRows. Dynamic initialization follows the order in the file,
// and the rows join them into their JSON text.
const std::string k200(200, 'd');
const std::string k600(600, 'w');

// Rows look at the members they concern and not at the whole configuration. Those that name only
// one parameter of the lambda expect new values or the literals of Marked().
const ReadRow kReadRows[] = {
    {"empty group keeps everything", "{}",
     [](const UaConf& c, const UaConf& b) {
         // The equality operator leaves out some fields, autoAnswerDelayMin among them, so that
         // one is looked at separately below.
         EXPECT_TRUE(c == b);
         EXPECT_STREQ("ring-dev", c.audioCfgRing.dev);
         EXPECT_EQ(10u, c.autoAnswerDelayMin);
     }},
    {"valid avt taken whole",
     R"({"avt": {"portMin": 10000, "portMax": 20000, "jbufDelayMin": 1, "jbufDelayMax": 3, "rtpTimeout": 36000}})",
     [](const UaConf& c, const UaConf&) {
         EXPECT_EQ(10000u, c.avt.portMin);
         EXPECT_EQ(20000u, c.avt.portMax);
         EXPECT_EQ(1u, c.avt.jbufDelayMin);
         EXPECT_EQ(3u, c.avt.jbufDelayMax);
         // 36000 is the highest timeout accepted; a later row shows 36001 being refused.
         EXPECT_EQ(36000u, c.avt.rtpTimeout);
     }},
    {"partial avt merges with the current values", R"({"avt": {"rtpTimeout": 90}})",
     [](const UaConf& c, const UaConf&) {
         // The range check sees the merged group, here 3000..4000, 2..8 and 90, and not just the
         // members present in the document.
         EXPECT_EQ(90u, c.avt.rtpTimeout);
         EXPECT_EQ(3000u, c.avt.portMin);
         EXPECT_EQ(8u, c.avt.jbufDelayMax);
     }},
    {"avt with portMin 0 keeps the whole previous group",
     R"({"avt": {"portMin": 0, "rtpTimeout": 120, "jbufDelayMin": 1}})",
     [](const UaConf& c, const UaConf& b) {
         // The group is taken or dropped as a whole. The timeout of 120 and the delay of 1 would
         // pass by themselves, yet the port of 0 discards them too.
         EXPECT_EQ(b.avt.portMin, c.avt.portMin);
         EXPECT_EQ(b.avt.portMax, c.avt.portMax);
         EXPECT_EQ(b.avt.jbufDelayMin, c.avt.jbufDelayMin);
         EXPECT_EQ(b.avt.rtpTimeout, c.avt.rtpTimeout);
     }},
    {"avt with a bad jitter buffer keeps the whole previous group",
     R"({"avt": {"portMin": 10000, "jbufDelayMin": 10, "jbufDelayMax": 10}})",
     [](const UaConf& c, const UaConf& b) {
         // The minimum delay must be strictly below the maximum, so 10 and 10 fail and the new
         // portMin is dropped with them.
         EXPECT_EQ(b.avt.portMin, c.avt.portMin);
         EXPECT_EQ(b.avt.jbufDelayMin, c.avt.jbufDelayMin);
     }},
    {"avt with rtpTimeout 36001 keeps the whole previous group",
     R"({"avt": {"portMax": 5000, "rtpTimeout": 36001}})",
     [](const UaConf& c, const UaConf& b) {
         // A portMax of 5000 above the kept 3000 is a valid range, so the timeout, one past the
         // limit, is what rejects the group.
         EXPECT_EQ(b.avt.portMax, c.avt.portMax);
         EXPECT_EQ(b.avt.rtpTimeout, c.avt.rtpTimeout);
     }},
    {"200-character dev keeps its first 127", R"({"audioCfgRing": {"dev": ")" + k200 + R"("}})",
     [](const UaConf& c, const UaConf&) {
         // Too long a text is cut, not refused as a module name would be. The comparison reads the
         // array up to its terminating zero, so it also fails if the cut leaves no terminator.
         EXPECT_EQ(std::string(127, 'd'), c.audioCfgRing.dev);
         EXPECT_STREQ("winwave2", c.audioCfgRing.mod);
     }},
    {"600-character wavefile keeps its first 511",
     R"({"audioCfgSrc": {"wavefile": ")" + k600 + R"("}})",
     [](const UaConf& c, const UaConf&) {
         // The same cut with the larger wavefile limit: 600 characters go in, 511 remain.
         EXPECT_EQ(std::string(511, 'w'), c.audioCfgSrc.wavefile);
     }},
    {"input-only module refused for every playback path",
     R"({"audioCfgPlay": {"mod": "aufile"}, "audioCfgAlert": {"mod": "aufile_mm"},
         "audioCfgRing": {"mod": "aufile"}, "audioCfgPlayIntercom": {"mod": "aufile"}})",
     [](const UaConf& c, const UaConf& b) {
         // The expected values come from the copy because Marked() does not set the alert and
         // intercom modules; those still hold their defaults.
         EXPECT_STREQ(b.audioCfgPlay.mod, c.audioCfgPlay.mod);
         EXPECT_STREQ(b.audioCfgAlert.mod, c.audioCfgAlert.mod);
         EXPECT_STREQ(b.audioCfgRing.mod, c.audioCfgRing.mod);
         EXPECT_STREQ(b.audioCfgPlayIntercom.mod, c.audioCfgPlayIntercom.mod);
     }},
    {"file source taken for capture, its dev beside a refused module still read",
     R"({"audioCfgSrc": {"mod": "aufile_mm", "wavefile": "in.wav"},
         "audioCfgPlay": {"mod": "aufile", "dev": "speaker"}})",
     [](const UaConf& c, const UaConf&) {
         // The list of permitted modules depends on the path: capture takes a file module that
         // playback refuses.
         EXPECT_STREQ("aufile_mm", c.audioCfgSrc.mod);
         EXPECT_STREQ("in.wav", c.audioCfgSrc.wavefile);
         // A refused module does not reject its group as a bad avt member does. The old
         // "portaudio" stays while the new dev is stored.
         EXPECT_STREQ("portaudio", c.audioCfgPlay.mod);
         EXPECT_STREQ("speaker", c.audioCfgPlay.dev);
     }},
    {"unknown and wrongly cased module names refused",
     R"({"audioCfgSrc": {"mod": "alsa"}, "audioCfgPlay": {"mod": "Winwave"},
         "audioCfgAlert": {"mod": "winwave "}})",
     [](const UaConf& c, const UaConf& b) {
         // Names must match exactly, with no case folding or trimming: "Winwave" differs in one
         // letter and "winwave " in a trailing space.
         EXPECT_STREQ(b.audioCfgSrc.mod, c.audioCfgSrc.mod);
         EXPECT_STREQ(b.audioCfgPlay.mod, c.audioCfgPlay.mod);
         EXPECT_STREQ(b.audioCfgAlert.mod, c.audioCfgAlert.mod);
     }},
    {"module name longer than 31 characters refused",
     R"({"audioCfgPlay": {"mod": "nullaudio_with_a_very_long_suffix_x"}})",
     [](const UaConf& c, const UaConf& b) {
         // The name has 35 characters and begins with the valid "nullaudio", so a comparison of
         // the leading characters alone would wrongly accept it.
         EXPECT_STREQ(b.audioCfgPlay.mod, c.audioCfgPlay.mod);
     }},
    {"output modules taken for every playback path",
     R"({"audioCfgPlay": {"mod": "winwave"}, "audioCfgAlert": {"mod": "nullaudio"},
         "audioCfgRing": {"mod": "portaudio"}, "audioCfgPlayIntercom": {"mod": "winwave2"}})",
     [](const UaConf& c, const UaConf&) {
         // The four paths get four different modules, so a value stored in the wrong path shows
         // up.
         EXPECT_STREQ("winwave", c.audioCfgPlay.mod);
         EXPECT_STREQ("nullaudio", c.audioCfgAlert.mod);
         EXPECT_STREQ("portaudio", c.audioCfgRing.mod);
         EXPECT_STREQ("winwave2", c.audioCfgPlayIntercom.mod);
     }},
    {"aec range", R"({"aec": 3})",
     [](const UaConf& c, const UaConf&) { EXPECT_EQ(UaConf::AEC_SPEEX, c.aec); }},
    {"aec taken", R"({"aec": 0})",
     [](const UaConf& c, const UaConf&) { EXPECT_EQ(UaConf::AEC_NONE, c.aec); }},
    {"aec negative", R"({"aec": -1})",
     [](const UaConf& c, const UaConf&) { EXPECT_EQ(UaConf::AEC_SPEEX, c.aec); }},
    {"recording ranges",
     R"({"recording": {"enabled": true, "recDir": 2, "channels": 3, "side": 7, "recStart": 3}})",
     [](const UaConf& c, const UaConf& b) {
         // Members of this group are judged one by one, unlike avt. recDir 2, channels 3 and
         // recStart 3 are refused and keep their old values, while enabled and side 7 from the
         // same group are taken.
         EXPECT_TRUE(c.recording.enabled);
         EXPECT_EQ(b.recording.recDir, c.recording.recDir);
         EXPECT_EQ(2u, c.recording.channels);
         EXPECT_EQ(7u, c.recording.side);
         EXPECT_EQ(UaConf::RecordingCfg::RECSTART_EARLY_OR_CONFIRMED, c.recording.recStart);
     }},
    {"recording values in range",
     R"({"recording": {"recDir": 1, "customRecDir": "/rec", "channels": 1, "recStart": 0}})",
     [](const UaConf& c, const UaConf&) {
         // The document stores enumerations as numbers: 1 reads as RECDIR_CUSTOM and 0 as
         // RECSTART_MANUAL. Renumbering the enumerators would change the meaning of existing
         // documents.
         EXPECT_EQ(UaConf::RecordingCfg::RECDIR_CUSTOM, c.recording.recDir);
         EXPECT_EQ("/rec", c.recording.customRecDir);
         EXPECT_EQ(1u, c.recording.channels);
         EXPECT_EQ(UaConf::RecordingCfg::RECSTART_MANUAL, c.recording.recStart);
     }},
    {"auto-answer delays: maximum below minimum keeps both",
     R"({"autoAnswerDelayMin": 500, "autoAnswerDelayMax": 100})",
     [](const UaConf& c, const UaConf&) {
         // The two delays are judged as a pair. Taking either 500 or 100 alone is not tried, even
         // though 500 and the old 20 never meet in the result.
         EXPECT_EQ(10u, c.autoAnswerDelayMin);
         EXPECT_EQ(20u, c.autoAnswerDelayMax);
     }},
    {"auto-answer delays: new minimum above the old maximum keeps both",
     R"({"autoAnswerDelayMin": 30})",
     [](const UaConf& c, const UaConf&) {
         // The missing maximum is filled in from the configuration before the check, so 30 is
         // compared with 20 and refused.
         EXPECT_EQ(10u, c.autoAnswerDelayMin);
         EXPECT_EQ(20u, c.autoAnswerDelayMax);
     }},
    {"auto-answer delays: a valid pair taken",
     R"({"autoAnswerDelayMin": 100, "autoAnswerDelayMax": 100})",
     [](const UaConf& c, const UaConf&) {
         // Equal delays are accepted here, while the jitter buffer refuses equal values.
         EXPECT_EQ(100u, c.autoAnswerDelayMin);
         EXPECT_EQ(100u, c.autoAnswerDelayMax);
     }},
    {"signed codes and opus application take any value",
     R"({"autoAnswerCode": -5, "messages": {"replyCode": 999, "replyReason": "Gone"},
         "opus": {"application": -3, "bitrate": 24000}})",
     [](const UaConf& c, const UaConf&) {
         // These members are converted to a signed integer without a range check, so negative and
         // unusual codes come through as written.
         EXPECT_EQ(-5, c.autoAnswerCode);
         EXPECT_EQ(999, c.messages.replyCode);
         EXPECT_EQ("Gone", c.messages.replyReason);
         EXPECT_EQ(-3, c.opus.application);
         EXPECT_EQ(24000u, c.opus.bitrate);
         // The key is absent from the opus group, so the default of true stays although its
         // neighbours change.
         EXPECT_TRUE(c.opus.stereo);
     }},
    {"doubles and volumes",
     R"({"audioPortaudio": {"inSuggestedLatency": 0.25}, "audioSoftVol": {"rx": 64},
         "audioAgcRx": {"maxGain": 3.5, "target": 10000}})",
     [](const UaConf& c, const UaConf&) {
         EXPECT_DOUBLE_EQ(0.25, c.audioPortaudio.inSuggestedLatency);
         // Only one of the two latencies is in the document; the other keeps its default of 0.1.
         // In the same way tx stays at 128 below.
         EXPECT_DOUBLE_EQ(0.1, c.audioPortaudio.outSuggestedLatency);
         EXPECT_EQ(64u, c.audioSoftVol.rx);
         EXPECT_EQ(128u, c.audioSoftVol.tx);
         EXPECT_DOUBLE_EQ(3.5, c.audioAgcRx.maxGain);
         EXPECT_EQ(10000u, c.audioAgcRx.target);
     }},
    {"a group that is not an object reads as empty",
     R"({"avt": 5, "opus": [1, 2], "audioCfgPlay": "winwave", "userAgent": "new"})",
     [](const UaConf& c, const UaConf& b) {
         // A number, an array or a string in place of a group does not throw, although a wrong
         // type inside a group does. The new user agent shows that the merge carries on past such
         // groups.
         EXPECT_EQ(b.avt.portMin, c.avt.portMin);
         EXPECT_STREQ(b.audioCfgPlay.mod, c.audioCfgPlay.mod);
         EXPECT_EQ("new", c.userAgent);
     }},
};

// The tests are numbered by position in the table, so inserting a row shifts the numbers used in
// test filters.
INSTANTIATE_TEST_SUITE_P(Rows, UaConfRead, ::testing::ValuesIn(kReadRows));

// A throw does not undo the merge: groups handled earlier stay changed and later ones stay old. A
// caller that needs all or nothing has to merge into a copy.
TEST(UaConfReadFailure, BadTypeThrowsKeepingWhatWasMergedBefore)
{
    struct Row
    {
        const char* what;
        // Must be an object with at least one member, because its opening brace is dropped when it
        // is joined to the common text.
        const char* uaConf;
    } rows[] = {
        {"string for a signed integer", R"({"autoAnswerCode": "200"})"},
        {"negative number for an unsigned one", R"({"autoAnswerCallInfoDelayMin": -1})"},
        {"number for a string", R"({"userAgent": 5})"},
    };
    for (const Row& r : rows) {
        UaConf conf = Marked();
        // The common part ends in a comma and r.uaConf + 1 skips the brace, giving for example
        // ..."userAgent": "late","autoAnswerCode": "200"}. In the third row userAgent appears
        // twice, and the JsonCpp reader keeps the later value, the number 5.
        const Json::Value jv = Parse(std::string(R"({"audioCfgPlay": {"mod": "nullaudio"},
            "handleOodRefer": true, "customUserAgent": true, "userAgent": "late",)") +
                                     (r.uaConf + 1));
        // The failing key comes after the audio paths in merge order and
        // before (or at) the user agent text.
        EXPECT_ANY_THROW(UaConfFromJson(conf, jv, CurrentInfo())) << r.what;
        // Marked() holds "portaudio" here, so "nullaudio" proves that this path was merged before
        // the throw.
        EXPECT_STREQ("nullaudio", conf.audioCfgPlay.mod) << r.what;
        EXPECT_EQ("kept", conf.userAgent) << r.what;
    }
}

// The new portMin is readable, but -1 cannot become an unsigned number. The exception must not
// leave 10000 beside the old maximum, so both ports are compared with the values from Marked().
TEST(UaConfReadFailure, BadAvtMemberThrowsAndKeepsTheGroup)
{
    UaConf conf = Marked();
    EXPECT_ANY_THROW(UaConfFromJson(conf, Parse(R"({"avt": {"portMin": 10000, "portMax": -1}})"),
                                    CurrentInfo()));
    EXPECT_EQ(3000u, conf.avt.portMin);
    EXPECT_EQ(4000u, conf.avt.portMax);
}

TEST(UaConfReadRecording, FeatureAbsentClearsEnabledAndKeepsTheRest)
{
    const RecordingFeature recording(false);
    UaConf conf = Marked();
    // Set beforehand so that the merge has to clear it; both the old value and the document say
    // true.
    conf.recording.enabled = true;
    UaConfFromJson(conf, Parse(R"({"recording": {"enabled": true, "channels": 1}})"),
                   CurrentInfo());
    EXPECT_FALSE(conf.recording.enabled);
    // The document offers 1, which is in range, so the kept 2 shows that the group is not read at
    // all while the feature is off.
    EXPECT_EQ(2u, conf.recording.channels);
}

// Files older than 0.1.59.5 had no ring path: the ring follows the alert
// path's module and device as just merged, and the file's ring is not read.
TEST(UaConfReadMigration, RingPathByFileVersion)
{
    // The limit is the version packed as 16-bit halves: 0.1 gives 1, and 59.5 gives 59 * 65536 + 5
    // = 3866629. The rows sit one below it and exactly on it. With the high number 0 a low number
    // of 4000000 is still old, and with 2 a low number of 0 is still new.
    struct Row
    {
        // A missing version counts as old, whether the whole value is null or the object lacks
        // both numbers.
        const char* info; // nullptr: no "info" at all
        bool migrates;
    } rows[] = {
        {nullptr, true},
        {"{}", true},
        {R"({"FileVersionMS": 0, "FileVersionLS": 4000000})", true},
        {R"({"FileVersionMS": 1, "FileVersionLS": 3866628})", true},
        {R"({"FileVersionMS": 1, "FileVersionLS": 3866629})", false},
        {R"({"FileVersionMS": 1, "FileVersionLS": 4000000})", false},
        {R"({"FileVersionMS": 2, "FileVersionLS": 0})", false},
    };
    // Alert and ring differ from each other and from Marked() in module and device, so a copied, a
    // read and a kept ring give three different results.
    const Json::Value uaConf = Parse(R"({
        "audioCfgAlert": {"mod": "portaudio", "dev": "headset"},
        "audioCfgRing": {"mod": "nullaudio", "dev": "loud"}})");
    for (const Row& r : rows) {
        const std::string label = r.info ? r.info : "(no info)";
        UaConf conf = Marked();
        // Marks the one field that the copy from the alert path must leave alone.
        strcpy(conf.audioCfgRing.wavefile, "ring.wav");
        const Json::Value info = r.info ? Parse(r.info) : Json::Value();
        UaConfFromJson(conf, uaConf, info);
        EXPECT_STREQ(r.migrates ? "portaudio" : "nullaudio", conf.audioCfgRing.mod) << label;
        EXPECT_STREQ(r.migrates ? "headset" : "loud", conf.audioCfgRing.dev) << label;
        EXPECT_STREQ("ring.wav", conf.audioCfgRing.wavefile) << label;
        // The alert path is merged from the document in both cases; the version affects the ring
        // only.
        EXPECT_STREQ("portaudio", conf.audioCfgAlert.mod) << label;
    }
}

TEST(UaConfReadMigration, OldFileWithoutAlertTakesTheCurrentAlert)
{
    // With no alert group in the document, the ring is copied from the alert already in the
    // configuration. The "nullaudio" offered for the ring is ignored because the null info counts
    // as an old version.
    UaConf conf = Marked();
    UaConfFromJson(conf, Parse(R"({"audioCfgRing": {"mod": "nullaudio"}})"), Json::Value());
    EXPECT_STREQ(conf.audioCfgAlert.mod, conf.audioCfgRing.mod);
    EXPECT_STREQ("alert-dev", conf.audioCfgRing.dev);
}

TEST(UaConfReadAccounts, CutToExactlyOne)
{
    // Whatever the sizes before and in the document, one account remains. The row starting with 5
    // shows that a bad first element is not replaced by the second.
    struct Row
    {
        const char* what;
        size_t accountsBefore;
        const char* accounts; // nullptr: no "Accounts" member
        std::string user;     // of the one account afterwards
    } rows[] = {
        {"two objects: only the first is merged", 1, R"([{"user": "first"}, {"user": "second"}])",
         "first"},
        {"three accounts before, one element", 3, R"([{"user": "first"}])", "first"},
        {"three accounts before, no member", 3, nullptr, "2000"},
        {"empty array keeps the first account", 2, "[]", "2000"},
        {"none before: a default one is added", 0, R"([{"pwd": "x"}])", "8713"},
        {"none before, no member", 0, nullptr, "8713"},
        {"not an array", 2, R"({"user": "first"})", "2000"},
        {"first element not an object", 1, R"([5, {"user": "second"}])", "2000"},
    };
    for (const Row& r : rows) {
        UaConf conf = Marked();
        // Grows the list with copies of the marked account, or empties it when the count is 0.
        conf.accounts.resize(r.accountsBefore, conf.accounts[0]);
        // The extra accounts get another user, so keeping the wrong one would show up as "other".
        for (size_t i = 1; i < conf.accounts.size(); i++)
            conf.accounts[i].user = "other";
        UaConfAccountsFromJson(conf, r.accounts ? Parse(r.accounts) : Json::Value());
        // Fatal, because the next line indexes element 0. It leaves the whole test, so later rows
        // are not tried after a failure.
        ASSERT_EQ(1u, conf.accounts.size()) << r.what;
        EXPECT_EQ(r.user, conf.accounts[0].user) << r.what;
    }
}

TEST(UaConfReadAccounts, FieldRanges)
{
    // Pairs of rows fix both ends of a range: ptime accepts 1 to 199 and reg_expires 0 to 14399. A
    // refused value leaves 30 or 600 from Marked(). The dtmf_tx_format of 7 is taken without a
    // check.
    struct Row
    {
        const char* account;
        std::function<void(const UaConf::Account&)> check;
    } rows[] = {
        {R"({"ptime": 200})", [](const auto& a) { EXPECT_EQ(30, a.ptime); }},
        {R"({"ptime": 199})", [](const auto& a) { EXPECT_EQ(199, a.ptime); }},
        {R"({"ptime": 1})", [](const auto& a) { EXPECT_EQ(1, a.ptime); }},
        {R"({"ptime": 0})", [](const auto& a) { EXPECT_EQ(30, a.ptime); }},
        {R"({"reg_expires": 14399})", [](const auto& a) { EXPECT_EQ(14399, a.reg_expires); }},
        {R"({"reg_expires": 14400})", [](const auto& a) { EXPECT_EQ(600, a.reg_expires); }},
        {R"({"reg_expires": 0})", [](const auto& a) { EXPECT_EQ(0, a.reg_expires); }},
        {R"({"reg_expires": -1})", [](const auto& a) { EXPECT_EQ(600, a.reg_expires); }},
        {R"({"transport": 2})",
         [](const auto& a) { EXPECT_EQ(UaConf::Account::TRANSPORT_TCP, a.transport); }},
        {R"({"transport": 0})",
         [](const auto& a) { EXPECT_EQ(UaConf::Account::TRANSPORT_UDP, a.transport); }},
        {R"({"dtmf_tx_format": 7})", [](const auto& a) { EXPECT_EQ(7, a.dtmf_tx_format); }},
        {R"({"audio_codecs": ["G722/16000/1", 5, "opus/48000/2"]})",
         [](const auto& a) {
             // Elements are merged by position. The number at index 1 is not a string, so that
             // place keeps "PCMA/8000/1" from the default list, and the third element is appended.
             EXPECT_EQ((std::vector<std::string>{"G722/16000/1", "PCMA/8000/1", "opus/48000/2"}),
                       a.audio_codecs);
         }},
        {R"({"audio_codecs": ["G722/16000/1"]})",
         [](const auto& a) {
             // The list takes the length of the array, so the second default codec is dropped. An
             // empty array therefore empties the list, while a plain string leaves both defaults.
             EXPECT_EQ((std::vector<std::string>{"G722/16000/1"}), a.audio_codecs);
         }},
        {R"({"audio_codecs": []})", [](const auto& a) { EXPECT_TRUE(a.audio_codecs.empty()); }},
        {R"({"audio_codecs": "PCMU/8000/1"})",
         [](const auto& a) { EXPECT_EQ(2u, a.audio_codecs.size()); }},
        {R"({"hide_pwd": true, "pwd": "p", "outbound2": "o2", "answer_any": true})",
         [](const auto& a) {
             EXPECT_TRUE(a.hide_pwd);
             EXPECT_EQ("p", a.pwd);
             EXPECT_EQ("o2", a.outbound2);
             EXPECT_TRUE(a.answer_any);
             // A key missing from the element keeps the value of the existing account.
             EXPECT_EQ("2000", a.user);
         }},
    };
    for (const Row& r : rows) {
        UaConf conf = Marked();
        UaConfAccountsFromJson(conf, Parse(std::string("[") + r.account + "]"));
        ASSERT_EQ(1u, conf.accounts.size());
        // The checks run inside a lambda, so this adds the row's JSON to their failure messages.
        SCOPED_TRACE(r.account);
        r.check(conf.accounts[0]);
    }
}

// The account is replaced as a whole or not at all: the valid user "new" is dropped because ptime
// has the wrong type. This differs from UaConfFromJson, which keeps groups merged before a throw.
TEST(UaConfReadAccounts, BadTypeThrowsAndLeavesTheAccount)
{
    UaConf conf = Marked();
    EXPECT_ANY_THROW(UaConfAccountsFromJson(conf, Parse(R"([{"user": "new", "ptime": "20"}])")));
    ASSERT_EQ(1u, conf.accounts.size());
    EXPECT_EQ("2000", conf.accounts[0].user);
}

} // namespace
