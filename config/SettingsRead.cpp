/*
 * Merges a JSON settings document into a Settings object that already holds usable values. Read
 * loads the file and drops a byte-order mark, UpdateFromText parses the text and collects the
 * members that fail, and ReadFromJson hands each group of the document to its reader. Checked
 * fields are read into a temporary that starts as the current value, so a missing key or a refused
 * value changes nothing. Order matters in two places: the version is merged before uaConf, and the
 * main window's size before its position.
 */
#include "config/JsonAdditions.h"
#include "config/JsonMemberFailures.h"
#include "config/KeybKeys.h"
#include "config/Settings.h"
#include "config/UaConfJson.h"
#include "config/WholeFile.h"
#include "platform/Screen.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <json/reader.h>
#include <json/value.h>
#include <stdexcept>

// Reading is a merge over the current values: a missing key, and a value
// that fails its field's check, keep the field as it is. A value of a type
// the field's conversion cannot take throws, unless a JsonMemberFailures is
// in scope: then it keeps its field and is noted, and the merge goes on with
// the next member (Settings::UpdateFromText reads that way).

namespace {

// A group that is absent or not an object reads as an empty object, so all
// its fields keep their values and nothing else is disturbed.
const Json::Value& Group(const Json::Value& parent, const char* key)
{
    // Static because it is returned by reference and has to outlive the call. Other results point
    // into the document and are valid only as long as that is.
    static const Json::Value empty(Json::objectValue);
    const Json::Value* member = parent.find(key, key + strlen(key));
    if (member && member->isObject())
        return *member;
    return empty;
}

// A member only when present (the typed readers handle absence themselves;
// arrays and type-dependent members need the value).
const Json::Value* Member(const Json::Value& object, const char* key)
{
    // Looks the key up without inserting it and gives null when it is missing. jsoncpp accepts
    // only an object or null here, so callers pass the checked root or a result of Group.
    return object.find(key, key + strlen(key));
}

// Signed integer read through the typed reader, taken only inside [lo, hi].
void getIntInRange(const Json::Value& jv, const char* key, int& value, int lo, int hi)
{
    // Example: scalingPct is 100 and the file says 600. With the range 50 to 500 the temporary
    // becomes 600, fails the test, and the field stays 100; the value is not clamped to 500.
    int tmp = value;
    getInt(jv, key, tmp);
    if (tmp >= lo && tmp <= hi)
        value = tmp;
}

void getUIntInRange(const Json::Value& jv, const char* key, unsigned& value, unsigned lo,
                    unsigned hi)
{
    unsigned tmp = value;
    getUInt(jv, key, tmp);
    // A refused value is dropped silently: it is not noted as a failure and does not change the
    // result of the read.
    if (tmp >= lo && tmp <= hi)
        value = tmp;
}

// A window edge at `pos` with extent `size` lies inside [0, limit]. Summed in
// 64 bits: a huge position from a hand-edited file must not wrap around onto
// the screen.
bool FitsOnScreen(int pos, int size, int limit)
{
    // Example: with a limit of 1920 and a size of 273 the last position taken is 1647. A position
    // of 2147483647 sums to 2147483920, which is simply too large, where a 32-bit sum would
    // overflow.
    return pos >= 0 && static_cast<int64_t>(pos) + size <= limit;
}

// One-byte enumeration read as a signed integer, taken when 0..max.
template <typename E> void getEnum(const Json::Value& jv, const char* key, E& value, int max)
{
    // The range is tested on the int, before the cast to one byte; otherwise 258 would be cut to 2
    // and pass as a valid mode.
    int tmp = static_cast<int>(value);
    getInt(jv, key, tmp);
    if (tmp >= 0 && tmp <= max)
        value = static_cast<E>(tmp);
}

void ReadHotKeys(std::list<HotKeyConf>& hotKeys, const Json::Value& root)
{
    const Json::Value* jv = Member(root, "hotkeyConf");
    if (!jv || !jv->isArray())
        return;
    // Entries are merged by position: with two keys held and three in the file, the first two are
    // merged over and the third starts from its defaults. An empty array removes all keys, a
    // missing one keeps them. Resizing a std::list leaves references to the remaining entries
    // valid, which the hot key editor depends on.
    hotKeys.resize(jv->size());
    Json::ArrayIndex index = 0;
    for (HotKeyConf& hk : hotKeys) {
        const Json::Value& item = (*jv)[index++];
        // The index has already moved on, so an element that is not an object keeps its place in
        // the list and the following ones still match their entries.
        if (!item.isObject())
            continue;
        getAString(item, "keyCode", hk.keyCode);
        // The code is not read from the file but derived from the name, and that also when the
        // name was missing, so the two agree after each merge.
        hk.vk = Keybkeys::CodeByName(hk.keyCode.c_str());
        getInt(item, "modifiers", hk.modifiers);
        getBool(item, "global", hk.global);
        const Json::Value& action = Group(item, "action");
        int type = hk.action.type;
        getInt(action, "type", type);
        hk.action.type = static_cast<HotKeyConf::Action::Type>(static_cast<uint8_t>(type));
        getInt(action, "id", hk.action.id);
    }
}

void ReadPhones(std::list<PhoneConf>& phones, const Json::Value& root)
{
    const Json::Value* jv = Member(root, "phoneConf");
    if (!jv || !jv->isArray())
        return;
    // Merged by position like the hot keys: the length of the array sets the number of plugins,
    // and an element without a usable name leaves the entry at its place as it was.
    phones.resize(jv->size());
    Json::ArrayIndex index = 0;
    for (PhoneConf& phone : phones) {
        const Json::Value& item = (*jv)[index++];
        if (item.isObject())
            getAString(item, "dllName", phone.dllName);
    }
}

void ReadSpeedDialWidth(Settings::_frmMain& f, const Json::Value& frmMain)
{
    const Json::Value* jv = Member(frmMain, "SpeedDialWidth");
    if (!jv)
        return;
    // By the stored type: jsoncpp's isInt() would also accept 80.0.
    if (jv->type() == Json::intValue || jv->type() == Json::uintValue) {
        // One number for every column (files of older versions).
        JsonMemberFailures::Guard(frmMain, "SpeedDialWidth", [&] {
            // asUInt throws on a negative number. Guard notes that under the member's name when
            // failures are being collected, and the widths stay as they are.
            const unsigned width = jv->asUInt();
            if (width >= 40 && width <= 400)
                f.SpeedDialWidth.fill(static_cast<int>(width));
        });
    } else if (jv->isArray()) {
        // Bounded by both lengths: surplus elements are ignored and columns without an element
        // keep their width. [80, 30, 120] sets the first and third column; 30 is below the minimum
        // of 40, so the second keeps its width.
        for (Json::ArrayIndex i = 0; i < jv->size() && i < f.SpeedDialWidth.size(); i++) {
            // Guarded one by one, so that an element that is not a number costs only its own
            // column.
            JsonMemberFailures::Guard(*jv, i, [&] {
                const int width = (*jv)[i].asInt();
                if (width >= 40 && width <= 400)
                    f.SpeedDialWidth[i] = width;
            });
        }
    }
}

void ReadFrmMain(Settings::_frmMain& f, const Json::Value& jv, Screen::Size screen)
{
    // Size before position: the position check uses the size just merged.
    getIntInRange(jv, "AppWidth", f.AppWidth, 250, screen.width + 20);
    // The upper bounds follow the current screen: 1920 by 1080 allows widths from 250 to 1940 and
    // heights from 200 to 1068. A size stored on a larger screen may therefore be refused on a
    // smaller one.
    getIntInRange(jv, "AppHeight", f.AppHeight, 200, screen.height - 12);
    {
        // The two axes are tested separately, so a bad x does not discard a good y.
        int x = f.AppPositionX;
        getInt(jv, "AppPositionX", x);
        if (FitsOnScreen(x, f.AppWidth, screen.width))
            f.AppPositionX = x;
        int y = f.AppPositionY;
        getInt(jv, "AppPositionY", y);
        // The 32 pixels keep the lower edge above a taskbar, as in the notifier's default
        // position. At a screen height of 1080 and a window height of 425 the last y taken is 623.
        if (FitsOnScreen(y, f.AppHeight, screen.height - 32))
            f.AppPositionY = y;
    }
    getBool(jv, "Maximized", f.Maximized);
    getBool(jv, "AlwaysOnTop", f.AlwaysOnTop);
    getBool(jv, "StartMinimizedToTray", f.StartMinimizedToTray);
    getBool(jv, "SpeedDialVisible", f.SpeedDialVisible);
    {
        // The field holds the column count minus one, so 0 to 11 is valid; 12 would ask for a
        // thirteenth column, for which SpeedDialWidth has no element.
        unsigned size = static_cast<unsigned>(f.SpeedDialSize);
        getUInt(jv, "SpeedDialSize", size);
        if (size <= Settings::_frmMain::kSpeedDialColumns - 1)
            f.SpeedDialSize = static_cast<int>(size);
    }
    ReadSpeedDialWidth(f, jv);
    getBool(jv, "SpeedDialOnly", f.SpeedDialOnly);
    getBool(jv, "SpeedDialPopupMenu", f.SpeedDialPopupMenu);
    getBool(jv, "SpeedDialIgnorePresenceNote", f.SpeedDialIgnorePresenceNote);
    getBool(jv, "SpeedDialIgnoreDialogInfoRemoteIdentity",
            f.SpeedDialIgnoreDialogInfoRemoteIdentity);
    getBool(jv, "SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing",
            f.SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing);
    getBool(jv, "SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated",
            f.SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated);
    getBool(jv, "XBtnMinimize", f.XBtnMinimize);
    getBool(jv, "RestoreOnIncomingCall", f.RestoreOnIncomingCall);
    getBool(jv, "SingleInstance", f.SingleInstance);
    getAString(jv, "DialpadBackgroundImage", f.DialpadBackgroundImage);
    getBool(jv, "NoBeepOnEnterKey", f.NoBeepOnEnterKey);
    getAString(jv, "MainIcon", f.MainIcon);
    getAString(jv, "TrayNotificationImage", f.TrayNotificationImage);
    getBool(jv, "HideSettings", f.HideSettings);
    getBool(jv, "HideView", f.HideView);
    getBool(jv, "HideTools", f.HideTools);
    getBool(jv, "HideHelp", f.HideHelp);
    getBool(jv, "KioskMode", f.KioskMode);
    getBool(jv, "HideStatusBar", f.HideStatusBar);
    getBool(jv, "HideMainMenu", f.HideMainMenu);
    getBool(jv, "HideSpeedDialToggleButton", f.HideSpeedDialToggleButton);
    getBool(jv, "HideMouseCursor", f.HideMouseCursor);
    getBool(jv, "ShowWhenAnsweringCall", f.ShowWhenAnsweringCall);
    getBool(jv, "ShowWhenMakingCall", f.ShowWhenMakingCall);
    getBool(jv, "UseCustomCaption", f.UseCustomCaption);
    getAString(jv, "CustomCaption", f.CustomCaption);
    getBool(jv, "UseCustomApplicationTitle", f.UseCustomApplicationTitle);
    getAString(jv, "CustomApplicationTitle", f.CustomApplicationTitle);
    getBool(jv, "ShowSettingsIfAccountSettingIsHidden", f.ShowSettingsIfAccountSettingIsHidden);
    getBool(jv, "NoTaskbarButtonRestore", f.NoTaskbarButtonRestore);

    const Json::Value& bitmaps = Group(jv, "bitmaps");
    getAString(bitmaps, "bmpBtnResetMicVolume", f.bitmaps.bmpBtnResetMicVolume);
    getAString(bitmaps, "bmpBtnResetSpeakerVolume", f.bitmaps.bmpBtnResetSpeakerVolume);
    getAString(bitmaps, "bmpBtnBackspace", f.bitmaps.bmpBtnBackspace);
    getAString(bitmaps, "bmpConsoleHide", f.bitmaps.bmpConsoleHide);
    getAString(bitmaps, "bmpConsoleShow", f.bitmaps.bmpConsoleShow);
}

void ReadFrmTrayNotifier(Settings::_frmTrayNotifier& f, const Json::Value& jv, Screen::Size screen)
{
    using N = Settings::_frmTrayNotifier;
    // Tested with the fixed constants, as the notifier's size is never stored. On 1920 by 1080 the
    // last position taken is 1707, 943, which is exactly the default corner; a stricter test would
    // refuse a stored default.
    int x = f.PosX;
    getInt(jv, "PosX", x);
    if (FitsOnScreen(x, N::kWidth, screen.width))
        f.PosX = x;
    int y = f.PosY;
    getInt(jv, "PosY", y);
    if (FitsOnScreen(y, N::kHeight, screen.height - 32))
        f.PosY = y;
    getBool(jv, "ShowOnIncoming", f.ShowOnIncoming);
    getBool(jv, "SkipIfMainWindowVisible", f.SkipIfMainWindowVisible);
    getBool(jv, "ShowOnOutgoing", f.ShowOnOutgoing);
    getBool(jv, "HideWhenAnsweringCall", f.HideWhenAnsweringCall);
    getBool(jv, "HideWhenAnsweringCallAutomatically", f.HideWhenAnsweringCallAutomatically);
    getAString(jv, "BackgroundImage", f.BackgroundImage);
    getIntInRange(jv, "ScalingPct", f.ScalingPct, 50, 500);
}

void ReadFrmContactPopup(Settings::_frmContactPopup& f, const Json::Value& jv)
{
    getBool(jv, "ShowOnIncoming", f.ShowOnIncoming);
    getBool(jv, "ShowOnOutgoing", f.ShowOnOutgoing);
    getInt(jv, "PosX", f.PosX);
    getInt(jv, "PosY", f.PosY);
    getInt(jv, "Width", f.Width);
    getInt(jv, "Height", f.Height);
}

void ReadLogging(Settings::_Logging& l, const Json::Value& jv)
{
    getBool(jv, "LogToFile", l.LogToFile);
    getBool(jv, "Flush", l.Flush);
    // 0 has to pass because it turns rotation off. The upper bound is 1000 times 1048576 bytes,
    // which still fits an int.
    getIntInRange(jv, "MaxFileSize", l.MaxFileSize, 0, 1048576000);
    getUIntInRange(jv, "LogRotate", l.LogRotate, 0, 5);
    {
        // Signed in the file's older versions; any value is kept.
        int lines = static_cast<int>(l.MaxUiLogLines);
        getInt(jv, "MaxUiLogLines", lines);
        l.MaxUiLogLines = static_cast<unsigned>(lines);
    }
    const Json::Value& font = Group(jv, "ConsoleFont");
    getAString(font, "name", l.ConsoleFont.name);
    getInt(font, "size", l.ConsoleFont.size);
    // A missing flag clears its style, so the style always matches the file.
    l.ConsoleFont.style = 0;
    bool flag = false;
    getBool(font, "bold", flag);
    if (flag)
        l.ConsoleFont.style |= Font::STYLE_BOLD;
    // Reset before each read, because getBool leaves the variable alone when the key is missing; a
    // set bold flag would otherwise make the font italic as well.
    flag = false;
    getBool(font, "italic", flag);
    if (flag)
        l.ConsoleFont.style |= Font::STYLE_ITALIC;
    flag = false;
    getBool(font, "underline", flag);
    if (flag)
        l.ConsoleFont.style |= Font::STYLE_UNDERLINE;
}

void ReadRing(Settings::_Ring& r, const Json::Value& jv)
{
    getAString(jv, "DefaultRing", r.DefaultRing);
    const Json::Value* bellcore = Member(jv, "Bellcore");
    if (bellcore && bellcore->isArray()) {
        // Element 0 belongs to Bellcore-dr1, element 7 to Bellcore-dr8; further elements are
        // ignored.
        for (Json::ArrayIndex i = 0; i < bellcore->size() && i < r.Bellcore.size(); i++) {
            JsonMemberFailures::Guard(*bellcore, i, [&] {
                const AnsiString file = asAString((*bellcore)[i]);
                // An empty string keeps the current file, so a list can change single rings:
                // ["a.wav", "", "c.wav"] sets dr1 and dr3 and leaves dr2 alone.
                if (!file.empty())
                    r.Bellcore[i] = file;
            });
        }
    }
}

void ReadContacts(Settings::_Contacts& c, const Json::Value& jv)
{
    getAString(jv, "File", c.File);
    getBool(jv, "CheckIfFileUpdated", c.CheckIfFileUpdated);
    getUInt(jv, "CheckIfFileUpdatedPeriod", c.CheckIfFileUpdatedPeriod);
    getBool(jv, "FilterUsingNote", c.FilterUsingNote);
    getBool(jv, "OpenFileOnIncoming", c.OpenFileOnIncoming);
    getBool(jv, "OpenFileOnOutgoing", c.OpenFileOnOutgoing);
    getBool(jv, "StoreNoteInSeparateFile", c.StoreNoteInSeparateFile);
}

void ReadHistory(Settings::_History& h, const Json::Value& jv)
{
    getBool(jv, "NoStoreToFile", h.NoStoreToFile);
    getBool(jv, "UsePaiForDisplayIfAvailable", h.UsePaiForDisplayIfAvailable);
    getBool(jv, "UsePaiForDialIfAvailable", h.UsePaiForDialIfAvailable);
    getBool(jv, "ShowHint", h.ShowHint);
    getBool(jv, "FormatCallDurationAsHourMinSec", h.FormatCallDurationAsHourMinSec);
    getBool(jv, "ShowCodecNameInHint", h.ShowCodecNameInHint);
    const Json::Value* widths = Member(jv, "ListColumnWidths");
    if (widths && widths->isArray()) {
        // Converted before replacing, so a bad element keeps the old list.
        JsonMemberFailures::Guard(jv, "ListColumnWidths", [&] {
            // Unlike the speed-dial widths this list is taken whole or not at all: [100, "x", 80]
            // throws at the second element, before the old list is touched. The failure is noted
            // under the list's own name for that reason.
            std::vector<int> list;
            for (const Json::Value& width : *widths)
                list.push_back(width.asInt());
            h.ListColumnWidths = std::move(list);
        });
    }
}

void ReadScripts(Settings::_Scripts& s, const Json::Value& jv)
{
    getAString(jv, "OnMakeCall", s.OnMakeCall);
    getAString(jv, "OnCallState", s.OnCallState);
    getAString(jv, "OnStreamingState", s.OnStreamingState);
    getAString(jv, "OnRegistrationState", s.OnRegistrationState);
    getAString(jv, "OnRecorderState", s.OnRecorderState);
    getAString(jv, "OnStartup", s.OnStartup);
    getAString(jv, "OnTimer", s.OnTimer);
    getAString(jv, "OnTimer2", s.OnTimer2);
    getAString(jv, "OnDialogInfo", s.OnDialogInfo);
    getAString(jv, "OnDial", s.OnDial);
    getAString(jv, "OnProgrammableButton", s.OnProgrammableButton);
    getAString(jv, "OnAudioDeviceError", s.OnAudioDeviceError);
    getAString(jv, "OnCustomRequestReply", s.OnCustomRequestReply);
    getAString(jv, "OnContactNoteOpen", s.OnContactNoteOpen);
    // A period of 0 or less is refused and the current one stays, so a timer never gets an
    // interval below 1 ms from the file.
    getIntInRange(jv, "Timer", s.Timer, 1, INT_MAX);
    getIntInRange(jv, "Timer2", s.Timer2, 1, INT_MAX);
}

void ReadScriptWindow(Settings::_ScriptWindow& w, const Json::Value& jv)
{
    getAString(jv, "LastDir", w.LastDir);
    const Json::Value* mru = Member(jv, "MRU");
    if (mru && mru->isArray()) {
        // Capped so that a longer list from the file cannot break the limit which AddMru keeps.
        // The array's length, up to that cap, replaces the old length.
        const Json::ArrayIndex count =
            std::min<Json::ArrayIndex>(mru->size(), Settings::_ScriptWindow::kMaxMru);
        w.MRU.resize(count);
        for (Json::ArrayIndex i = 0; i < count; i++) {
            // An element that is not a string is passed over without being noted; its place keeps
            // the entry it had, or is empty when the list has just grown.
            if ((*mru)[i].isString())
                w.MRU[i] = (*mru)[i].asString();
        }
    }
}

} // namespace

int Settings::ReadFromJson(const Json::Value& root)
{
    // Needed before any lookup, as jsoncpp refuses to search for a key in an array or a number.
    // This throw is outside any Guard, so it ends the merge before a field has changed.
    if (!root.isObject())
        throw std::runtime_error("settings document is not an object");

    {
        const Json::Value& jv = Group(root, "info");
        getUInt(jv, "FileVersionMS", info.FileVersionMS);
        getUInt(jv, "FileVersionLS", info.FileVersionLS);
    }

    {
        // The ring-device migration compares against the version as merged
        // just now, or as it stood when the document has no "info".
        Json::Value version(Json::objectValue);
        // A fresh object always carries both numbers, even when the document's "info" names only
        // one of them or is missing.
        version["FileVersionMS"] = info.FileVersionMS;
        version["FileVersionLS"] = info.FileVersionLS;
        UaConfFromJson(uaConf, Group(root, "uaConf"), version);
    }

    {
        static const Json::Value none;
        // The accounts are a member of the root, not of "uaConf". Member is used instead of Group
        // so that the value is handed over whatever its type; a missing key is passed as a JSON
        // null.
        const Json::Value* accounts = Member(root, "Accounts");
        UaConfAccountsFromJson(uaConf, accounts ? *accounts : none);
    }

    ReadHotKeys(hotkeyConf, root);
    ReadPhones(phoneConf, root);

    getIntInRange(Group(root, "gui"), "scalingPct", gui.scalingPct, 50, 500);

    // Asked once, so that the main window and the notifier are tested against the same screen
    // size.
    const Screen::Size screen = Screen::GetPrimarySize();
    ReadFrmMain(frmMain, Group(root, "frmMain"), screen);
    ReadFrmTrayNotifier(frmTrayNotifier, Group(root, "frmTrayNotifier"), screen);
    ReadFrmContactPopup(frmContactPopup, Group(root, "frmContactPopup"));
    ReadLogging(Logging, Group(root, "Logging"));

    {
        const Json::Value& jv = Group(root, "Calls");
        getAString(jv, "ExtraHeaderLines", Calls.ExtraHeaderLines);
        getBool(jv, "DisconnectCallOnAudioError", Calls.DisconnectCallOnAudioError);
    }
    {
        const Json::Value& jv = Group(root, "Display");
        getBool(jv, "UserOnlyClip", Display.UserOnlyClip);
        getBool(jv, "DecodeUtfDisplayToAnsi", Display.DecodeUtfDisplayToAnsi);
        getBool(jv, "UsePAssertedIdentity", Display.UsePAssertedIdentity);
    }
    {
        const Json::Value& jv = Group(root, "Integration");
        getBool(jv, "AddFilterWMCopyData", Integration.AddFilterWMCopyData);
        getAString(jv, "Protocol", Integration.Protocol);
        getBool(jv, "DoNotUseSipPrefixForDirectIpCalls",
                Integration.DoNotUseSipPrefixForDirectIpCalls);
        getBool(jv, "DoNotPassParametersToPreviousInstance",
                Integration.DoNotPassParametersToPreviousInstance);
    }
    ReadRing(Ring, Group(root, "Ring"));
    {
        const Json::Value& jv = Group(root, "HttpQuery");
        getAString(jv, "Url", HttpQuery.Url);
        // The last enumerator is the upper bound. A mode added after it needs this bound raised
        // too, or its value in the file is ignored.
        getEnum(jv, "OpenMode", HttpQuery.OpenMode, _HttpQuery::OPEN_MODE_ACCEPTED);
    }
    getEnum(Group(root, "SipAccessUrl"), "AccessMode", SipAccessUrl.AccessMode,
            _SipAccessUrl::ACCESS_MODE_ALWAYS);
    ReadContacts(Contacts, Group(root, "Contacts"));
    ReadHistory(History, Group(root, "History"));
    getAString(Group(root, "Messages"), "Ring", Messages.Ring);
    ReadScripts(Scripts, Group(root, "Scripts"));
    ReadScriptWindow(ScriptWindow, Group(root, "ScriptWindow"));

    // Zero carries no information about single members: their failures are thrown or noted in the
    // JsonMemberFailures in scope.
    return 0;
}

namespace {

void SetFailure(std::string* failure, std::string text)
{
    // A null pointer means that the caller wants only the result code.
    if (!failure)
        return;
    // The parser's messages run over several indented lines.
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    *failure = std::move(text);
}

// Editors on some systems put one in front of a UTF-8 file; it is no part
// of the document.
const char kUtf8Bom[] = "\xEF\xBB\xBF";

} // namespace

int Settings::UpdateFromText(const AnsiString& text, std::string* failure)
{
    try {
        Json::Value root;
        Json::Reader reader;
        if (text.empty()) {
            SetFailure(failure, "empty");
            return 2;
        }
        // No field has been touched up to here, so a result of 2 means an unchanged object. With a
        // result of 1, whatever could be merged stays merged.
        if (!reader.parse(text, root, true)) {
            SetFailure(failure, "not a JSON document: " + reader.getFormattedErrorMessages());
            return 2;
        }
        // One member that cannot be taken costs that member only: the rest
        // of the document is still merged.
        JsonMemberFailures failures(root);
        ReadFromJson(root);
        // Only values that throw count. A SpeedDialWidth of -5 cannot be converted and gives 1,
        // while 500 converts, fails the check for 40 to 400 and still gives 0.
        if (!failures.Failures().empty()) {
            SetFailure(failure, "a value could not be taken: " + failures.Summary());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        // Reached by what no Guard has caught, such as a document that is not an object. Fields
        // merged before the throw keep their new values.
        SetFailure(failure, std::string("a value could not be taken: ") + e.what());
        return 1;
    }
}

int Settings::Read(const AnsiString& fileName, std::string* failure)
{
    std::string text;
    if (fileName.empty()) {
        SetFailure(failure, "no file name");
        return 2;
    }
    // As the other stores' files: a regular file of bounded size only, so a
    // link to a device or a FIFO in its place can neither hang the start nor
    // fill the memory.
    const int err = ReadWholeFile(fileName, text, kStoreFileMaxBytes);
    // A missing file ends here as well, with the same result as an unreadable one;
    // ReadSettingsFile tells them apart when it tries to keep a copy.
    if (err != 0) {
        SetFailure(failure, std::string("cannot read: ") + WholeFileError(err));
        return 2;
    }
    // The subtraction leaves out the literal's terminating zero, so three bytes are compared. A
    // shorter text simply does not match, and a file holding nothing but the mark becomes empty
    // and is reported as such.
    if (text.compare(0, sizeof(kUtf8Bom) - 1, kUtf8Bom) == 0)
        text.erase(0, sizeof(kUtf8Bom) - 1);
    return UpdateFromText(text, failure);
}
