#pragma once

#include "config/HotKeyConf.h"
#include "config/PhoneConf.h"
#include "config/UaConf.h"
#include "platform/AnsiString.h"

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Json {
class Value;
}

// A font as the log window uses it.
struct Font
{
    enum Style : unsigned
    {
        STYLE_BOLD = 1,
        STYLE_ITALIC = 2,
        STYLE_UNDERLINE = 4,
    };

    AnsiString name = "Tahoma";
    int size = 8;       // points
    unsigned style = 0; // set of Style bits

    bool operator==(const Font&) const = default;
};

// The whole configuration of the program as one plain value: every group is
// a nested type, every member carries the key under which the settings file
// stores it (frmMain.AppWidth, uaConf.avt.portMin, ...). Copies share
// nothing. Owned by the GUI thread; the engine reads uaConf only while it
// starts.
class Settings
{
  public:
    struct _gui
    {
        int scalingPct = 100; // takes effect at the next start
        bool operator==(const _gui&) const = default;
    };

    // Version of the program that last wrote the file.
    struct _info
    {
        unsigned FileVersionMS = 0; // major << 16 | minor
        unsigned FileVersionLS = 0; // release << 16 | build
        bool operator==(const _info&) const = default;
    };

    struct _frmMain
    {
        _frmMain();

        struct _bitmaps
        {
            AnsiString bmpBtnResetMicVolume;
            AnsiString bmpBtnResetSpeakerVolume;
            AnsiString bmpBtnBackspace;
            AnsiString bmpConsoleHide;
            AnsiString bmpConsoleShow;
            bool operator==(const _bitmaps&) const = default;
        };

        static constexpr int kSpeedDialColumns = 12;

        int AppPositionX = 30;
        int AppPositionY = 30;
        int AppWidth = 273;
        int AppHeight = 425;
        bool Maximized = false;
        bool AlwaysOnTop = false;
        bool StartMinimizedToTray = false;
        bool SpeedDialVisible = false;
        int SpeedDialSize = 1;                             // number of speed-dial columns minus one
        std::array<int, kSpeedDialColumns> SpeedDialWidth; // pixels, each 105
        bool SpeedDialOnly = false;                        // console mode
        bool SpeedDialPopupMenu = true;                    // "Edit" menu on the buttons
        bool SpeedDialIgnorePresenceNote = false;
        bool SpeedDialIgnoreDialogInfoRemoteIdentity = false;
        bool SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing = false;
        bool SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated = true;
        bool XBtnMinimize = false; // close button minimises to the tray
        bool RestoreOnIncomingCall = false;
        bool SingleInstance = false;
        AnsiString DialpadBackgroundImage;
        bool NoBeepOnEnterKey = false;
        AnsiString MainIcon;
        AnsiString TrayNotificationImage;
        bool HideSettings = false;
        bool HideView = false;
        bool HideTools = false;
        bool HideHelp = false;
        bool KioskMode = false;
        bool HideStatusBar = false;
        bool HideMainMenu = false;
        bool HideSpeedDialToggleButton = false;
        bool HideMouseCursor = false;
        bool ShowWhenAnsweringCall = false;
        bool ShowWhenMakingCall = false;
        bool UseCustomCaption = false;
        AnsiString CustomCaption; // the application name
        bool UseCustomApplicationTitle = false;
        AnsiString CustomApplicationTitle; // the application name
        bool ShowSettingsIfAccountSettingIsHidden = false;
        bool NoTaskbarButtonRestore = false;
        _bitmaps bitmaps;

        bool operator==(const _frmMain&) const = default;
    };

    // Incoming-call notifier window.
    struct _frmTrayNotifier
    {
        _frmTrayNotifier(); // places it in the primary screen's lower right corner

        static constexpr int kWidth = 213;
        static constexpr int kHeight = 105;

        int PosX;
        int PosY;
        int Height = kHeight; // fixed, never stored
        int Width = kWidth;   // fixed, never stored
        bool ShowOnIncoming = false;
        bool SkipIfMainWindowVisible = false;
        bool ShowOnOutgoing = false;
        bool HideWhenAnsweringCall = false;
        bool HideWhenAnsweringCallAutomatically = false;
        AnsiString BackgroundImage;
        int ScalingPct = 100;

        bool operator==(const _frmTrayNotifier&) const = default;
    };

    // Contact note pop-up window.
    struct _frmContactPopup
    {
        bool ShowOnIncoming = false;
        bool ShowOnOutgoing = false;
        int PosX = 100;
        int PosY = 100;
        int Width = 400;
        int Height = 140;
        bool operator==(const _frmContactPopup&) const = default;
    };

    struct _Logging
    {
        _Logging() { ConsoleFont.name = "Courier New"; }

        bool LogToFile = false;
        bool Flush = false;            // after each line
        int MaxFileSize = 10485760;    // bytes; 0 never rotates
        unsigned LogRotate = 1;        // old files kept, 0 to 5
        unsigned MaxUiLogLines = 5000; // lines kept by the log window
        Font ConsoleFont;

        bool operator==(const _Logging&) const = default;
    };

    struct _Calls
    {
        AnsiString ExtraHeaderLines; // added to outgoing calls
        bool DisconnectCallOnAudioError = true;
        bool operator==(const _Calls&) const = default;
    };

    struct _Display
    {
        bool UserOnlyClip = false; // only the user part of the caller's URI
        bool DecodeUtfDisplayToAnsi = false;
        bool UsePAssertedIdentity = false;
        bool operator==(const _Display&) const = default;
    };

    struct _Integration
    {
        _Integration(); // Protocol: the program's lower-case name

        bool AddFilterWMCopyData = false;
        AnsiString Protocol; // URL protocol to register
        bool DoNotUseSipPrefixForDirectIpCalls = false;
        bool DoNotPassParametersToPreviousInstance = false;

        bool operator==(const _Integration&) const = default;
    };

    struct _Ring
    {
        static constexpr int kBellcoreCount = 8;

        _Ring() { Bellcore.fill("ring.wav"); }

        AnsiString DefaultRing = "ring.wav";
        // Ring files for Alert-Info Bellcore-dr1 to Bellcore-dr8.
        std::array<AnsiString, kBellcoreCount> Bellcore;

        bool operator==(const _Ring&) const = default;
    };

    struct _HttpQuery
    {
        enum Mode : uint8_t
        {
            OPEN_MODE_BUTTON = 0,   // only by the HTTP-query button
            OPEN_MODE_INCOMING = 1, // automatically on an incoming call
            OPEN_MODE_ACCEPTED = 2, // automatically when an incoming call is accepted
        };

        AnsiString Url =
            "https://www.google.com/search?q=[number]"; // "[number]": the caller's number
        Mode OpenMode = OPEN_MODE_BUTTON;

        bool operator==(const _HttpQuery&) const = default;
    };

    struct _SipAccessUrl
    {
        enum Mode : uint8_t
        {
            ACCESS_MODE_BUTTON = 0,  // only by the access-URL button
            ACCESS_MODE_PASSIVE = 1, // as the URL's "mode" parameter says
            ACCESS_MODE_ALWAYS = 2,  // always automatically
        };

        Mode AccessMode = ACCESS_MODE_BUTTON;

        bool operator==(const _SipAccessUrl&) const = default;
    };

    struct _Contacts
    {
        AnsiString File; // empty: the profile directory's default file
        bool CheckIfFileUpdated = false;
        unsigned CheckIfFileUpdatedPeriod = 60; // seconds
        bool FilterUsingNote = false;
        bool OpenFileOnIncoming = false;
        bool OpenFileOnOutgoing = false;
        bool StoreNoteInSeparateFile = false;
        bool operator==(const _Contacts&) const = default;
    };

    struct _History
    {
        bool NoStoreToFile = false;
        bool UsePaiForDisplayIfAvailable = true;
        bool UsePaiForDialIfAvailable = true;
        bool ShowHint = true;
        bool FormatCallDurationAsHourMinSec = true;
        bool ShowCodecNameInHint = true;
        std::vector<int> ListColumnWidths; // stored at shutdown
        bool operator==(const _History&) const = default;
    };

    struct _Messages
    {
        AnsiString Ring = "pluck.wav"; // played for an incoming text message
        bool operator==(const _Messages&) const = default;
    };

    // Script file run on each event; empty: no script.
    struct _Scripts
    {
        AnsiString OnMakeCall;
        AnsiString OnCallState;
        AnsiString OnStreamingState;
        AnsiString OnRegistrationState;
        AnsiString OnRecorderState;
        AnsiString OnStartup;
        AnsiString OnTimer;
        int Timer = 1000; // ms between runs of OnTimer
        AnsiString OnTimer2;
        int Timer2 = 1000;
        AnsiString OnDialogInfo;
        AnsiString OnDial;
        AnsiString OnProgrammableButton;
        AnsiString OnAudioDeviceError;
        AnsiString OnCustomRequestReply;
        AnsiString OnContactNoteOpen;
        bool operator==(const _Scripts&) const = default;
    };

    struct _ScriptWindow
    {
        static constexpr unsigned kMaxMru = 20;

        AnsiString LastDir;          // last folder of the file dialogs
        std::vector<AnsiString> MRU; // oldest first, at most kMaxMru

        // Records a file opened in the script window: it becomes the newest
        // entry (an exact duplicate moves instead of appearing twice) and
        // the oldest entries go while more than kMaxMru remain.
        void AddMru(const AnsiString& item);

        bool operator==(const _ScriptWindow&) const = default;
    };

    // Every group at its defaults and uaConf with one default account.
    Settings() = default;

    // Reads the settings file and merges it into this object. 0: merged;
    // 2: not a JSON document (also a missing or empty file, and one that is
    // not a regular file or larger than kStoreFileMaxBytes), nothing
    // changed; 1: one or more members could not be taken (each keeps its
    // field's value; the rest of the document is merged), or the document
    // is not an object. A UTF-8 byte-order mark in front of the file is
    // skipped. failure, when given, receives why the result is not 0 (one
    // line naming the members by their path, no line end).
    int Read(const AnsiString& fileName, std::string* failure = nullptr);

    // Merges a JSON text (a patch naming only the keys it changes); results
    // and failure as Read.
    int UpdateFromText(const AnsiString& text, std::string* failure = nullptr);

    // The merge itself; 0, or throws on a value that its field cannot take
    // (with a JsonMemberFailures in scope, such a member is noted there and
    // the merge goes on).
    int ReadFromJson(const Json::Value& root);

    // Sets info to the running program's version and writes the file
    // (mode 0600, replaced atomically; a symbolic link is written through to
    // its target, which must be a regular file or not exist yet). 0 on success; 1 when
    // the file could not be written (logged; the old file stays intact).
    int Write(const AnsiString& fileName);

    // Equality of every group; uaConf compares by UaConf::operator==, the
    // test that decides an engine restart.
    bool operator==(const Settings&) const = default;

    _gui gui;
    _info info;
    _frmMain frmMain;
    _frmTrayNotifier frmTrayNotifier;
    _frmContactPopup frmContactPopup;
    _Logging Logging;
    _Calls Calls;
    _Display Display;
    _Integration Integration;
    _Ring Ring;
    _HttpQuery HttpQuery;
    _SipAccessUrl SipAccessUrl;
    _Contacts Contacts;
    _History History;
    _Messages Messages;
    _Scripts Scripts;
    std::list<PhoneConf> phoneConf; // enabled plugins, in order
    UaConf uaConf;
    _ScriptWindow ScriptWindow;
    std::list<HotKeyConf> hotkeyConf; // in order; the editor keeps references to entries
};

// The one global instance, built with the defaults before main runs.
extern Settings appSettings;
