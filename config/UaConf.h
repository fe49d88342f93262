#pragma once

#include <string>
#include <vector>

// The part of the settings that the SIP engine consumes. The engine copies it
// when it initialises and starts, so a change reaches the engine only through
// a restart; operator== decides when that restart is needed. Fields that the
// equality leaves out are applied by the GUI itself or sent to the running
// engine as commands.
class UaConf
{
  public:
    // One SIP account. The settings window's account editor constructs a
    // default one when an account is added.
    struct Account
    {
        enum TRANSPORT_TYPE
        {
            TRANSPORT_UDP = 0,
            TRANSPORT_TCP = 1,
        };
        enum DTMF_TX_FORMAT
        {
            DTMF_RFC2833 = 0,
            DTMF_INFO = 1,
            DTMF_INBAND = 2,
        };

        TRANSPORT_TYPE transport = TRANSPORT_UDP;
        std::string reg_server = "127.0.0.1:5060";
        std::string user = "8713";
        std::string display_name;
        std::string auth_user;    // when it differs from user
        std::string pwd = "8713"; // the same four-digit text as the default user
        std::string cuser;        // user part of the Contact header
        int reg_expires = 0;      // seconds; 0: no registration
        bool answer_any = false;  // answer any call or message with this account
        int dtmf_tx_format = DTMF_RFC2833;
        // Enabled codecs in order of preference, "name/clock rate/channels".
        std::vector<std::string> audio_codecs{"PCMU/8000/1", "PCMA/8000/1"};
        // A hidden field is neither shown in the account editor nor written
        // to the settings file.
        bool hide_reg_server = false;
        bool hide_user = false;
        bool hide_display_name = false;
        bool hide_auth_user = false;
        bool hide_pwd = false;
        bool hide_cuser = false;
        int ptime = 20; // packet time, milliseconds
        std::string stun_server;
        std::string outbound1;
        std::string outbound2;
    };

    // One monitored contact, rebuilt from the programmable buttons; never
    // stored in the settings file. What the engine last reported for it is
    // the running program's and lives beside the list (DialogInfoStates of
    // the buttons), not in the settings.
    struct Contact
    {
        std::string description;
        std::string uri;            // number or SIP URI whose state is watched
        bool subDialogInfo = false; // subscribe to dialog-info (busy lamp)
        bool subPresence = false;
        std::vector<int> btnIds; // the buttons that show this contact
    };

    // One audio path: sound module, device, and for the capture path the WAV
    // file a file source plays. Fixed NUL-terminated arrays.
    struct AudioCfg
    {
        char mod[32] = "winwave"; // a module of the audio module table
        char dev[128] = "";       // empty: the module's default device
        char wavefile[512] = "";  // used by audioCfgSrc only
    };

    // PortAudio suggested latencies, seconds.
    struct AudioPortaudio
    {
        double inSuggestedLatency = 0.1;
        double outSuggestedLatency = 0.1;
        bool operator==(const AudioPortaudio& right) const;
        bool operator!=(const AudioPortaudio& right) const { return !(*this == right); }
    };

    // Software volume of transmitted and received audio.
    struct AudioSoftVol
    {
        unsigned int tx = 128;
        unsigned int rx = 128;
    };

    // Automatic gain control of received audio.
    struct AudioAgcRx
    {
        bool enabled = false;
        unsigned int target = 20000;
        double maxGain = 6.0;
        double attackRate = 0.01;
        double releaseRate = 0.01;
        bool operator==(const AudioAgcRx& right) const;
        bool operator!=(const AudioAgcRx& right) const { return !(*this == right); }
    };

    struct RecordingCfg
    {
        enum RecDir
        {
            RECDIR_DEFAULT = 0, // "recordings" folder of the profile directory
            RECDIR_CUSTOM = 1,  // customRecDir
        };
        enum RecStart
        {
            RECSTART_MANUAL = 0,
            RECSTART_CALL_CONFIRMED = 1,
            RECSTART_EARLY_OR_CONFIRMED = 2,
        };

        bool enabled = false;
        RecDir recDir = RECDIR_DEFAULT;
        std::string customRecDir;
        unsigned int channels = 1; // 1 mono, 2 stereo (one side per channel)
        unsigned int side = 0;     // mono: 0 both mixed, 1 local, 2 remote
        RecStart recStart = RECSTART_CALL_CONFIRMED;
    };

    // Preprocessing of transmitted audio.
    struct AudioPreprocTx
    {
        bool enabled = false;
        bool denoiseEnabled = true;
        bool agcEnabled = false;
        bool vadEnabled = false;
        bool dereverbEnabled = false;
        int agcLevel = 8000;
    };

    enum Aec
    {
        AEC_NONE = 0,
        AEC_SPEEX = 1,
        AEC_WEBRTC = 2,
    };

    struct WebrtcAec
    {
        int msInSndCardBuf = 120;
        int skew = 0;
    };

    // Opus options: each flag whose name begins with "set" says whether the
    // value beside it is passed to the codec; without it the codec's own
    // default applies.
    struct Opus
    {
        bool stereo = true;
        bool spropStereo = true;
        bool setBitrate = false;
        unsigned int bitrate = 64000;
        bool setSamplerate = false;
        unsigned int samplerate = 48000;
        bool setCbr = false;
        bool cbr = false;
        bool setInbandFec = false;
        bool inbandFec = false;
        bool setDtx = false;
        bool dtx = false;
        bool mirror = false; // use the other party's parameters
        unsigned int complexity = 10;
        bool setApplication = false;
        int application = 0; // 0 audio, 1 VoIP
        bool setPacketLoss = false;
        unsigned int packetLoss = 10; // expected packet loss, percent
    };

    // RTP ports, jitter buffer and RTP timeout. Each check returns 0 when its
    // values are usable; otherwise it puts back the defaults and returns -1.
    struct Avt
    {
        unsigned int portMin = 1024;
        unsigned int portMax = 49152;
        unsigned int jbufDelayMin = 5; // frames
        unsigned int jbufDelayMax = 10;
        unsigned int rtpTimeout = 0; // seconds; 0 disables it
        int ValidatePorts();
        int ValidateJbufDelay();
        int ValidateRtpTimeout();
    };

    // Automatic reply to incoming text messages.
    struct Messages
    {
        int replyCode = 200;
        std::string replyReason = "OK";
        bool doNotReply = false; // no reply at all, for testing only
    };

    // Starts with one default account.
    UaConf() : accounts(1) {}

    // True when an engine built from either would be the same, so no restart
    // is needed.
    bool operator==(const UaConf& right) const;
    bool operator!=(const UaConf& right) const { return !(*this == right); }

    std::vector<Account> accounts; // the program uses exactly one, the first
    std::vector<Contact> contacts;
    bool logMessages = false; // log every SIP message sent and received
    bool logAubuf = false;    // log audio-buffer overruns and underruns
    AudioCfg audioCfgSrc;
    AudioCfg audioCfgPlay;
    AudioCfg audioCfgAlert;        // call progress tones
    AudioCfg audioCfgRing;         // ring tone of incoming calls
    AudioCfg audioCfgPlayIntercom; // paging and intercom calls
    AudioPortaudio audioPortaudio;
    AudioSoftVol audioSoftVol;
    AudioAgcRx audioAgcRx;
    RecordingCfg recording;
    AudioPreprocTx audioPreprocTx;
    Aec aec = AEC_NONE;
    WebrtcAec webrtcAec;
    Opus opus;
    std::string localAddress; // IP address, optionally ":port"
    std::string ifName;       // interface to bind to instead of an address
    Avt avt;
    Messages messages;
    bool autoAnswer = false;
    int autoAnswerCode = 200;
    unsigned int autoAnswerDelayMin = 0; // milliseconds
    unsigned int autoAnswerDelayMax = 0;
    bool autoAnswerCallInfo = false; // when the INVITE asks for it
    unsigned int autoAnswerCallInfoDelayMin = 0;
    bool answerOnEventTalk = false;
    bool handleOodRefer = false; // act on REFER outside a dialog
    bool customUserAgent = false;
    std::string userAgent;
};
