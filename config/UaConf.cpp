/*
 * Compares two engine configurations and resets media values that are out of range. The equality
 * operator goes through the accounts, the contacts and then the option groups, and stops at the
 * first difference. Its helpers compare chosen fields, so two equal configurations can still
 * differ in fields left out on purpose. A new field counts only once it is added to its
 * comparison. The validators work separately: they correct the object in place and return -1 when
 * they had to.
 */
#include "config/UaConf.h"

#include "config/Utils.h"

#include <cstring>

bool UaConf::AudioPortaudio::operator==(const AudioPortaudio& right) const
{
    return IsEqualDouble(inSuggestedLatency, right.inSuggestedLatency) &&
           IsEqualDouble(outSuggestedLatency, right.outSuggestedLatency);
}

// The flag and the target must match exactly, while the gain and the two rates go through
// IsEqualDouble.
bool UaConf::AudioAgcRx::operator==(const AudioAgcRx& right) const
{
    return enabled == right.enabled && target == right.target &&
           IsEqualDouble(maxGain, right.maxGain) && IsEqualDouble(attackRate, right.attackRate) &&
           IsEqualDouble(releaseRate, right.releaseRate);
}

int UaConf::Avt::ValidatePorts()
{
    // The difference is unsigned on purpose: a minimum above the maximum
    // wraps around to a large range and passes.
    if (portMin != 0 && portMax <= 65535 && portMax - portMin >= 2)
        return 0;
    // Both ports are replaced together, since one old value might not fit one default: 50000 to
    // 70000 becomes 1024 to 49152, where keeping the minimum would put it above the new maximum.
    // The smallest accepted distance is 2, so 1024 to 1026 passes and 1024 to 1025 is reset.
    portMin = 1024;
    portMax = 49152;
    return -1;
}

int UaConf::Avt::ValidateJbufDelay()
{
    // The minimum must be strictly below the maximum: 10 and 10 are reset to 5 and 10, while 999
    // and 1000 pass.
    if (jbufDelayMin <= 1000 && jbufDelayMax <= 1000 && jbufDelayMin < jbufDelayMax)
        return 0;
    jbufDelayMin = 5;
    jbufDelayMax = 10;
    return -1;
}

int UaConf::Avt::ValidateRtpTimeout()
{
    if (rtpTimeout <= 36000)
        return 0;
    // A value above the limit becomes 0 and is not clamped: 36000 stays, 36001 turns into 0.
    rtpTimeout = 0;
    return -1;
}

namespace {

// The hide flags count too, so changing only one of them makes the accounts differ.
bool SameAccount(const UaConf::Account& a, const UaConf::Account& b)
{
    return a.reg_server == b.reg_server && a.user == b.user && a.display_name == b.display_name &&
           a.auth_user == b.auth_user && a.pwd == b.pwd && a.cuser == b.cuser &&
           a.transport == b.transport && a.reg_expires == b.reg_expires &&
           a.answer_any == b.answer_any && a.dtmf_tx_format == b.dtmf_tx_format &&
           a.hide_reg_server == b.hide_reg_server && a.hide_user == b.hide_user &&
           a.hide_display_name == b.hide_display_name && a.hide_auth_user == b.hide_auth_user &&
           a.hide_pwd == b.hide_pwd && a.hide_cuser == b.hide_cuser &&
           a.audio_codecs == b.audio_codecs && a.ptime == b.ptime &&
           a.stun_server == b.stun_server && a.outbound1 == b.outbound1 &&
           a.outbound2 == b.outbound2;
}

// What the engine subscribes to; the buttons that show a contact and its last
// state are the GUI's business.
bool SameSubscription(const UaConf::Contact& a, const UaConf::Contact& b)
{
    return a.description == b.description && a.uri == b.uri && a.subDialogInfo == b.subDialogInfo &&
           a.subPresence == b.subPresence;
}

// Bounded by the array size, so an array that lost its terminator cannot be
// read past its end.
template <size_t N> bool SameText(const char (&a)[N], const char (&b)[N])
{
    // The comparison ends at the first terminator, so leftover bytes behind it do not matter. Both
    // arrays must have the same size, or the template does not match.
    return strncmp(a, b, N) == 0;
}

bool SameAudioCfg(const UaConf::AudioCfg& a, const UaConf::AudioCfg& b)
{
    return SameText(a.mod, b.mod) && SameText(a.dev, b.dev) && SameText(a.wavefile, b.wavefile);
}

bool SameRecording(const UaConf::RecordingCfg& a, const UaConf::RecordingCfg& b)
{
    return a.enabled == b.enabled && a.recDir == b.recDir && a.customRecDir == b.customRecDir &&
           a.channels == b.channels && a.side == b.side && a.recStart == b.recStart;
}

bool SamePreproc(const UaConf::AudioPreprocTx& a, const UaConf::AudioPreprocTx& b)
{
    return a.enabled == b.enabled && a.denoiseEnabled == b.denoiseEnabled &&
           a.agcEnabled == b.agcEnabled && a.vadEnabled == b.vadEnabled &&
           a.dereverbEnabled == b.dereverbEnabled && a.agcLevel == b.agcLevel;
}

bool SameOpus(const UaConf::Opus& a, const UaConf::Opus& b)
{
    // Each value is compared even when its set flag is off on both sides, so a changed bitrate
    // counts with setBitrate false.
    return a.stereo == b.stereo && a.spropStereo == b.spropStereo && a.setBitrate == b.setBitrate &&
           a.bitrate == b.bitrate && a.setSamplerate == b.setSamplerate &&
           a.samplerate == b.samplerate && a.setCbr == b.setCbr && a.cbr == b.cbr &&
           a.setInbandFec == b.setInbandFec && a.inbandFec == b.inbandFec && a.setDtx == b.setDtx &&
           a.dtx == b.dtx && a.mirror == b.mirror && a.complexity == b.complexity &&
           a.setApplication == b.setApplication && a.application == b.application &&
           a.setPacketLoss == b.setPacketLoss && a.packetLoss == b.packetLoss;
}

// Compares the values as they stand; the validators are not run here.
bool SameAvt(const UaConf::Avt& a, const UaConf::Avt& b)
{
    return a.portMin == b.portMin && a.portMax == b.portMax && a.jbufDelayMin == b.jbufDelayMin &&
           a.jbufDelayMax == b.jbufDelayMax && a.rtpTimeout == b.rtpTimeout;
}

bool SameMessages(const UaConf::Messages& a, const UaConf::Messages& b)
{
    return a.replyCode == b.replyCode && a.replyReason == b.replyReason &&
           a.doNotReply == b.doNotReply;
}

} // namespace

bool UaConf::operator==(const UaConf& right) const
{
    // Equal sizes keep the index within the right-hand list. Accounts are compared by position, so
    // the same accounts in another order count as different.
    if (accounts.size() != right.accounts.size())
        return false;
    for (size_t i = 0; i < accounts.size(); i++) {
        if (!SameAccount(accounts[i], right.accounts[i]))
            return false;
    }

    if (contacts.size() != right.contacts.size())
        return false;
    for (size_t i = 0; i < contacts.size(); i++) {
        if (!SameSubscription(contacts[i], right.contacts[i]))
            return false;
    }

    // The intercom path is not compared: it is handed to the engine with each
    // paging command.
    if (!SameAudioCfg(audioCfgSrc, right.audioCfgSrc) ||
        !SameAudioCfg(audioCfgPlay, right.audioCfgPlay) ||
        !SameAudioCfg(audioCfgAlert, right.audioCfgAlert) ||
        !SameAudioCfg(audioCfgRing, right.audioCfgRing))
        return false;

    if (!SameRecording(recording, right.recording))
        return false;
    if (audioAgcRx != right.audioAgcRx || audioPortaudio != right.audioPortaudio)
        return false;
    if (!SamePreproc(audioPreprocTx, right.audioPreprocTx) || aec != right.aec)
        return false;
    if (webrtcAec.msInSndCardBuf != right.webrtcAec.msInSndCardBuf ||
        webrtcAec.skew != right.webrtcAec.skew || !SameOpus(opus, right.opus))
        return false;
    if (localAddress != right.localAddress || ifName != right.ifName)
        return false;
    if (!SameAvt(avt, right.avt) || !SameMessages(messages, right.messages))
        return false;

    // Once this test passes, both sides have the same flag, so the next one needs to look at only
    // one of them.
    if (customUserAgent != right.customUserAgent)
        return false;
    // Without the custom flag the text is not sent, so it does not count.
    if (customUserAgent && userAgent != right.userAgent)
        return false;
    return true;
}
