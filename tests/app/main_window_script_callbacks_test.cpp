// What a script run reaches of the main window: the host every run gets,
// on the real window.
#include "app/FormTrayNotifier.h"
#include "app/MainWindowScriptHost.h"
#include "app/TrayIcon.h"
#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/ScriptSource.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/ScriptHookFixture.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>

namespace {

using ScriptCallbacksTest = ScriptHookTest;

// True for anything stat can reach, directories as well as files.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A run from the window has the window as its host: no script function
// reports "not available", and what it prints goes to the log.
TEST_F(ScriptCallbacksTest, ARunFromTheWindowHasTheWindowAsItsHost)
{
    create();
    // RunScriptSrc reports through these two flags; this test needs them just as arguments.
    bool breakRequest = false, handled = false;
    frmMain->RunScriptSrc(
        SCRIPT_SRC_SCRIPT_WINDOW, -1,
        "SetDial('77') print('dial ' .. GetDial() .. ', registration ' .. GetRegistrationState())",
        &breakRequest, &handled);
    // The script has finished when RunScriptSrc returns, so its effect on the number box can be
    // read at once.
    EXPECT_EQ(child<QComboBox>(frmMain, "cbCallURI")->currentText().toStdString(), "77");
    EXPECT_EQ(count("dial 77, registration 0"), 1) << log();
    EXPECT_EQ(count("not available"), 0) << log();
}

TEST_F(ScriptCallbacksTest, NumberBoxAndCallCommands)
{
    create();
    // The host works on the window by reference, so what it changes is seen through the window
    // too.
    MainWindowScriptHost host(*frmMain);
    host.SetDial("123");
    EXPECT_EQ(host.GetDial(), "123");
    // Tones are added to the number already in the box: 4 and # are kept, a becomes A, and x is no
    // tone and is dropped. From 123 this makes 1234A#.
    host.SendDtmf("4a#x");
    EXPECT_EQ(host.GetDial(), "1234A#");
    host.SwitchAudioSource("aufile", "a.wav");
    host.BlindTransfer("200");
    host.Call("300");
    // A second call while the first one exists is not placed.
    host.Call("400");
    const std::vector<Command> cmds = drain();
    // Three commands for five requests: with no call the tones queued nothing, and the call to 400
    // was refused.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].type, Command::SWITCH_AUDIO_SOURCE);
    EXPECT_EQ(cmds[0].audioMod, "aufile");
    EXPECT_EQ(cmds[0].audioDev, "a.wav");
    EXPECT_EQ(cmds[1].type, Command::TRANSFER);
    EXPECT_EQ(cmds[1].target, "200");
    EXPECT_EQ(cmds[2].type, Command::CALL);
    EXPECT_EQ(cmds[2].target, "300");
    // The same address means that scripts look at the session's live call and not at a copy.
    EXPECT_EQ(host.GetCall(), &frmMain->Session()->CurrentCall());
    EXPECT_EQ(host.GetCall()->uri, "300");
}

TEST_F(ScriptCallbacksTest, ReceivedTonesAreTakenOneByOne)
{
    create();
    // Tones are taken from the front in the order they arrived. Once the list is empty the answer
    // is an empty string, which a script can use to end its loop.
    frmMain->Session()->CurrentCall().dtmfRx = {'5', '#'};
    EXPECT_EQ(frmMain->OnGetRxDtmf(), "5");
    EXPECT_EQ(frmMain->OnGetRxDtmf(), "#");
    EXPECT_EQ(frmMain->OnGetRxDtmf(), "");
}

TEST_F(ScriptCallbacksTest, StatesAsTheWindowKeepsThem)
{
    // Set before create(), so the window starts with this account in place.
    appSettings.uaConf.accounts[0].user = "alice";
    create();
    CallSession* session = frmMain->Session();
    // No recorder reported yet: none of the engine's ids (from 0) matches.
    EXPECT_EQ(session->Recorder().id, -1);
    // The engine's ids begin at 0, so the start value has to be something else, or this lookup
    // would find a recorder that nobody reported.
    EXPECT_EQ(frmMain->OnGetRecorderState(0), nullptr);
    session->SetRecorderState(3, 2);
    ScriptRecorderState* r = frmMain->OnGetRecorderState(3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 3);
    EXPECT_EQ(r->state, 2);
    // Just the last reported recorder is kept; asking for another id gives null.
    EXPECT_EQ(frmMain->OnGetRecorderState(4), nullptr);
    session->SetRecorderState(-1, 0);

    session->SetRegistrationState(2);
    session->SetPagingTx(true);
    for (int i = 0; i < 7; i++)
        session->CountAudioError();
    EXPECT_EQ(frmMain->OnGetRegistrationState(), 2);
    // The paging flag is handed to scripts as the number 1.
    EXPECT_EQ(frmMain->OnGetStreamingState(), 1);
    EXPECT_EQ(frmMain->OnGetAudioErrorCount(), 7u);

    EXPECT_EQ(frmMain->OnGetUserName(), "alice");
    // With no account at all there is no first one to ask, and the name comes back empty.
    appSettings.uaConf.accounts.clear();
    EXPECT_EQ(frmMain->OnGetUserName(), "");
}

struct RecordCase
{
    const char* name;
    // The three flags are the inputs: recording allowed in the settings, call connected, and call
    // in progress before it is answered.
    bool enabled;
    bool connected;
    bool progress;
    int result;
    // Left empty for the cases that succeed, where the log is not looked at.
    const char* logLine;
};

class RecordStart : public ScriptCallbacksTest, public ::testing::WithParamInterface<RecordCase>
{
};

// The configuration is checked before the call.
TEST_P(RecordStart, ChecksConfigurationThenMedia)
{
    const RecordCase& c = GetParam();
    appSettings.uaConf.recording.enabled = c.enabled;
    create();
    Call& call = frmMain->Session()->CurrentCall();
    call.connected = c.connected;
    call.progress = c.progress;
    // The numbers are the channels and the side, which have to arrive unchanged in the command.
    EXPECT_EQ(frmMain->OnRecordStart("/tmp/r.wav", 2, 1), c.result);
    const std::vector<Command> cmds = drain();
    // On success the command is queued and the call itself remembers the file and that it is
    // recording.
    if (c.result == 0) {
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].type, Command::RECORD);
        EXPECT_EQ(cmds[0].target, "/tmp/r.wav");
        EXPECT_EQ(cmds[0].recChannels, 2);
        EXPECT_EQ(cmds[0].recSide, 1);
        EXPECT_EQ(call.recordFile, "/tmp/r.wav");
        EXPECT_EQ(call.recording, 1);
    } else {
        // A refusal must leave no trace apart from its log line: no command and no recording mark
        // on the call.
        EXPECT_TRUE(cmds.empty());
        EXPECT_EQ(call.recording, 0);
        EXPECT_EQ(count(c.logLine), 1) << log();
    }
}

// NotEnabledInCall fixes the order of the checks: the call has media, yet the answer is -1. Idle
// passes the first check and fails the second with -2. EarlyMedia shows that progress without a
// connection is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordStart,
    ::testing::Values(RecordCase{"NotEnabledIdle", false, false, false, -1,
                                 "OnRecordStart: recording is not enabled in configuration!\n"},
                      RecordCase{"NotEnabledInCall", false, true, false, -1,
                                 "OnRecordStart: recording is not enabled in configuration!\n"},
                      RecordCase{"Idle", true, false, false, -2,
                                 "OnRecordStart: no current call with active media\n"},
                      RecordCase{"EarlyMedia", true, false, true, 0, ""},
                      RecordCase{"Connected", true, true, false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCallbacksTest, BlfStateOfASubscriptionEntry)
{
    create();
    // The second argument is filled by the function. The word "kept" shows whether a failed lookup
    // left it alone.
    AnsiString uri = "kept";
    EXPECT_EQ(frmMain->OnGetBlfState(0, uri), -1);
    EXPECT_EQ(uri, "kept");
    EXPECT_EQ(count("OnGetBlfState: invalid contactId = 0\n"), 1);

    UaConf::Contact contact;
    contact.uri = "sip:201@example.org";
    appSettings.uaConf.contacts = {contact};
    // The entry exists but has no state yet. The result is -1 as for a bad id, but here the URI is
    // filled in, so a caller can tell the two apart.
    EXPECT_EQ(frmMain->OnGetBlfState(0, uri), -1) << "before the first notification";
    EXPECT_EQ(uri, "sip:201@example.org");
    programmableButtons.dialogInfoStates.Set(0, 2);
    EXPECT_EQ(frmMain->OnGetBlfState(0, uri), 2);
    // The list has one entry, so these are the ids just below and just above the valid range.
    for (int bad : {-1, 1}) {
        uri = "kept";
        EXPECT_EQ(frmMain->OnGetBlfState(bad, uri), -1);
        EXPECT_EQ(uri, "kept");
        EXPECT_EQ(count("OnGetBlfState: invalid contactId = " + std::to_string(bad) + "\n"), 1);
    }
}

// Button ids name panel id / 15 at position id % 15: the basic panel has 8
// buttons, the twelve columns 15 each.
TEST_F(ScriptCallbacksTest, ButtonDownOnlyForButtonsThatExist)
{
    create();
    const struct
    {
        // The ids are chosen at the edges: 7 and 8 around the end of the basic panel, 14 and 15
        // around the start of the first column, 194 and 195 around the last button.
        int id;
        bool exists;
    } cases[] = {{-1, false}, {0, true},   {7, true},   {8, false},   {14, false}, {15, true},
                 {29, true},  {100, true}, {194, true}, {195, false}, {300, false}};
    for (const auto& c : cases) {
        EXPECT_FALSE(frmMain->OnGetButtonDown(c.id)) << c.id;
        // For an id without a button the setting is ignored and reading gives false, so a script
        // may try any number.
        frmMain->OnSetButtonDown(c.id, true);
        EXPECT_EQ(frmMain->OnGetButtonDown(c.id), c.exists) << c.id;
        frmMain->OnSetButtonDown(c.id, false);
        EXPECT_FALSE(frmMain->OnGetButtonDown(c.id)) << c.id;
    }
}

TEST_F(ScriptCallbacksTest, CaptionsAndImageReachEveryPanel)
{
    // Scripts give a bare picture name, which is looked up in the img folder of the profile.
    QDir().mkpath(QString::fromStdString(profile.file("img")));
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(profile.file("img/p.png"))));
    create();
    // First and last button of the basic panel, first of column 1, last of column 2 (44 = 2 * 15 +
    // 14), one from the middle (100 = 6 * 15 + 10) and the very last.
    for (int id : {0, 7, 15, 44, 100, 194}) {
        frmMain->OnSetButtonCaption(id, "first " + std::to_string(id));
        frmMain->OnSetButtonCaption2(id, "second " + std::to_string(id));
        frmMain->OnSetButtonImage(id, "p.png");
        TProgrammableButton* b =
            buttonContainers(frmMain)[static_cast<size_t>(id / 15)]->ButtonById(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->lblCaption->text().toStdString(), "first " + std::to_string(id));
        EXPECT_EQ(b->lblCaption2->text().toStdString(), "second " + std::to_string(id));
        // The odd size of 6 by 4 shows that this picture was loaded, and at its own size.
        EXPECT_EQ(b->bmpIdle.size(), QSize(6, 4)) << id;
    }
    // Ids without a button change nothing and do not fail.
    for (int id : {-1, 8, 195})
        frmMain->OnSetButtonCaption(id, "none");
}

TEST_F(ScriptCallbacksTest, ButtonConfigurationInsideTheCollectionOnly)
{
    create();
    // Scripts get the address of the global entry itself, so a change made through it is a change
    // to the configuration.
    EXPECT_EQ(frmMain->OnGetButtonConf(0), &programmableButtons.btnConf[0]);
    EXPECT_EQ(frmMain->OnGetButtonConf(194), &programmableButtons.btnConf[194]);
    EXPECT_EQ(frmMain->OnGetButtonConf(-1), nullptr);
    // Entries run from 0 to 194; 195 is the first one past the end.
    EXPECT_EQ(frmMain->OnGetButtonConf(195), nullptr);
}

// The flag is set before loading, so a picture that fails to load still
// stops the missed-call switching.
TEST_F(ScriptCallbacksTest, TrayIconFromAMissingFileShowsItsMessage)
{
    create();
    // The cache key stands for the icon's content, so comparing keys tells whether the icon was
    // replaced.
    const qint64 before = frmMain->Tray()->Icon().cacheKey();
    frmMain->OnSetTrayIcon("");
    // An empty name is not taken as an attempt: no flag is set and no message appears.
    EXPECT_FALSE(frmMain->Session()->TrayIconFromScript());
    frmMain->OnSetTrayIcon("nothere.bmp");
    EXPECT_TRUE(frmMain->Session()->TrayIconFromScript());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to load icon bitmap (nothere.bmp)");
    frmMain->SetTrayIconNotification(true);
    // One comparison covers two rules: the failed load kept the old icon, and the missed-call
    // notice did not switch it.
    EXPECT_EQ(frmMain->Tray()->Icon().cacheKey(), before);
}

TEST_F(ScriptCallbacksTest, TrayIconFromTheImageFolder)
{
    QDir().mkpath(QString::fromStdString(profile.file("img")));
    // A plain blue picture, so a single pixel is enough to recognise it later.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(profile.file("img/tray.bmp"))));
    create();
    const qint64 before = frmMain->Tray()->Icon().cacheKey();
    frmMain->OnSetTrayIcon("tray.bmp");
    EXPECT_TRUE(dialogs.boxes.empty());
    const qint64 fromScript = frmMain->Tray()->Icon().cacheKey();
    EXPECT_NE(fromScript, before);
    // The picture itself is compared as well, since a changed key alone would not tell which image
    // is shown.
    EXPECT_EQ(frmMain->Tray()->Icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    // Missed calls leave it alone now.
    frmMain->SetTrayIconNotification(true);
    // The notice is switched on and off again, because either step could bring back one of the
    // window's own icons.
    frmMain->SetTrayIconNotification(false);
    EXPECT_EQ(frmMain->Tray()->Icon().cacheKey(), fromScript);
}

// The bar is hidden and shown, never detached (that would delete it).
TEST_F(ScriptCallbacksTest, MainMenuHidesAndComesBack)
{
    create();
    // A child widget is visible only while its window is, so the checks below need the window
    // shown.
    frmMain->show();
    QMenuBar* bar = child<WrappingMenuBar>(frmMain, "MainMenu");
    frmMain->OnMainMenuShow(false);
    EXPECT_FALSE(bar->isVisible());
    // QMainWindow creates a new empty bar when asked for one it does not have. Comparing the
    // pointers shows that the old bar is still in place.
    EXPECT_EQ(frmMain->menuBar(), bar);
    frmMain->OnMainMenuShow(true);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(frmMain->menuBar(), bar);
    EXPECT_FALSE(bar->actions().isEmpty());
}

TEST_F(ScriptCallbacksTest, PluginEnableAndDisable)
{
    create();
    const std::string file = Paths::GetConfig();
    struct Step
    {
        const char* dll;
        bool enable;
        int result;
        std::vector<std::string> listAfter;
    };
    // The steps build on each other, as each starts from the list the previous one left. Enabling
    // twice and disabling what is not there both give -1 and leave the list as it was.
    const Step steps[] = {
        {"a.so", true, 0, {"a.so"}},
        {"a.so", true, -1, {"a.so"}},
        // Names compare exactly.
        {"A.so", true, 0, {"a.so", "A.so"}},
        {"b.so", false, -1, {"a.so", "A.so"}},
        {"a.so", false, 0, {"A.so"}},
        {"a.so", false, -1, {"A.so"}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(frmMain->OnPluginEnable(s.dll, s.enable), s.result) << s.dll << " " << s.enable;
        std::vector<std::string> names;
        for (const PhoneConf& c : appSettings.phoneConf)
            names.push_back(c.dllName);
        EXPECT_EQ(names, s.listAfter) << s.dll << " " << s.enable;
        // The file follows every change.
        Settings stored;
        // Read after the refused steps as well, where the file must still match the settings in
        // memory.
        ASSERT_EQ(stored.Read(file), 0);
        EXPECT_EQ(stored.phoneConf, appSettings.phoneConf);
    }
    // The plugin host tried to load what was enabled.
    EXPECT_GE(count("a.so"), 1) << log();
}

TEST_F(ScriptCallbacksTest, PluginEnableRefusesNamesOutsideThePluginFolder)
{
    create();
    const std::string file = Paths::GetConfig();
    // A parent path, a subfolder, an absolute path, the parent itself and no name at all.
    for (const char* name : {"../x.so", "sub/x.so", "/tmp/x.so", "..", ""}) {
        for (bool enable : {true, false}) {
            // Emptied before each attempt, so that the count of 1 below belongs to this name and
            // direction.
            clearLog();
            EXPECT_EQ(frmMain->OnPluginEnable(name, enable), -1) << name;
            EXPECT_TRUE(appSettings.phoneConf.empty()) << name;
            // The refusal comes before anything is written, so the configuration file does not
            // even come into being.
            EXPECT_FALSE(exists(file)) << name;
            EXPECT_EQ(count("is not a bare file name"), 1) << name << log();
        }
    }
}

struct PatchCase
{
    const char* name;
    const char* text;
    // In these cases 2 means that the text could not be parsed, and 1 that it was parsed but holds
    // a value of the wrong type.
    int result;
};

class SettingsPatch : public ScriptCallbacksTest, public ::testing::WithParamInterface<PatchCase>
{
};

// A text that fails leaves every setting as it was, even the keys that came
// before the failing one; the file written then holds the old values.
TEST_P(SettingsPatch, FailingTextChangesNothing)
{
    // A value that is neither the one in the failing text nor taken from it, so it can be
    // recognised in memory and in the file.
    appSettings.Scripts.Timer = 500;
    create();
    // A full copy, so the comparison later covers every setting and not just the ones named in the
    // text.
    const Settings before = appSettings;
    EXPECT_EQ(frmMain->UpdateSettingsFromJson(GetParam().text), GetParam().result);
    // Writing stamps the program's version into the settings; nothing else
    // may differ.
    Settings expected = before;
    expected.info = appSettings.info;
    EXPECT_TRUE(appSettings == expected);
    // The file is written even when the text fails, which is why its content is checked too.
    ASSERT_TRUE(exists(Paths::GetConfig()));
    Settings reread;
    ASSERT_EQ(reread.Read(Paths::GetConfig()), 0);
    EXPECT_EQ(reread.Scripts.Timer, 500);
    EXPECT_EQ(reread.Calls.ExtraHeaderLines, before.Calls.ExtraHeaderLines);
}

TEST_F(ScriptCallbacksTest, TrayNotifierShowsTheTextsItIsGiven)
{
    create();
    ASSERT_NE(frmTrayNotifier.get(), nullptr);
    // The last argument marks the call as incoming, and with it the answer button has to be shown.
    MainWindowScriptHost(*frmMain).ShowTrayNotifier("Reception", "sip:100@example.com", true);
    EXPECT_TRUE(frmTrayNotifier->isVisible());
    EXPECT_EQ(frmTrayNotifier->lblDescription->text(), "Reception");
    EXPECT_EQ(frmTrayNotifier->lblUri->text(), "sip:100@example.com");
    EXPECT_TRUE(frmTrayNotifier->btnAnswer->isVisible());
}

// In the last case ExtraHeaderLines and OnTimer are good and come before the bad Timer. If keys
// were applied one by one, the header line would have changed by the time the error is found.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsPatch,
    ::testing::Values(PatchCase{"NotJson", "{ \"Scripts\" : ", 2}, PatchCase{"Empty", "", 2},
                      PatchCase{
                          "WrongTypeAfterAGoodKey",
                          "{ \"Calls\" : { \"ExtraHeaderLines\" : \"X-A: 1\" },"
                          " \"Scripts\" : { \"OnTimer\" : \"t.lua\", \"Timer\" : \"often\" } }",
                          1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCallbacksTest, SettingsPatchThatReadsIsAppliedAndWritten)
{
    create();
    // An empty object is valid: it changes no value, but the file is written all the same.
    EXPECT_EQ(frmMain->UpdateSettingsFromJson("{}"), 0);
    ASSERT_TRUE(exists(Paths::GetConfig()));
    EXPECT_EQ(frmMain->UpdateSettingsFromJson("{ \"Scripts\" : { \"Timer\" : 250 } }"), 0);
    EXPECT_EQ(appSettings.Scripts.Timer, 250);
    // The running timer takes the new interval at once, without a restart of the window.
    EXPECT_EQ(child<QTimer>(frmMain, "tmrScript")->interval(), 250);
    Settings stored;
    ASSERT_EQ(stored.Read(Paths::GetConfig()), 0);
    // The file holds the value too, so it lasts into the next start.
    EXPECT_EQ(stored.Scripts.Timer, 250);
}

} // namespace
