/*
 * Converts the engine settings to and from their JSON form. Reading follows one pattern: a helper
 * finds the group with Group, seeds each value with the field's present content and lets the
 * getters overwrite it, so absent keys change nothing. Values with a limit go through a local
 * variable or copy and reach the configuration only after the check. Writing starts from fresh
 * JSON values and uses the same key names as the readers, so a key renamed on one side must be
 * renamed on the other. The helpers are stateless; the order of reads matters for the audio paths,
 * where the ring may depend on the alert.
 */
#include "config/UaConfJson.h"

#include "config/AudioModules.h"
#include "config/Branding.h"
#include "config/JsonAdditions.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A group that is missing or not an object reads as empty, so every field in
// it keeps its value and a hand-edited file cannot make a lookup fail.
const Json::Value& Group(const Json::Value& parent, const char* key)
{
    // Static because the function returns a reference: a local value would be gone by the time the
    // caller reads from it.
    static const Json::Value empty;
    // Must come before the lookup, since JsonCpp does not allow a lookup by name in a number,
    // string or array.
    if (!parent.isObject())
        return empty;
    // The const lookup does not insert a missing key; it gives a null value, which the next line
    // turns into the empty group.
    const Json::Value& member = parent[key];
    return member.isObject() ? member : empty;
}

// Copies text into a fixed array, cutting it to N - 1 bytes so that the terminator has room. N is
// deduced from the array: for the 32-byte mod at most 31 bytes are copied. A plain pointer does
// not compile here, so the size cannot be mistaken.
template <size_t N> void CopyCut(char (&dst)[N], const std::string& src)
{
    const size_t len = std::min(src.size(), N - 1);
    memcpy(dst, src.data(), len);
    dst[len] = '\0';
}

// An enum field is read as a signed integer and takes the value only when it
// lies within [lo, hi].
template <typename E>
void ReadEnum(const Json::Value& jv, const char* key, E& field, int lo, int hi)
{
    // Starting from the present value makes a missing key harmless: the same value passes the
    // check and is stored again.
    int value = static_cast<int>(field);
    getInt(jv, key, value);
    // The check comes before the cast, so a number without an enumerator never enters the field.
    // With the limits 0 and 1, a transport of 2 leaves the old transport in place.
    if (value >= lo && value <= hi)
        field = static_cast<E>(value);
}

// Chooses which test of the audio module table a module name has to pass: capture or playback.
enum class Direction
{
    Input,
    Output
};

// Merges one audio path. A module name is stored only when the module table accepts it for this
// direction, whereas device and file names are taken without a check. The device is therefore
// merged even when the module name was refused.
void ReadAudioCfg(const Json::Value& uaConf, const char* key, UaConf::AudioCfg& cfg,
                  Direction direction, bool withWaveFile)
{
    const Json::Value& jv = Group(uaConf, key);

    // The getters work on std::string, so each array is copied out, merged and copied back. A
    // missing key thus writes back the text that was there.
    std::string mod = cfg.mod;
    getString(jv, "mod", mod);
    // Cut before the test, so the name that is tested is exactly the name that CopyCut stores.
    mod.resize(std::min(mod.size(), sizeof(cfg.mod) - 1));
    const bool usable =
        direction == Direction::Input ? AudioModules::IsInput(mod) : AudioModules::IsOutput(mod);
    if (usable)
        CopyCut(cfg.mod, mod);

    std::string dev = cfg.dev;
    getString(jv, "dev", dev);
    CopyCut(cfg.dev, dev);

    if (withWaveFile) {
        std::string wavefile = cfg.wavefile;
        getString(jv, "wavefile", wavefile);
        CopyCut(cfg.wavefile, wavefile);
    }
}

// Files written before 0.1.59.5 had no ring path of their own: the ring
// played on the alert device.
bool WrittenBeforeRingPath(const Json::Value& info)
{
    // Also covers a null info: both numbers then stay 0, which counts as an old file.
    static const Json::Value empty;
    const Json::Value& jv = info.isObject() ? info : empty;
    unsigned int ms = 0;
    unsigned int ls = 0;
    getUInt(jv, "FileVersionMS", ms);
    getUInt(jv, "FileVersionLS", ls);
    return ms == 0 || (ms == 1 && ls < 0x3B0005);
}

// The alert path has to be read before the ring path, because for an old file the ring copies the
// alert's merged result. With the order reversed it would copy the values from before the merge.
void ReadAudioPaths(UaConf& conf, const Json::Value& uaConf, const Json::Value& info)
{
    ReadAudioCfg(uaConf, "audioCfgSrc", conf.audioCfgSrc, Direction::Input, true);
    ReadAudioCfg(uaConf, "audioCfgPlay", conf.audioCfgPlay, Direction::Output, false);
    ReadAudioCfg(uaConf, "audioCfgAlert", conf.audioCfgAlert, Direction::Output, false);
    if (WrittenBeforeRingPath(info)) {
        // Whole arrays are copied, terminator included. This relies on both paths having the same
        // type, and so the same array sizes.
        memcpy(conf.audioCfgRing.mod, conf.audioCfgAlert.mod, sizeof(conf.audioCfgRing.mod));
        memcpy(conf.audioCfgRing.dev, conf.audioCfgAlert.dev, sizeof(conf.audioCfgRing.dev));
    } else {
        ReadAudioCfg(uaConf, "audioCfgRing", conf.audioCfgRing, Direction::Output, false);
    }
    ReadAudioCfg(uaConf, "audioCfgPlayIntercom", conf.audioCfgPlayIntercom, Direction::Output,
                 false);
}

void ReadRecording(UaConf::RecordingCfg& rec, const Json::Value& uaConf)
{
    // A build without recording switches it off whatever the document says. The other recording
    // fields keep their values, and UaConfToJson writes no "recording" group in such a build.
    if (!Branding::recordingEnabled) {
        rec.enabled = false;
        return;
    }
    const Json::Value& jv = Group(uaConf, "recording");
    getBool(jv, "enabled", rec.enabled);
    ReadEnum(jv, "recDir", rec.recDir, 0, 1);
    getString(jv, "customRecDir", rec.customRecDir);
    // Read into a local first, so that a count other than 1 or 2 leaves the present one untouched.
    unsigned int channels = rec.channels;
    getUInt(jv, "channels", channels);
    if (channels == 1 || channels == 2)
        rec.channels = channels;
    getUInt(jv, "side", rec.side);
    ReadEnum(jv, "recStart", rec.recStart, 0, 2);
}

// Flags and values are read independently of each other. A bitrate is kept even while setBitrate
// is false, so switching the flag on later brings back the stored number.
void ReadOpus(UaConf::Opus& opus, const Json::Value& uaConf)
{
    const Json::Value& jv = Group(uaConf, "opus");
    getBool(jv, "stereo", opus.stereo);
    getBool(jv, "spropStereo", opus.spropStereo);
    getBool(jv, "setBitrate", opus.setBitrate);
    getUInt(jv, "bitrate", opus.bitrate);
    getBool(jv, "setSamplerate", opus.setSamplerate);
    getUInt(jv, "samplerate", opus.samplerate);
    getBool(jv, "setCbr", opus.setCbr);
    getBool(jv, "cbr", opus.cbr);
    getBool(jv, "setInbandFec", opus.setInbandFec);
    getBool(jv, "inbandFec", opus.inbandFec);
    getBool(jv, "setDtx", opus.setDtx);
    getBool(jv, "dtx", opus.dtx);
    getBool(jv, "mirror", opus.mirror);
    getUInt(jv, "complexity", opus.complexity);
    getBool(jv, "setApplication", opus.setApplication);
    getInt(jv, "application", opus.application);
    getBool(jv, "setPacketLoss", opus.setPacketLoss);
    getUInt(jv, "packetLoss", opus.packetLoss);
}

// The RTP options are taken together or not at all: values that fail their
// checks keep the whole previous group. (A member that cannot be taken at all,
// read with a JsonMemberFailures in scope, keeps only its own value.)
void ReadAvt(UaConf::Avt& avt, const Json::Value& uaConf)
{
    const Json::Value& jv = Group(uaConf, "avt");
    // The checks overwrite what they refuse with defaults, so they must run on a copy; run on avt
    // itself, one bad value would reset settings that were good. The copy starts from the current
    // group, so a document that holds only portMin is checked together with the present portMax.
    UaConf::Avt read = avt;
    getUInt(jv, "portMin", read.portMin);
    getUInt(jv, "portMax", read.portMax);
    getUInt(jv, "jbufDelayMin", read.jbufDelayMin);
    getUInt(jv, "jbufDelayMax", read.jbufDelayMax);
    getUInt(jv, "rtpTimeout", read.rtpTimeout);
    // All three run, whatever the first ones say.
    const int ports = read.ValidatePorts();
    const int jbuf = read.ValidateJbufDelay();
    const int timeout = read.ValidateRtpTimeout();
    if (ports == 0 && jbuf == 0 && timeout == 0)
        avt = read;
}

// Expects uaConf to be an object or null, since "aec" is read from it directly and not through
// Group. UaConfFromJson sees to that.
void ReadAudioProcessing(UaConf& conf, const Json::Value& uaConf)
{
    {
        const Json::Value& jv = Group(uaConf, "audioPortaudio");
        getDouble(jv, "inSuggestedLatency", conf.audioPortaudio.inSuggestedLatency);
        getDouble(jv, "outSuggestedLatency", conf.audioPortaudio.outSuggestedLatency);
    }
    {
        const Json::Value& jv = Group(uaConf, "audioSoftVol");
        getUInt(jv, "tx", conf.audioSoftVol.tx);
        getUInt(jv, "rx", conf.audioSoftVol.rx);
    }
    {
        const Json::Value& jv = Group(uaConf, "audioAgcRx");
        getBool(jv, "enabled", conf.audioAgcRx.enabled);
        getUInt(jv, "target", conf.audioAgcRx.target);
        getDouble(jv, "maxGain", conf.audioAgcRx.maxGain);
        getDouble(jv, "attackRate", conf.audioAgcRx.attackRate);
        getDouble(jv, "releaseRate", conf.audioAgcRx.releaseRate);
    }
    ReadRecording(conf.recording, uaConf);
    {
        const Json::Value& jv = Group(uaConf, "audioPreprocTx");
        getBool(jv, "enabled", conf.audioPreprocTx.enabled);
        getBool(jv, "denoiseEnabled", conf.audioPreprocTx.denoiseEnabled);
        getBool(jv, "agcEnabled", conf.audioPreprocTx.agcEnabled);
        getBool(jv, "vadEnabled", conf.audioPreprocTx.vadEnabled);
        getBool(jv, "dereverbEnabled", conf.audioPreprocTx.dereverbEnabled);
        getInt(jv, "agcLevel", conf.audioPreprocTx.agcLevel);
    }
    ReadEnum(uaConf, "aec", conf.aec, 0, 2);
    {
        const Json::Value& jv = Group(uaConf, "webrtcAec");
        getInt(jv, "msInSndCardBuf", conf.webrtcAec.msInSndCardBuf);
        getInt(jv, "skew", conf.webrtcAec.skew);
    }
    ReadOpus(conf.opus, uaConf);
}

// Merges one account; jv must be an object, which the caller has checked. A text that was hidden
// when the file was written is absent from it, so that field keeps what acc held before.
void ReadAccount(UaConf::Account& acc, const Json::Value& jv)
{
    getString(jv, "reg_server", acc.reg_server);
    getString(jv, "user", acc.user);
    getString(jv, "display_name", acc.display_name);
    getString(jv, "auth_user", acc.auth_user);
    getString(jv, "pwd", acc.pwd);
    getString(jv, "cuser", acc.cuser);
    ReadEnum(jv, "transport", acc.transport, 0, 1);

    int regExpires = acc.reg_expires;
    getInt(jv, "reg_expires", regExpires);
    // Accepts 0, which means no registration, up to one second short of four hours (14400
    // seconds). Anything else keeps the current interval.
    if (regExpires >= 0 && regExpires <= 14399)
        acc.reg_expires = regExpires;

    getInt(jv, "dtmf_tx_format", acc.dtmf_tx_format);
    getBool(jv, "answer_any", acc.answer_any);

    int ptime = acc.ptime;
    getInt(jv, "ptime", ptime);
    // Accepts 1 to 199 milliseconds; 0 or 200 would leave the current packet time.
    if (ptime >= 1 && ptime <= 199)
        acc.ptime = ptime;

    getBool(jv, "hide_reg_server", acc.hide_reg_server);
    getBool(jv, "hide_user", acc.hide_user);
    getBool(jv, "hide_display_name", acc.hide_display_name);
    getBool(jv, "hide_auth_user", acc.hide_auth_user);
    getBool(jv, "hide_pwd", acc.hide_pwd);
    getBool(jv, "hide_cuser", acc.hide_cuser);

    getString(jv, "stun_server", acc.stun_server);
    getString(jv, "outbound1", acc.outbound1);
    getString(jv, "outbound2", acc.outbound2);

    const Json::Value& codecs = jv["audio_codecs"];
    if (codecs.isArray()) {
        // The array replaces the list's length, not just its entries: two codecs merged with an
        // array of one leave one. An element that is not a string keeps the text already at its
        // position, which is empty where the list has just grown.
        acc.audio_codecs.resize(codecs.size());
        for (Json::ArrayIndex i = 0; i < codecs.size(); i++) {
            if (codecs[i].isString())
                acc.audio_codecs[i] = codecs[i].asString();
        }
    }
}

Json::Value AudioCfgToJson(const UaConf::AudioCfg& cfg, bool withWaveFile)
{
    Json::Value jv(Json::objectValue);
    jv["mod"] = cfg.mod;
    jv["dev"] = cfg.dev;
    if (withWaveFile)
        jv["wavefile"] = cfg.wavefile;
    return jv;
}

Json::Value AccountToJson(const UaConf::Account& acc)
{
    Json::Value jv(Json::objectValue);
    // Enums are stored as plain numbers, so renumbering an enumerator would change the meaning of
    // files already written.
    jv["transport"] = static_cast<int>(acc.transport);
    // A hidden text stays out of the file; its flag is always written.
    if (!acc.hide_reg_server)
        jv["reg_server"] = acc.reg_server;
    if (!acc.hide_user)
        jv["user"] = acc.user;
    if (!acc.hide_display_name)
        jv["display_name"] = acc.display_name;
    if (!acc.hide_auth_user)
        jv["auth_user"] = acc.auth_user;
    if (!acc.hide_pwd)
        jv["pwd"] = acc.pwd;
    if (!acc.hide_cuser)
        jv["cuser"] = acc.cuser;
    jv["reg_expires"] = acc.reg_expires;
    jv["answer_any"] = acc.answer_any;
    jv["dtmf_tx_format"] = acc.dtmf_tx_format;
    for (const std::string& codec : acc.audio_codecs)
        jv["audio_codecs"].append(codec);
    jv["hide_reg_server"] = acc.hide_reg_server;
    jv["hide_user"] = acc.hide_user;
    jv["hide_display_name"] = acc.hide_display_name;
    jv["hide_auth_user"] = acc.hide_auth_user;
    jv["hide_pwd"] = acc.hide_pwd;
    jv["hide_cuser"] = acc.hide_cuser;
    jv["ptime"] = acc.ptime;
    jv["stun_server"] = acc.stun_server;
    jv["outbound1"] = acc.outbound1;
    jv["outbound2"] = acc.outbound2;
    return jv;
}

// Keeps the number unsigned in the JSON value, so one above 2147483647 is not written as negative.
Json::Value U(unsigned int value)
{
    return Json::Value(static_cast<Json::UInt>(value));
}

} // namespace

void UaConfToJson(const UaConf& conf, Json::Value& uaConf, Json::Value& accounts)
{
    // Both outputs are replaced, not merged into. Starting with an explicit array makes an empty
    // account list come out as [] and not as null.
    accounts = Json::Value(Json::arrayValue);
    for (const UaConf::Account& acc : conf.accounts)
        accounts.append(AccountToJson(acc));

    Json::Value& jv = uaConf;
    jv = Json::Value(Json::objectValue);

    jv["audioCfgSrc"] = AudioCfgToJson(conf.audioCfgSrc, true);
    jv["audioCfgPlay"] = AudioCfgToJson(conf.audioCfgPlay, false);
    jv["audioCfgAlert"] = AudioCfgToJson(conf.audioCfgAlert, false);
    jv["audioCfgRing"] = AudioCfgToJson(conf.audioCfgRing, false);
    jv["audioCfgPlayIntercom"] = AudioCfgToJson(conf.audioCfgPlayIntercom, false);

    // Indexing a missing key creates it, and the second index turns the new null member into an
    // object, so a group needs no separate setup.
    jv["audioPortaudio"]["inSuggestedLatency"] = conf.audioPortaudio.inSuggestedLatency;
    jv["audioPortaudio"]["outSuggestedLatency"] = conf.audioPortaudio.outSuggestedLatency;

    jv["audioSoftVol"]["tx"] = U(conf.audioSoftVol.tx);
    jv["audioSoftVol"]["rx"] = U(conf.audioSoftVol.rx);

    Json::Value& agc = jv["audioAgcRx"];
    agc["enabled"] = conf.audioAgcRx.enabled;
    agc["target"] = U(conf.audioAgcRx.target);
    agc["maxGain"] = conf.audioAgcRx.maxGain;
    agc["attackRate"] = conf.audioAgcRx.attackRate;
    agc["releaseRate"] = conf.audioAgcRx.releaseRate;

    // Mirrors ReadRecording, which ignores the group under the same condition.
    if (Branding::recordingEnabled) {
        Json::Value& rec = jv["recording"];
        rec["enabled"] = conf.recording.enabled;
        rec["recDir"] = static_cast<int>(conf.recording.recDir);
        rec["customRecDir"] = conf.recording.customRecDir;
        rec["channels"] = U(conf.recording.channels);
        rec["side"] = U(conf.recording.side);
        rec["recStart"] = static_cast<int>(conf.recording.recStart);
    }

    Json::Value& preproc = jv["audioPreprocTx"];
    preproc["enabled"] = conf.audioPreprocTx.enabled;
    preproc["denoiseEnabled"] = conf.audioPreprocTx.denoiseEnabled;
    preproc["agcEnabled"] = conf.audioPreprocTx.agcEnabled;
    preproc["vadEnabled"] = conf.audioPreprocTx.vadEnabled;
    preproc["dereverbEnabled"] = conf.audioPreprocTx.dereverbEnabled;
    preproc["agcLevel"] = conf.audioPreprocTx.agcLevel;

    jv["aec"] = static_cast<int>(conf.aec);
    jv["webrtcAec"]["msInSndCardBuf"] = conf.webrtcAec.msInSndCardBuf;
    jv["webrtcAec"]["skew"] = conf.webrtcAec.skew;

    Json::Value& opus = jv["opus"];
    opus["stereo"] = conf.opus.stereo;
    opus["spropStereo"] = conf.opus.spropStereo;
    opus["setBitrate"] = conf.opus.setBitrate;
    opus["bitrate"] = U(conf.opus.bitrate);
    opus["setSamplerate"] = conf.opus.setSamplerate;
    opus["samplerate"] = U(conf.opus.samplerate);
    opus["setCbr"] = conf.opus.setCbr;
    opus["cbr"] = conf.opus.cbr;
    opus["setInbandFec"] = conf.opus.setInbandFec;
    opus["inbandFec"] = conf.opus.inbandFec;
    opus["setDtx"] = conf.opus.setDtx;
    opus["dtx"] = conf.opus.dtx;
    opus["mirror"] = conf.opus.mirror;
    opus["complexity"] = U(conf.opus.complexity);
    opus["setApplication"] = conf.opus.setApplication;
    opus["application"] = conf.opus.application;
    opus["setPacketLoss"] = conf.opus.setPacketLoss;
    opus["packetLoss"] = U(conf.opus.packetLoss);

    jv["logMessages"] = conf.logMessages;
    jv["logAubuf"] = conf.logAubuf;
    jv["localAddress"] = conf.localAddress;
    jv["ifName"] = conf.ifName;

    Json::Value& avt = jv["avt"];
    avt["portMin"] = U(conf.avt.portMin);
    avt["portMax"] = U(conf.avt.portMax);
    avt["jbufDelayMin"] = U(conf.avt.jbufDelayMin);
    avt["jbufDelayMax"] = U(conf.avt.jbufDelayMax);
    avt["rtpTimeout"] = U(conf.avt.rtpTimeout);

    Json::Value& messages = jv["messages"];
    messages["replyCode"] = conf.messages.replyCode;
    messages["replyReason"] = conf.messages.replyReason;
    messages["doNotReply"] = conf.messages.doNotReply;

    jv["autoAnswer"] = conf.autoAnswer;
    jv["autoAnswerCode"] = conf.autoAnswerCode;
    jv["autoAnswerDelayMin"] = U(conf.autoAnswerDelayMin);
    jv["autoAnswerDelayMax"] = U(conf.autoAnswerDelayMax);
    jv["autoAnswerCallInfo"] = conf.autoAnswerCallInfo;
    jv["autoAnswerCallInfoDelayMin"] = U(conf.autoAnswerCallInfoDelayMin);
    jv["answerOnEventTalk"] = conf.answerOnEventTalk;
    jv["handleOodRefer"] = conf.handleOodRefer;
    jv["customUserAgent"] = conf.customUserAgent;
    jv["userAgent"] = conf.userAgent;
}

// Merges field by field straight into conf, so an exception from a getter leaves the earlier
// fields changed and the later ones as they were. A caller that needs all or nothing has to pass a
// copy.
void UaConfFromJson(UaConf& conf, const Json::Value& uaConfIn, const Json::Value& info)
{
    static const Json::Value empty;
    // Anything but an object is replaced by a null value, so the direct reads below find no keys
    // and leave their fields alone.
    const Json::Value& uaConf = uaConfIn.isObject() ? uaConfIn : empty;

    ReadAudioPaths(conf, uaConf, info);
    ReadAudioProcessing(conf, uaConf);

    getBool(uaConf, "logMessages", conf.logMessages);
    getBool(uaConf, "logAubuf", conf.logAubuf);
    getString(uaConf, "localAddress", conf.localAddress);
    getString(uaConf, "ifName", conf.ifName);

    ReadAvt(conf.avt, uaConf);

    {
        const Json::Value& jv = Group(uaConf, "messages");
        getInt(jv, "replyCode", conf.messages.replyCode);
        getString(jv, "replyReason", conf.messages.replyReason);
        getBool(jv, "doNotReply", conf.messages.doNotReply);
    }

    getBool(uaConf, "autoAnswer", conf.autoAnswer);
    getInt(uaConf, "autoAnswerCode", conf.autoAnswerCode);
    {
        // Taken as a pair: a maximum below the minimum keeps both.
        unsigned int delayMin = conf.autoAnswerDelayMin;
        unsigned int delayMax = conf.autoAnswerDelayMax;
        getUInt(uaConf, "autoAnswerDelayMin", delayMin);
        getUInt(uaConf, "autoAnswerDelayMax", delayMax);
        // With both delays at 0, a document that sets only the minimum to 500 changes nothing,
        // because the maximum would still be 0. Equal values pass and give a fixed delay.
        if (delayMax >= delayMin) {
            conf.autoAnswerDelayMin = delayMin;
            conf.autoAnswerDelayMax = delayMax;
        }
    }
    getBool(uaConf, "autoAnswerCallInfo", conf.autoAnswerCallInfo);
    getUInt(uaConf, "autoAnswerCallInfoDelayMin", conf.autoAnswerCallInfoDelayMin);
    getBool(uaConf, "answerOnEventTalk", conf.answerOnEventTalk);
    getBool(uaConf, "handleOodRefer", conf.handleOodRefer);
    getBool(uaConf, "customUserAgent", conf.customUserAgent);
    getString(uaConf, "userAgent", conf.userAgent);
}

void UaConfAccountsFromJson(UaConf& conf, const Json::Value& accounts)
{
    // Done before any check, so accounts[0] exists even when the document brings no usable
    // account. An account added by growing has the default values.
    conf.accounts.resize(1);
    if (!accounts.isArray() || accounts.empty())
        return;
    const Json::Value& first = accounts[0];
    // An element that is not an account object is no account: nothing to take.
    if (!first.isObject())
        return;
    // Merged in a copy: if a getter throws halfway, the stored account is still the complete old
    // one, not a mixture.
    UaConf::Account acc = conf.accounts[0];
    ReadAccount(acc, first);
    conf.accounts[0] = acc;
}
