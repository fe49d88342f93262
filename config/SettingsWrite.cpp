/*
 * Turns the settings held in memory into one JSON document and writes it to disk. Settings::Write
 * stamps the program version into the object, ToJson builds the whole tree, and only the finished
 * text goes to the file, so a failure while building leaves the existing file untouched. The
 * helpers fill parts of the tree through references: some get a member that the caller has
 * created, others get the root and decide for themselves whether their member exists. The key
 * strings are the file format, so changing one changes what a reader finds.
 */
#include "config/AtomicFile.h"
#include "config/JsonWriter.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "config/UaConfJson.h"
#include "config/Utilities.h"

#include <cerrno>
#include <cstring>
#include <json/value.h>

namespace {

// Fills the value in place. The caller passes a fresh null member of the root, which jsoncpp turns
// into an object at the first assignment by key.
void frmMainToJson(const Settings::_frmMain& f, Json::Value& jv)
{
    jv["AppPositionX"] = f.AppPositionX;
    jv["AppPositionY"] = f.AppPositionY;
    jv["AppWidth"] = f.AppWidth;
    jv["AppHeight"] = f.AppHeight;
    jv["Maximized"] = f.Maximized;
    jv["AlwaysOnTop"] = f.AlwaysOnTop;
    jv["StartMinimizedToTray"] = f.StartMinimizedToTray;
    jv["SpeedDialVisible"] = f.SpeedDialVisible;
    jv["SpeedDialSize"] = f.SpeedDialSize;
    Json::Value& widths = jv["SpeedDialWidth"];
    // Makes the member an array before the loop. Without this, a loop that appends nothing would
    // leave null in the file instead of []. The widths carry no key, so their position is their
    // only identity: 30 and 40 become [30, 40].
    widths = Json::Value(Json::arrayValue);
    for (int width : f.SpeedDialWidth)
        widths.append(width);
    jv["SpeedDialOnly"] = f.SpeedDialOnly;
    jv["SpeedDialPopupMenu"] = f.SpeedDialPopupMenu;
    jv["SpeedDialIgnorePresenceNote"] = f.SpeedDialIgnorePresenceNote;
    jv["SpeedDialIgnoreDialogInfoRemoteIdentity"] = f.SpeedDialIgnoreDialogInfoRemoteIdentity;
    jv["SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing"] =
        f.SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing;
    jv["SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated"] =
        f.SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated;
    jv["XBtnMinimize"] = f.XBtnMinimize;
    jv["RestoreOnIncomingCall"] = f.RestoreOnIncomingCall;
    jv["SingleInstance"] = f.SingleInstance;
    jv["DialpadBackgroundImage"] = f.DialpadBackgroundImage;
    jv["NoBeepOnEnterKey"] = f.NoBeepOnEnterKey;
    jv["MainIcon"] = f.MainIcon;
    jv["TrayNotificationImage"] = f.TrayNotificationImage;
    jv["HideSettings"] = f.HideSettings;
    jv["HideView"] = f.HideView;
    jv["HideTools"] = f.HideTools;
    jv["HideHelp"] = f.HideHelp;
    jv["KioskMode"] = f.KioskMode;
    jv["HideStatusBar"] = f.HideStatusBar;
    jv["HideMainMenu"] = f.HideMainMenu;
    jv["HideSpeedDialToggleButton"] = f.HideSpeedDialToggleButton;
    jv["HideMouseCursor"] = f.HideMouseCursor;
    jv["ShowWhenAnsweringCall"] = f.ShowWhenAnsweringCall;
    jv["ShowWhenMakingCall"] = f.ShowWhenMakingCall;
    jv["UseCustomCaption"] = f.UseCustomCaption;
    jv["CustomCaption"] = f.CustomCaption;
    jv["UseCustomApplicationTitle"] = f.UseCustomApplicationTitle;
    jv["CustomApplicationTitle"] = f.CustomApplicationTitle;
    jv["ShowSettingsIfAccountSettingIsHidden"] = f.ShowSettingsIfAccountSettingIsHidden;
    jv["NoTaskbarButtonRestore"] = f.NoTaskbarButtonRestore;

    // A nested object, created by the first assignment below. The reference points into jv, so
    // nothing has to be copied back afterwards.
    Json::Value& bitmaps = jv["bitmaps"];
    bitmaps["bmpBtnResetMicVolume"] = f.bitmaps.bmpBtnResetMicVolume;
    bitmaps["bmpBtnResetSpeakerVolume"] = f.bitmaps.bmpBtnResetSpeakerVolume;
    bitmaps["bmpBtnBackspace"] = f.bitmaps.bmpBtnBackspace;
    bitmaps["bmpConsoleHide"] = f.bitmaps.bmpConsoleHide;
    bitmaps["bmpConsoleShow"] = f.bitmaps.bmpConsoleShow;
}

void frmTrayNotifierToJson(const Settings::_frmTrayNotifier& f, Json::Value& jv)
{
    // Width and Height are fixed and not stored.
    jv["PosX"] = f.PosX;
    jv["PosY"] = f.PosY;
    jv["ShowOnIncoming"] = f.ShowOnIncoming;
    jv["SkipIfMainWindowVisible"] = f.SkipIfMainWindowVisible;
    jv["ShowOnOutgoing"] = f.ShowOnOutgoing;
    jv["HideWhenAnsweringCall"] = f.HideWhenAnsweringCall;
    jv["HideWhenAnsweringCallAutomatically"] = f.HideWhenAnsweringCallAutomatically;
    jv["BackgroundImage"] = f.BackgroundImage;
    jv["ScalingPct"] = f.ScalingPct;
}

void frmContactPopupToJson(const Settings::_frmContactPopup& f, Json::Value& jv)
{
    jv["ShowOnIncoming"] = f.ShowOnIncoming;
    jv["ShowOnOutgoing"] = f.ShowOnOutgoing;
    jv["PosX"] = f.PosX;
    jv["PosY"] = f.PosY;
    jv["Width"] = f.Width;
    jv["Height"] = f.Height;
}

void LoggingToJson(const Settings::_Logging& l, Json::Value& jv)
{
    jv["LogToFile"] = l.LogToFile;
    jv["Flush"] = l.Flush;
    jv["MaxFileSize"] = l.MaxFileSize;
    jv["LogRotate"] = l.LogRotate;
    jv["MaxUiLogLines"] = l.MaxUiLogLines;
    // The font is stored as an object of its own inside the section, with the style split into
    // separate flags.
    Json::Value& font = jv["ConsoleFont"];
    font["name"] = l.ConsoleFont.name;
    font["size"] = l.ConsoleFont.size;
    // The style is a bit mask, and each known bit becomes its own boolean. A style of STYLE_BOLD |
    // STYLE_UNDERLINE gives bold true, italic false and underline true. Bits other than these
    // three are not stored, so a new style needs its own key here.
    font["bold"] = (l.ConsoleFont.style & Font::STYLE_BOLD) != 0;
    font["italic"] = (l.ConsoleFont.style & Font::STYLE_ITALIC) != 0;
    font["underline"] = (l.ConsoleFont.style & Font::STYLE_UNDERLINE) != 0;
}

void ScriptsToJson(const Settings::_Scripts& s, Json::Value& jv)
{
    jv["OnMakeCall"] = s.OnMakeCall;
    jv["OnCallState"] = s.OnCallState;
    jv["OnStreamingState"] = s.OnStreamingState;
    jv["OnRegistrationState"] = s.OnRegistrationState;
    jv["OnRecorderState"] = s.OnRecorderState;
    jv["OnStartup"] = s.OnStartup;
    jv["OnTimer"] = s.OnTimer;
    jv["Timer"] = s.Timer;
    jv["OnTimer2"] = s.OnTimer2;
    jv["Timer2"] = s.Timer2;
    jv["OnDialogInfo"] = s.OnDialogInfo;
    jv["OnDial"] = s.OnDial;
    jv["OnProgrammableButton"] = s.OnProgrammableButton;
    jv["OnAudioDeviceError"] = s.OnAudioDeviceError;
    jv["OnCustomRequestReply"] = s.OnCustomRequestReply;
    jv["OnContactNoteOpen"] = s.OnContactNoteOpen;
}

// Takes the root rather than a ready member, because the member must exist only when there is
// something to put in it.
void HotKeysToJson(const std::list<HotKeyConf>& hotKeys, Json::Value& root)
{
    if (hotKeys.empty())
        return; // no member at all rather than an empty array
    // Looking up a missing key creates it with a null value, so this line has to stay after the
    // test for an empty list.
    Json::Value& jv = root["hotkeyConf"];
    for (const HotKeyConf& hk : hotKeys) {
        // vk is derived from keyCode when reading.
        Json::Value item(Json::objectValue);
        item["keyCode"] = hk.keyCode;
        item["modifiers"] = hk.modifiers;
        item["global"] = hk.global;
        // The enum is stored as its number. Renumbering the enumerators would therefore change the
        // meaning of files already written. The nested action object comes into being here, and
        // the next line adds to the same one.
        item["action"]["type"] = static_cast<int>(hk.action.type);
        item["action"]["id"] = hk.action.id;
        // Entries are appended in list order, so the file keeps the order of the keys in memory.
        jv.append(item);
    }
}

// Works like HotKeysToJson: an empty list leaves the root unchanged. One phone gives an array
// holding one object, such as [{"dllName": "a.dll"}].
void PhonesToJson(const std::list<PhoneConf>& phones, Json::Value& root)
{
    if (phones.empty())
        return;
    Json::Value& jv = root["phoneConf"];
    for (const PhoneConf& phone : phones) {
        // Starts a new object for each phone, so no value from the previous entry can carry over.
        Json::Value item(Json::objectValue);
        item["dllName"] = phone.dllName;
        jv.append(item);
    }
}

// Builds the complete tree from the settings without changing them. It copies info as it stands,
// so Write must set the version fields first. jsoncpp sorts object members by key, so the order of
// the statements here does not decide the order of the members.
Json::Value ToJson(const Settings& s)
{
    Json::Value root(Json::objectValue);

    root["info"]["FileVersionMS"] = s.info.FileVersionMS;
    root["info"]["FileVersionLS"] = s.info.FileVersionLS;

    root["gui"]["scalingPct"] = s.gui.scalingPct;
    // The lookup in the argument creates the member, and the helper fills it through the
    // reference. The same holds for the other sections handled by helpers that take a single
    // value.
    frmMainToJson(s.frmMain, root["frmMain"]);
    frmTrayNotifierToJson(s.frmTrayNotifier, root["frmTrayNotifier"]);
    frmContactPopupToJson(s.frmContactPopup, root["frmContactPopup"]);
    LoggingToJson(s.Logging, root["Logging"]);

    root["Calls"]["ExtraHeaderLines"] = s.Calls.ExtraHeaderLines;
    root["Calls"]["DisconnectCallOnAudioError"] = s.Calls.DisconnectCallOnAudioError;

    root["Display"]["UserOnlyClip"] = s.Display.UserOnlyClip;
    root["Display"]["DecodeUtfDisplayToAnsi"] = s.Display.DecodeUtfDisplayToAnsi;
    root["Display"]["UsePAssertedIdentity"] = s.Display.UsePAssertedIdentity;

    Json::Value& integration = root["Integration"];
    integration["AddFilterWMCopyData"] = s.Integration.AddFilterWMCopyData;
    integration["Protocol"] = s.Integration.Protocol;
    integration["DoNotUseSipPrefixForDirectIpCalls"] =
        s.Integration.DoNotUseSipPrefixForDirectIpCalls;
    integration["DoNotPassParametersToPreviousInstance"] =
        s.Integration.DoNotPassParametersToPreviousInstance;

    root["Ring"]["DefaultRing"] = s.Ring.DefaultRing;
    Json::Value& bellcore = root["Ring"]["Bellcore"];
    // Set to an array first, so that it is stored as [] and not as null when no file name is
    // appended. The position in the array tells the entries apart.
    bellcore = Json::Value(Json::arrayValue);
    for (const AnsiString& file : s.Ring.Bellcore)
        bellcore.append(file);

    root["HttpQuery"]["Url"] = s.HttpQuery.Url;
    // Stored as a number, like AccessMode below, so the values of both enums are part of the file
    // format.
    root["HttpQuery"]["OpenMode"] = static_cast<int>(s.HttpQuery.OpenMode);
    root["SipAccessUrl"]["AccessMode"] = static_cast<int>(s.SipAccessUrl.AccessMode);

    Json::Value& contacts = root["Contacts"];
    contacts["File"] = s.Contacts.File;
    contacts["CheckIfFileUpdated"] = s.Contacts.CheckIfFileUpdated;
    contacts["CheckIfFileUpdatedPeriod"] = s.Contacts.CheckIfFileUpdatedPeriod;
    contacts["FilterUsingNote"] = s.Contacts.FilterUsingNote;
    contacts["OpenFileOnIncoming"] = s.Contacts.OpenFileOnIncoming;
    contacts["OpenFileOnOutgoing"] = s.Contacts.OpenFileOnOutgoing;
    contacts["StoreNoteInSeparateFile"] = s.Contacts.StoreNoteInSeparateFile;

    Json::Value& history = root["History"];
    history["NoStoreToFile"] = s.History.NoStoreToFile;
    history["UsePaiForDisplayIfAvailable"] = s.History.UsePaiForDisplayIfAvailable;
    history["UsePaiForDialIfAvailable"] = s.History.UsePaiForDialIfAvailable;
    history["ShowHint"] = s.History.ShowHint;
    history["FormatCallDurationAsHourMinSec"] = s.History.FormatCallDurationAsHourMinSec;
    history["ShowCodecNameInHint"] = s.History.ShowCodecNameInHint;
    // Present even when empty.
    history["ListColumnWidths"] = Json::Value(Json::arrayValue);
    for (int width : s.History.ListColumnWidths)
        history["ListColumnWidths"].append(width);

    root["Messages"]["Ring"] = s.Messages.Ring;
    ScriptsToJson(s.Scripts, root["Scripts"]);

    root["ScriptWindow"]["LastDir"] = s.ScriptWindow.LastDir;
    // Replaces the member with an empty array before filling it, which keeps the key present for
    // an empty list. The files keep the order they have in memory.
    root["ScriptWindow"]["MRU"] = Json::Value(Json::arrayValue);
    for (const AnsiString& file : s.ScriptWindow.MRU)
        root["ScriptWindow"]["MRU"].append(file);

    PhonesToJson(s.phoneConf, root);
    HotKeysToJson(s.hotkeyConf, root);

    // Both references stay valid together: jsoncpp keeps members in a map, and adding Accounts
    // does not move uaConf.
    Json::Value& uaConf = root["uaConf"];
    Json::Value& accounts = root["Accounts"];
    // Both values get their final type before the call, so a configuration without accounts still
    // gives an empty array.
    uaConf = Json::Value(Json::objectValue);
    accounts = Json::Value(Json::arrayValue);
    // The accounts go into an array at the top level of the document, beside uaConf and not inside
    // it, which is why the call takes two targets.
    UaConfToJson(s.uaConf, uaConf, accounts);

    return root;
}

} // namespace

// Returns 0 on success and 1 on failure; the reason for a failure goes to the log only. The
// version fields of this object are changed even when the write fails afterwards.
int Settings::Write(const AnsiString& fileName)
{
    // The running program's version: the reader compares it to decide on
    // migrations of older files.
    uint32_t ms = 0;
    // Both halves start at 0, so defined values are stored even if the call below sets neither.
    uint32_t ls = 0;
    GetFileVersionMsLs(Paths::GetExecutablePath(), ms, ls);
    // Must come before ToJson(*this), which reads the version from the object and not from these
    // locals.
    info.FileVersionMS = ms;
    info.FileVersionLS = ls;

    std::string text;
    try {
        // The whole text is built in memory before the file is touched. An exception, from jsoncpp
        // or from a failed allocation, ends in the handler below and not in the caller.
        text = StyledJsonText(ToJson(*this), JsonLineEnd::CrLf);
    } catch (const std::exception& e) {
        LOG("Failed to build settings document: %s\n", e.what());
        return 1;
    }

    // The file holds the SIP password: owner-only, whatever mode it had.
    // Written to a temporary file and renamed, so a crash or a full disk
    // never leaves a cut file that the next start would read as no settings
    // at all; a link is written through to its target, as the other stores'
    // files are.
    const int err = ReplaceFileContents(fileName, text, 0600, ReplacedMode::Given);
    // The result is an errno value with 0 for success, so it can go straight to strerror.
    if (err) {
        LOG("Failed to write settings file %s: %s\n", fileName.c_str(), strerror(err));
        return 1;
    }
    return 0;
}
