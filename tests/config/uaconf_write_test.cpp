// Writing the engine configuration: the members and JSON types of "uaConf"
// and "Accounts", hidden account texts left out, and a write followed by a
// read giving back the same configuration.

#include "config/Branding.h"
#include "config/JsonWriter.h"
#include "config/UaConfJson.h"

#include <cstring>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <string>

namespace {

// Calls UaConfToJson and examines the two values it fills, one for the engine group and one for
// the account array. Layout tests compare member names and JSON types with the schema texts, and
// further tests cover what is left out. The round-trip tests send Changed() through the writer and
// both readers, once directly and once as file text. The recording group depends on a global
// switch, so tests that need it hold a RecordingFeature while writing and reading.
Json::Value Parse(const std::string& text)
{
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(text, root))
        ADD_FAILURE() << "test JSON does not parse: " << text;
    return root;
}

// Restores the shared flag at the end of the scope, including after a fatal assertion, so the
// order of the tests does not matter.
class RecordingFeature
{
  public:
    explicit RecordingFeature(bool on) : saved(Branding::recordingEnabled)
    {
        Branding::recordingEnabled = on;
    }
    ~RecordingFeature() { Branding::recordingEnabled = saved; }

  private:
    bool saved;
};

// Returns the words used in the schema texts. Signed and unsigned integers are kept apart, so a
// field written with the wrong signedness fails the layout test.
const char* TypeName(const Json::Value& v)
{
    switch (v.type()) {
    case Json::nullValue:
        return "null";
    case Json::intValue:
        return "int";
    case Json::uintValue:
        return "uint";
    case Json::realValue:
        return "real";
    case Json::stringValue:
        return "string";
    case Json::booleanValue:
        return "bool";
    case Json::arrayValue:
        return "array";
    case Json::objectValue:
        return "object";
    }
    return "?";
}

// `schema` names each member's JSON type; nested objects are nested schemas.
// The written value must have exactly these members, no more, no fewer.
void ExpectLayout(const Json::Value& schema, const Json::Value& written, const std::string& path)
{
    // getMemberNames cannot be used on a number or a string, so this stops first. It leaves only
    // the current call; an outer call goes on with its next member.
    ASSERT_TRUE(written.isObject()) << path;
    // JsonCpp returns the names in sorted order on both sides, so the order in the schema text
    // does not matter.
    EXPECT_EQ(schema.getMemberNames(), written.getMemberNames()) << path;
    for (const std::string& key : schema.getMemberNames()) {
        // The comparison of names has already reported the missing member; looking it up would add
        // a second, misleading type failure.
        if (!written.isMember(key))
            continue;
        const Json::Value& s = schema[key];
        const Json::Value& w = written[key];
        // An object in the schema is a nested group and is followed with a longer path, such as
        // "uaConf.avt". Anything else is a type name to compare.
        if (s.isObject())
            ExpectLayout(s, w, path + "." + key);
        else
            EXPECT_EQ(s.asString(), TypeName(w)) << path << "." << key;
    }
}

// A new or removed configuration member must be entered here as well, because the names are
// compared exactly. Only audioCfgSrc has a wavefile; the playback paths are written without one.
const char* kUaConfLayout = R"({
    "aec": "int",
    "answerOnEventTalk": "bool",
    "audioAgcRx": {"attackRate": "real", "enabled": "bool", "maxGain": "real",
                   "releaseRate": "real", "target": "uint"},
    "audioCfgAlert": {"dev": "string", "mod": "string"},
    "audioCfgPlay": {"dev": "string", "mod": "string"},
    "audioCfgPlayIntercom": {"dev": "string", "mod": "string"},
    "audioCfgRing": {"dev": "string", "mod": "string"},
    "audioCfgSrc": {"dev": "string", "mod": "string", "wavefile": "string"},
    "audioPortaudio": {"inSuggestedLatency": "real", "outSuggestedLatency": "real"},
    "audioPreprocTx": {"agcEnabled": "bool", "agcLevel": "int", "denoiseEnabled": "bool",
                       "dereverbEnabled": "bool", "enabled": "bool", "vadEnabled": "bool"},
    "audioSoftVol": {"rx": "uint", "tx": "uint"},
    "autoAnswer": "bool",
    "autoAnswerCallInfo": "bool",
    "autoAnswerCallInfoDelayMin": "uint",
    "autoAnswerCode": "int",
    "autoAnswerDelayMax": "uint",
    "autoAnswerDelayMin": "uint",
    "avt": {"jbufDelayMax": "uint", "jbufDelayMin": "uint", "portMax": "uint",
            "portMin": "uint", "rtpTimeout": "uint"},
    "customUserAgent": "bool",
    "handleOodRefer": "bool",
    "ifName": "string",
    "localAddress": "string",
    "logAubuf": "bool",
    "logMessages": "bool",
    "messages": {"doNotReply": "bool", "replyCode": "int", "replyReason": "string"},
    "opus": {"application": "int", "bitrate": "uint", "cbr": "bool", "complexity": "uint",
             "dtx": "bool", "inbandFec": "bool", "mirror": "bool", "packetLoss": "uint",
             "samplerate": "uint", "setApplication": "bool", "setBitrate": "bool",
             "setCbr": "bool", "setDtx": "bool", "setInbandFec": "bool",
             "setPacketLoss": "bool", "setSamplerate": "bool", "spropStereo": "bool",
             "stereo": "bool"},
    "recording": {"channels": "uint", "customRecDir": "string", "enabled": "bool",
                  "recDir": "int", "recStart": "int", "side": "uint"},
    "userAgent": "string",
    "webrtcAec": {"msInSndCardBuf": "int", "skew": "int"}
})";

// Lists 21 members for an account with nothing hidden and a codec list that is not empty. The test
// of hidden texts uses this count too.
const char* kAccountLayout = R"({
    "answer_any": "bool", "audio_codecs": "array", "auth_user": "string",
    "cuser": "string", "display_name": "string", "dtmf_tx_format": "int",
    "hide_auth_user": "bool", "hide_cuser": "bool", "hide_display_name": "bool",
    "hide_pwd": "bool", "hide_reg_server": "bool", "hide_user": "bool",
    "outbound1": "string", "outbound2": "string", "ptime": "int", "pwd": "string",
    "reg_expires": "int", "reg_server": "string", "stun_server": "string",
    "transport": "int", "user": "string"
})";

TEST(UaConfWrite, LayoutOfTheDefaults)
{
    // The layout includes the recording group, which is written only while the feature is on.
    const RecordingFeature recording(true);
    Json::Value uaConf, accounts;
    UaConfToJson(UaConf(), uaConf, accounts);
    ExpectLayout(Parse(kUaConfLayout), uaConf, "uaConf");

    ASSERT_TRUE(accounts.isArray());
    // Fatal, because the following lines index element 0.
    ASSERT_EQ(1u, accounts.size());
    ExpectLayout(Parse(kAccountLayout), accounts[0], "Accounts[0]");
    // The schema says no more than "array" for the codecs, so their texts and order are compared
    // here.
    EXPECT_EQ(Parse(R"(["PCMU/8000/1", "PCMA/8000/1"])"), accounts[0]["audio_codecs"]);
    EXPECT_EQ("8713", accounts[0]["pwd"].asString());

    EXPECT_EQ("winwave", uaConf["audioCfgRing"]["mod"].asString());
    EXPECT_EQ(48000u, uaConf["opus"]["samplerate"].asUInt());
    EXPECT_DOUBLE_EQ(6.0, uaConf["audioAgcRx"]["maxGain"].asDouble());
    EXPECT_DOUBLE_EQ(0.1, uaConf["audioPortaudio"]["inSuggestedLatency"].asDouble());
}

TEST(UaConfWrite, NoRecordingGroupWithoutTheFeature)
{
    const RecordingFeature recording(false);
    UaConf conf;
    // Shows that an enabled setting does not bring the group back when the feature is off.
    conf.recording.enabled = true;
    Json::Value uaConf, accounts;
    UaConfToJson(conf, uaConf, accounts);
    EXPECT_FALSE(uaConf.isMember("recording"));
    EXPECT_TRUE(uaConf.isMember("aec"));
}

TEST(UaConfWrite, EveryAccountInOrderAndEmptyCodecsLeftOut)
{
    UaConf conf;
    conf.accounts[0].user = "one";
    // Growing the vector may move its elements, so the test indexes the accounts again instead of
    // holding a reference.
    conf.accounts.push_back(UaConf::Account());
    conf.accounts[1].user = "two";
    conf.accounts[1].audio_codecs.clear();
    Json::Value uaConf, accounts;
    UaConfToJson(conf, uaConf, accounts);
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ("one", accounts[0]["user"].asString());
    EXPECT_EQ("two", accounts[1]["user"].asString());
    EXPECT_TRUE(accounts[0].isMember("audio_codecs"));
    // An empty codec list is written as no member at all, not as an empty array.
    EXPECT_FALSE(accounts[1].isMember("audio_codecs"));
    // The accounts go to the separate output value and must not turn up inside the group as well.
    EXPECT_FALSE(uaConf.isMember("accounts"));
    EXPECT_FALSE(uaConf.isMember("contacts"));

    conf.accounts.clear();
    // The same output values are used again, so this also shows that old elements are replaced and
    // not appended to.
    UaConfToJson(conf, uaConf, accounts);
    // With no accounts the result is still an array and not null.
    EXPECT_TRUE(accounts.isArray());
    EXPECT_EQ(0u, accounts.size());
}

TEST(UaConfWrite, HiddenTextsLeftOutFlagsKept)
{
    struct Row
    {
        // A pointer to member lets one loop set a different flag in each row.
        bool UaConf::Account::*flag;
        const char* key;
        const char* flagKey;
    } rows[] = {
        {&UaConf::Account::hide_reg_server, "reg_server", "hide_reg_server"},
        {&UaConf::Account::hide_user, "user", "hide_user"},
        {&UaConf::Account::hide_display_name, "display_name", "hide_display_name"},
        {&UaConf::Account::hide_auth_user, "auth_user", "hide_auth_user"},
        {&UaConf::Account::hide_pwd, "pwd", "hide_pwd"},
        {&UaConf::Account::hide_cuser, "cuser", "hide_cuser"},
    };
    // Gives the full member count: with 21 in the layout, an account with one hidden text must
    // have 20.
    const Json::Value layout = Parse(kAccountLayout);
    for (const Row& r : rows) {
        UaConf conf;
        // The .* operator binds more weakly than the index and the dots, so this sets the member
        // r.flag of the first account without parentheses.
        conf.accounts[0].*r.flag = true;
        Json::Value uaConf, accounts;
        UaConfToJson(conf, uaConf, accounts);
        const Json::Value& acc = accounts[0];
        EXPECT_FALSE(acc.isMember(r.key)) << r.key;
        // The flag itself has to be written, or a reader could not tell a hidden text from a
        // missing one.
        EXPECT_TRUE(acc[r.flagKey].asBool()) << r.flagKey;
        // Only that one text is missing.
        EXPECT_EQ(layout.size() - 1, acc.size()) << r.key;
    }
}

// Every field set to a value other than its default.
UaConf Changed()
{
    // The values must also be ones the readers accept. A refused value would keep the default on
    // reading, and the round trip would fail although the writer is right.
    UaConf c;
    UaConf::Account& a = c.accounts[0];
    a.transport = UaConf::Account::TRANSPORT_TCP;
    a.reg_server = "pbx.example:5070";
    a.user = "2001";
    // The quotes, the backslash and the letter outside ASCII test the escaping once the document
    // passes through text.
    a.auth_user = "Front \"desk\" \\ ü";
    a.pwd = "p@ss";
    a.cuser = "cu";
    a.reg_expires = 3600;
    a.answer_any = true;
    a.dtmf_tx_format = UaConf::Account::DTMF_INBAND;
    // Three codecs against two defaults, in another order, so the reader has to replace and extend
    // its list.
    a.audio_codecs = {"opus/48000/2", "G722/16000/1", "PCMA/8000/1"};
    a.hide_display_name = true; // its text stays default: hidden texts are not stored
    a.ptime = 40;
    a.stun_server = "stun.example";
    a.outbound1 = "ob1";
    a.outbound2 = "ob2";

    c.logMessages = true;
    c.logAubuf = true;
    // A file module is accepted for capture only; in a playback path it would be refused on
    // reading.
    strcpy(c.audioCfgSrc.mod, "aufile");
    strcpy(c.audioCfgSrc.dev, "mic");
    strcpy(c.audioCfgSrc.wavefile, "/tmp/in.wav");
    strcpy(c.audioCfgPlay.mod, "portaudio");
    strcpy(c.audioCfgPlay.dev, "speaker");
    strcpy(c.audioCfgAlert.mod, "nullaudio");
    strcpy(c.audioCfgAlert.dev, "alert");
    // Differs from the alert path in module and device, so a ring copied from the alert would be
    // noticed.
    strcpy(c.audioCfgRing.mod, "winwave2");
    strcpy(c.audioCfgRing.dev, "ring");
    strcpy(c.audioCfgPlayIntercom.mod, "nullaudio");
    strcpy(c.audioCfgPlayIntercom.dev, "intercom");
    // This and the other brace lists fill members in the order of their declaration. Reordering
    // members of equal type in the struct would change the meaning without a compile error.
    c.audioPortaudio = {0.25, 0.05};
    c.audioSoftVol = {100, 150};
    c.audioAgcRx = {true, 15000, 3.5, 0.02, 0.005};
    c.recording.enabled = true;
    c.recording.recDir = UaConf::RecordingCfg::RECDIR_CUSTOM;
    c.recording.customRecDir = "/rec";
    c.recording.channels = 2;
    c.recording.side = 2;
    c.recording.recStart = UaConf::RecordingCfg::RECSTART_EARLY_OR_CONFIRMED;
    c.audioPreprocTx = {true, false, true, true, true, 12000};
    c.aec = UaConf::AEC_WEBRTC;
    c.webrtcAec = {80, -3};
    c.opus = {false, false, true, 32000, true, 16000, true, true, true,
              true,  true,  true, true,  3,    true,  1,    true, 25};
    c.localAddress = "127.0.0.2:5080";
    c.ifName = "lo";
    // Ports, delays and timeout pass the checks together; one bad number would make the reader
    // drop the whole group.
    c.avt = {20000, 30000, 3, 12, 45};
    c.messages = {486, "Busy Here", true};
    c.autoAnswer = true;
    c.autoAnswerCode = 603;
    c.autoAnswerDelayMin = 100;
    c.autoAnswerDelayMax = 2000;
    c.autoAnswerCallInfo = true;
    c.autoAnswerCallInfoDelayMin = 300;
    c.answerOnEventTalk = true;
    c.handleOodRefer = true;
    c.customUserAgent = true;
    c.userAgent = "Desk/1.0";
    return c;
}

TEST(UaConfWrite, WriteThenReadGivesTheSameConfiguration)
{
    const RecordingFeature recording(true);
    const UaConf written = Changed();
    Json::Value uaConf, accounts;
    UaConfToJson(written, uaConf, accounts);

    UaConf read;
    // Makes sure that the two start out different; otherwise the comparison after reading would
    // prove nothing.
    ASSERT_FALSE(read == written);
    // The version must be recent enough for the ring group to be read. With an older one the ring
    // would become "nullaudio" and "alert" instead of "winwave2" and "ring".
    UaConfFromJson(read, uaConf, Parse(R"({"FileVersionMS": 2, "FileVersionLS": 0})"));
    // The accounts have their own reader, and without this call the comparison below would still
    // see the default account.
    UaConfAccountsFromJson(read, accounts);
    EXPECT_TRUE(read == written);

    // Fields that the equality leaves out must survive as well.
    EXPECT_EQ(written.logMessages, read.logMessages);
    EXPECT_EQ(written.logAubuf, read.logAubuf);
    EXPECT_STREQ(written.audioCfgPlayIntercom.mod, read.audioCfgPlayIntercom.mod);
    EXPECT_STREQ(written.audioCfgPlayIntercom.dev, read.audioCfgPlayIntercom.dev);
    EXPECT_EQ(written.audioSoftVol.tx, read.audioSoftVol.tx);
    EXPECT_EQ(written.audioSoftVol.rx, read.audioSoftVol.rx);
    EXPECT_EQ(written.autoAnswer, read.autoAnswer);
    EXPECT_EQ(written.autoAnswerCode, read.autoAnswerCode);
    EXPECT_EQ(written.autoAnswerDelayMin, read.autoAnswerDelayMin);
    EXPECT_EQ(written.autoAnswerDelayMax, read.autoAnswerDelayMax);
    EXPECT_EQ(written.autoAnswerCallInfo, read.autoAnswerCallInfo);
    EXPECT_EQ(written.autoAnswerCallInfoDelayMin, read.autoAnswerCallInfoDelayMin);
    EXPECT_EQ(written.answerOnEventTalk, read.answerOnEventTalk);
    EXPECT_EQ(written.handleOodRefer, read.handleOodRefer);
}

TEST(UaConfWrite, SurvivesTheFileText)
{
    // Through the program's own writer and number format, as the settings
    // file stores it.
    const RecordingFeature recording(true);
    const UaConf written = Changed();
    Json::Value root(Json::objectValue);
    // Both members are created by the lookup and passed as references. JsonCpp keeps members in a
    // map, so adding the second does not invalidate the first.
    UaConfToJson(written, root["uaConf"], root["Accounts"]);
    // Parsing the text again shows faults in escaping or number format that the direct round trip
    // cannot.
    const Json::Value parsed = Parse(StyledJsonText(root));

    UaConf read;
    UaConfFromJson(read, parsed["uaConf"], Parse(R"({"FileVersionMS": 2, "FileVersionLS": 0})"));
    UaConfAccountsFromJson(read, parsed["Accounts"]);
    EXPECT_TRUE(read == written);
    EXPECT_EQ("Front \"desk\" \\ ü", read.accounts[0].auth_user);
    // 0.005 has no exact binary form, so the text must carry enough digits to give the same value
    // back.
    EXPECT_DOUBLE_EQ(0.005, read.audioAgcRx.releaseRate);
}

TEST(UaConfWrite, HiddenPasswordIsNotCarriedThroughTheFile)
{
    UaConf written;
    // Differs from the default, so a password that was written in spite of the flag would be seen
    // after reading.
    written.accounts[0].pwd = "provisioned";
    written.accounts[0].hide_pwd = true;
    Json::Value uaConf, accounts;
    UaConfToJson(written, uaConf, accounts);

    UaConf read;
    UaConfAccountsFromJson(read, accounts);
    // The flag survives while the text does not, so a program that needs a hidden password has to
    // supply it again after loading.
    EXPECT_TRUE(read.accounts[0].hide_pwd);
    // The reader finds no "pwd" member and keeps what its account already held, here the default.
    EXPECT_EQ(UaConf::Account().pwd, read.accounts[0].pwd);
}

} // namespace
