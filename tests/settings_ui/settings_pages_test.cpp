// The pages General to Ring: typed text and the value Apply stores, with
// the fallbacks and bounds of each field; the network checks.
#include "settings_ui/pages/NetworkPage.h"
#include "tests/settings_ui/SettingsWindowDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace {

// One text typed into the edit with this object name. The text is read as UTF-8.
struct Typed
{
    const char* edit;
    const char* text;
};

// One row of the table below: open a node, type the texts in their order, press Apply, then
// compare one stored number. The name also becomes part of the test's name. The number is a long
// long so that both -3 and 4294967295 fit without a change of sign.
struct FieldCase
{
    const char* name;
    const char* node;
    std::vector<Typed> typed;
    std::function<long long(const Settings&)> stored;
    long long expected;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// object's raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

// The values the cases start from, so "keeps the stored value" shows.
void startingValues(Settings& s)
{
    // Chosen to differ from the fallbacks: a height of 425 can only mean "kept" after typing 199.
    s.frmMain.AppHeight = 425;
    s.uaConf.messages.replyCode = 202;
    s.frmMain.SpeedDialWidth[2] = 111;
    // 180 is neither the fallback of 200 nor a typed value, so a fallback cannot be mistaken for a
    // field left alone.
    s.uaConf.autoAnswerCode = 180;
}

class TypedFields : public SettingsWindowTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(TypedFields, ApplyStoresTheConvertedValue)
{
    const FieldCase& c = GetParam();
    // Must come before open(), which fills the working copy and the controls from the global
    // settings.
    startingValues(appSettings);
    open();
    select(c.node);
    for (const Typed& t : c.typed)
        type(t.edit, QString::fromUtf8(t.text));
    apply();
    // The closed window and the absence of boxes show that Apply went through. Otherwise the
    // stored value below would be the starting one, and a case expecting "kept" could pass by
    // accident.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(c.stored(appSettings), c.expected);
}

// Reads the scaling for the cases below. 50 and 500 are stored, while 49, 501, an empty text and
// "150%" all give 100: the whole text has to be a number, and an out-of-range one is replaced, not
// clamped to the nearer bound.
long long scaling(const Settings& s)
{
    return s.gui.scalingPct;
}
// Unlike the scaling, a height that is refused leaves the old value: 199 and "abc" both keep 425,
// and 200 is the lowest accepted.
long long height(const Settings& s)
{
    return s.frmMain.AppHeight;
}
// Text that is no number falls back to 200, even though 180 was stored before. A number is taken
// without a range check, so -3 is stored as -3.
long long aaCode(const Settings& s)
{
    return s.uaConf.autoAnswerCode;
}
// A minimum above the maximum resets both ends: 500 and 100 are stored as 0 and 0, not swapped.
// Two cases with the same input look at one end each.
long long aaMin(const Settings& s)
{
    return s.uaConf.autoAnswerDelayMin;
}
// Typing -1 as the maximum stores 4294967295, because the text is converted as a signed number and
// kept in an unsigned field. The widening return type keeps that value positive.
long long aaMax(const Settings& s)
{
    return s.uaConf.autoAnswerDelayMax;
}
// This delay treats a negative entry differently from the pair above: -5 becomes 0 instead of a
// huge unsigned number.
long long ciMin(const Settings& s)
{
    return s.uaConf.autoAnswerCallInfoDelayMin;
}
// Here text that is no number keeps the stored 202, whereas the auto-answer code falls back to a
// fixed value. The two fields look alike on screen, so their rules are easy to mix up.
long long replyCode(const Settings& s)
{
    return s.uaConf.messages.replyCode;
}
// Read for the highest pair allowed, 65533 and 65535: the maximum may be the last port number
// there is.
long long portMin(const Settings& s)
{
    return s.uaConf.avt.portMin;
}
// Read for the narrowest range allowed: 1024 and 1026 lie exactly 2 apart.
long long portMax(const Settings& s)
{
    return s.uaConf.avt.portMax;
}
// 0 is a valid minimum as long as the maximum is larger, so 0 with 1 passes.
long long jbufMin(const Settings& s)
{
    return s.uaConf.avt.jbufDelayMin;
}
// Both ends of the accepted range, 0 and 36000, are stored unchanged.
long long timeout(const Settings& s)
{
    return s.uaConf.avt.rtpTimeout;
}

// The lambda turns each case's name into the test's name, so names must be unique here and consist
// of letters, digits and underscores. Cases which Apply refuses do not belong in this table, since
// the test expects the window to close; they are in the network table further down.
INSTANTIATE_TEST_SUITE_P(
    Pages, TypedFields,
    ::testing::Values(
        FieldCase{"Scaling49", "General", {{"edGuiScaling", "49"}}, scaling, 100},
        FieldCase{"Scaling50", "General", {{"edGuiScaling", "50"}}, scaling, 50},
        FieldCase{"Scaling500", "General", {{"edGuiScaling", "500"}}, scaling, 500},
        FieldCase{"Scaling501", "General", {{"edGuiScaling", "501"}}, scaling, 100},
        FieldCase{"ScalingAbc", "General", {{"edGuiScaling", "abc"}}, scaling, 100},
        FieldCase{"ScalingEmpty", "General", {{"edGuiScaling", ""}}, scaling, 100},
        FieldCase{"ScalingTrailingText", "General", {{"edGuiScaling", "150%"}}, scaling, 100},
        FieldCase{"Height199", "General", {{"edMainWindowHeight", "199"}}, height, 425},
        FieldCase{"HeightAbc", "General", {{"edMainWindowHeight", "abc"}}, height, 425},
        FieldCase{"Height200", "General", {{"edMainWindowHeight", "200"}}, height, 200},
        FieldCase{"AutoAnswerCodeAbc", "Calls", {{"edAutoAnswerCode", "abc"}}, aaCode, 200},
        FieldCase{"AutoAnswerCode486", "Calls", {{"edAutoAnswerCode", "486"}}, aaCode, 486},
        FieldCase{"AutoAnswerCodeNegative", "Calls", {{"edAutoAnswerCode", "-3"}}, aaCode, -3},
        FieldCase{"DelaysReversedMin",
                  "Calls",
                  {{"edAutoAnswerDelayMin", "500"}, {"edAutoAnswerDelayMax", "100"}},
                  aaMin,
                  0},
        FieldCase{"DelaysReversedMax",
                  "Calls",
                  {{"edAutoAnswerDelayMin", "500"}, {"edAutoAnswerDelayMax", "100"}},
                  aaMax,
                  0},
        FieldCase{"DelaysInOrder",
                  "Calls",
                  {{"edAutoAnswerDelayMin", "100"}, {"edAutoAnswerDelayMax", "500"}},
                  aaMax,
                  500},
        // A negative minimum is a huge unsigned one: above any maximum.
        FieldCase{"DelayNegativeMin",
                  "Calls",
                  {{"edAutoAnswerDelayMin", "-1"}, {"edAutoAnswerDelayMax", "500"}},
                  aaMax,
                  0},
        FieldCase{"DelayNegativeMaxBitPattern",
                  "Calls",
                  {{"edAutoAnswerDelayMin", "0"}, {"edAutoAnswerDelayMax", "-1"}},
                  aaMax,
                  4294967295LL},
        FieldCase{
            "CallInfoMinNegative", "Calls", {{"edAutoAnswerCallInfoDelayMin", "-5"}}, ciMin, 0},
        FieldCase{"CallInfoMin300", "Calls", {{"edAutoAnswerCallInfoDelayMin", "300"}}, ciMin, 300},
        FieldCase{
            "ReplyCodeAbcKeeps", "Messages", {{"edMessagesReplyCode", "abc"}}, replyCode, 202},
        FieldCase{"ReplyCode486", "Messages", {{"edMessagesReplyCode", "486"}}, replyCode, 486},
        FieldCase{"PortsAccepted",
                  "Network",
                  {{"edRtpPortMin", "1024"}, {"edRtpPortMax", "1026"}},
                  portMax,
                  1026},
        FieldCase{"PortsTopAccepted",
                  "Network",
                  {{"edRtpPortMin", "65533"}, {"edRtpPortMax", "65535"}},
                  portMin,
                  65533},
        FieldCase{"JbufZeroOne",
                  "Network",
                  {{"edJbufDelayMin", "0"}, {"edJbufDelayMax", "1"}},
                  jbufMin,
                  0},
        FieldCase{"Timeout0", "Network", {{"edRtpTimeout", "0"}}, timeout, 0},
        FieldCase{"Timeout36000", "Network", {{"edRtpTimeout", "36000"}}, timeout, 36000}),
    [](const auto& info) { return std::string(info.param.name); });

// The speed-dial widths sit in a grid; its cells are edited in place.
TEST_F(SettingsWindowTest, SpeedDialWidthsKeepTextThatIsNoNumber)
{
    // Array index and grid row are the same number, while the first column counts from 1: index 2
    // is the row labelled "3".
    appSettings.frmMain.SpeedDialWidth[2] = 111;
    appSettings.frmMain.SpeedDialWidth[4] = 90;
    open();
    select("Speed Dial");
    auto* grid = child<QTableWidget>("vleSpeedDialColWidths");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(2, 0)->text(), "3");
    EXPECT_EQ(grid->item(2, 1)->text(), "111");
    // One bad and one good cell go into the same Apply. The bad one keeps its 111 without a
    // message and does not stop the good one from changing 90 to 150.
    grid->item(2, 1)->setText("abc");
    grid->item(4, 1)->setText("150");
    apply();
    EXPECT_EQ(appSettings.frmMain.SpeedDialWidth[2], 111);
    EXPECT_EQ(appSettings.frmMain.SpeedDialWidth[4], 150);
}

TEST_F(SettingsWindowTest, SpeedDialSizeIsTheItemIndex)
{
    // The stored number is the item's index, one less than the columns it names: 3 shows "4
    // columns".
    appSettings.frmMain.SpeedDialSize = 3;
    open();
    select("Speed Dial");
    auto* combo = child<QComboBox>("cbSpeedDialSize");
    ASSERT_EQ(combo->count(), 12);
    EXPECT_EQ(combo->itemText(0), "1 column");
    EXPECT_EQ(combo->itemText(11), "12 columns");
    EXPECT_EQ(combo->currentText(), "4 columns");
    combo->setFocus();
    // One step down moves from index 3 to 4, so 4 is stored for the item "5 columns". The key goes
    // through the control as a user's would.
    QTest::keyClick(combo, Qt::Key_Down);
    apply();
    EXPECT_EQ(appSettings.frmMain.SpeedDialSize, 4);
}

TEST_F(SettingsWindowTest, ExtraHeaderLinesLoseTheBlankLinesAround)
{
    open();
    select("Calls");
    // The blanks before the first header, those after the last one and the empty lines all go.
    // What remains is joined with CR LF, with none after the last header.
    typeLines("memoCallsExtraHeaderLines", {"  X-One: 1", "X-Two: 2  ", "", ""});
    apply();
    EXPECT_EQ(appSettings.Calls.ExtraHeaderLines, "X-One: 1\r\nX-Two: 2");
}

TEST_F(SettingsWindowTest, ExtraHeaderLinesShowOneLinePerHeader)
{
    appSettings.Calls.ExtraHeaderLines = "X-One: 1\r\nX-Two: 2";
    open();
    // Each stored CR LF has to appear as one line break, or the edit would show empty lines in
    // between. The page was never selected, so opening the window fills pages that are not in
    // front as well.
    EXPECT_EQ(child<QPlainTextEdit>("memoCallsExtraHeaderLines")->toPlainText(),
              "X-One: 1\nX-Two: 2");
    apply();
    EXPECT_EQ(appSettings.Calls.ExtraHeaderLines, "X-One: 1\r\nX-Two: 2");
}

// Every check box of these pages stores its state: each one clicked once
// turns exactly its flag over.
TEST_F(SettingsWindowTest, EveryCheckBoxTurnsItsFlagOver)
{
    // Ties a check box to the one setting it controls; the function reads that setting from any
    // Settings object, so the same row serves before and after Apply.
    struct Flag
    {
        const char* node;
        const char* box;
        std::function<bool(const Settings&)> flag;
    };
    // A row needs the node whose page holds the box, because the box has to be visible before it
    // is used. A new check box on these pages is covered only once it has a row here.
    const std::vector<Flag> flags = {
        {"General", "chbAlwaysOnTop", [](const Settings& s) { return s.frmMain.AlwaysOnTop; }},
        {"General", "chbStartMinimizedToTray",
         [](const Settings& s) { return s.frmMain.StartMinimizedToTray; }},
        {"General", "chbXBtnMinimize", [](const Settings& s) { return s.frmMain.XBtnMinimize; }},
        {"General", "chbRestoreMainWindowOnIncomingCall",
         [](const Settings& s) { return s.frmMain.RestoreOnIncomingCall; }},
        {"General", "chbFrmMainShowWhenAnsweringCall",
         [](const Settings& s) { return s.frmMain.ShowWhenAnsweringCall; }},
        {"General", "chbFrmMainShowWhenMakingCall",
         [](const Settings& s) { return s.frmMain.ShowWhenMakingCall; }},
        {"General", "chbSingleInstance",
         [](const Settings& s) { return s.frmMain.SingleInstance; }},
        {"General", "chbNoBeepOnEnterKey",
         [](const Settings& s) { return s.frmMain.NoBeepOnEnterKey; }},
        {"General", "chbNoTaskbarButtonRestore",
         [](const Settings& s) { return s.frmMain.NoTaskbarButtonRestore; }},
        {"SIP account", "chbShowSettingsIfAnyAccountSettingsIsHidden",
         [](const Settings& s) { return s.frmMain.ShowSettingsIfAccountSettingIsHidden; }},
        {"Speed Dial", "chbShowSpeedDialOnly",
         [](const Settings& s) { return s.frmMain.SpeedDialOnly; }},
        {"Speed Dial", "chbSpeedDialPopupMenu",
         [](const Settings& s) { return s.frmMain.SpeedDialPopupMenu; }},
        {"Speed Dial", "chbSpeedDialIgnorePresenceNote",
         [](const Settings& s) { return s.frmMain.SpeedDialIgnorePresenceNote; }},
        {"Speed Dial", "chbSpeedDialIgnoreDialogInfoRemoteIdentity",
         [](const Settings& s) { return s.frmMain.SpeedDialIgnoreDialogInfoRemoteIdentity; }},
        {"Speed Dial", "chbSpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing",
         [](const Settings& s) {
             return s.frmMain.SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing;
         }},
        {"Speed Dial", "chbSpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated",
         [](const Settings& s) {
             return s.frmMain.SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated;
         }},
        {"Calls", "chbAutoAnswer", [](const Settings& s) { return s.uaConf.autoAnswer; }},
        {"Calls", "chbAutoAnswerCallInfo",
         [](const Settings& s) { return s.uaConf.autoAnswerCallInfo; }},
        {"Calls", "chbAnswerOnEventTalk",
         [](const Settings& s) { return s.uaConf.answerOnEventTalk; }},
        {"Calls", "chbHandleOodRefer", [](const Settings& s) { return s.uaConf.handleOodRefer; }},
        {"Calls", "chbDisconnectCallOnAudioError",
         [](const Settings& s) { return s.Calls.DisconnectCallOnAudioError; }},
        {"Messages", "chbMessagesDoNotReply",
         [](const Settings& s) { return s.uaConf.messages.doNotReply; }},
        {"Display", "chbUserOnlyClip", [](const Settings& s) { return s.Display.UserOnlyClip; }},
        {"Display", "chbDecodeUtfDisplayToAnsi",
         [](const Settings& s) { return s.Display.DecodeUtfDisplayToAnsi; }},
        {"Display", "chbUsePAssertedIdentity",
         [](const Settings& s) { return s.Display.UsePAssertedIdentity; }},
        {"Locking", "chbHideSettings", [](const Settings& s) { return s.frmMain.HideSettings; }},
        {"Locking", "chbHideViewMenu", [](const Settings& s) { return s.frmMain.HideView; }},
        {"Locking", "chbHideToolsMenu", [](const Settings& s) { return s.frmMain.HideTools; }},
        {"Locking", "chbHideHelpMenu", [](const Settings& s) { return s.frmMain.HideHelp; }},
        {"Locking", "chbKioskMode", [](const Settings& s) { return s.frmMain.KioskMode; }},
        {"Locking", "chbHideSpeedDialToggleButton",
         [](const Settings& s) { return s.frmMain.HideSpeedDialToggleButton; }},
        {"Locking", "chbHideMouseCursor",
         [](const Settings& s) { return s.frmMain.HideMouseCursor; }},
        {"Locking", "chbHideStatusBar", [](const Settings& s) { return s.frmMain.HideStatusBar; }},
        {"Locking", "chbHideMainMenu", [](const Settings& s) { return s.frmMain.HideMainMenu; }},
        {"Branding, bitmaps", "chbCustomUserAgent",
         [](const Settings& s) { return s.uaConf.customUserAgent; }},
        {"Branding, bitmaps", "chbFrmMainUseCustomApplicationTitle",
         [](const Settings& s) { return s.frmMain.UseCustomApplicationTitle; }},
        {"Branding, bitmaps", "chbFrmMainUseCustomCaption",
         [](const Settings& s) { return s.frmMain.UseCustomCaption; }},
    };
    for (const Flag& f : flags) {
        // Each row starts from the saved settings, so a flag turned over by an earlier row cannot
        // influence this one.
        appSettings = saved;
        const Settings before = appSettings;
        open();
        select(f.node);
        QCheckBox* box = child<QCheckBox>(f.box);
        ASSERT_NE(box, nullptr) << f.box;
        EXPECT_TRUE(box->isVisible()) << f.box;
        // Checks the way in before the way out: a box wired to the wrong flag could otherwise pass
        // whenever both flags happen to be equal after the key press.
        EXPECT_EQ(box->isChecked(), f.flag(before)) << f.box;
        box->setFocus();
        // Space toggles a check box wherever it lies on the page, with no mouse position to work
        // out.
        QTest::keyClick(box, Qt::Key_Space);
        apply();
        EXPECT_EQ(f.flag(appSettings), !f.flag(before)) << f.box;
        // Nothing else moved.
        window.open();
        // The second opening starts from the settings just applied, so this press turns the flag
        // back.
        select(f.node);
        QTest::keyClick(child<QCheckBox>(f.box), Qt::Key_Space);
        apply();
        // After two presses the whole object must equal the start. A different setting changed by
        // either Apply would show here, unless the second press happened to undo it as well.
        EXPECT_TRUE(appSettings == before) << f.box;
    }
}

TEST_F(SettingsWindowTest, TextFieldsStoreTheirTextAsTyped)
{
    // Pairs an edit with the string it fills. The function returns a copy, so it can be compared
    // after the settings have been reset.
    struct Text
    {
        const char* node;
        const char* edit;
        std::function<std::string(const Settings&)> field;
    };
    // For the ring patterns the first and last edits stand for the row: Dr1 maps to index 0 and
    // Dr8 to index 7, so an index off by one would be noticed.
    const std::vector<Text> texts = {
        {"Network", "edLocalAddress", [](const Settings& s) { return s.uaConf.localAddress; }},
        {"Messages", "edMessagesRing", [](const Settings& s) { return s.Messages.Ring; }},
        {"Messages", "edMessagesReplyReason",
         [](const Settings& s) { return s.uaConf.messages.replyReason; }},
        {"Branding, bitmaps", "edDialpadBackgroundImage",
         [](const Settings& s) { return s.frmMain.DialpadBackgroundImage; }},
        {"Branding, bitmaps", "edMainIconFile",
         [](const Settings& s) { return s.frmMain.MainIcon; }},
        {"Branding, bitmaps", "edTrayNotificationImage",
         [](const Settings& s) { return s.frmMain.TrayNotificationImage; }},
        {"Branding, bitmaps", "edUserAgent", [](const Settings& s) { return s.uaConf.userAgent; }},
        {"Branding, bitmaps", "edFrmMainCustomApplicationTitle",
         [](const Settings& s) { return s.frmMain.CustomApplicationTitle; }},
        {"Branding, bitmaps", "edFrmMainCustomCaption",
         [](const Settings& s) { return s.frmMain.CustomCaption; }},
        {"Branding, bitmaps", "edBmpBtnBackspace",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpBtnBackspace; }},
        {"Branding, bitmaps", "edBmpBtnConsoleShow",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpConsoleShow; }},
        {"Branding, bitmaps", "edBmpBtnConsoleHide",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpConsoleHide; }},
        {"Branding, bitmaps", "edBmpBtnResetMicVolume",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpBtnResetMicVolume; }},
        {"Branding, bitmaps", "edBmpBtnResetSpeakerVolume",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpBtnResetSpeakerVolume; }},
        {"Ring", "edRingDefault", [](const Settings& s) { return s.Ring.DefaultRing; }},
        {"Ring", "edRingBellcoreDr1", [](const Settings& s) { return s.Ring.Bellcore[0]; }},
        {"Ring", "edRingBellcoreDr8", [](const Settings& s) { return s.Ring.Bellcore[7]; }},
    };
    // Blanks kept: these fields are not trimmed. (QTest types ASCII only:
    // the last character goes in as an input method would put it.)
    const QString typed = QString::fromUtf8(" Zo x \u00eb");
    for (const Text& t : texts) {
        appSettings = saved;
        open();
        select(t.node);
        type(t.edit, " Zo x ");
        // insert() writes at the cursor, which stands behind the typed text, so the result is the
        // typed blanks and letters followed by this character.
        child<QLineEdit>(t.edit)->insert(QString::fromUtf8("\u00eb"));
        apply();
        // toStdString() gives UTF-8, the encoding the settings strings are expected to hold: 7
        // characters make 8 bytes here.
        EXPECT_EQ(t.field(appSettings), typed.toStdString()) << t.edit;
    }
}

// Every field these pages show is named by a label whose buddy it is.
TEST_F(SettingsWindowTest, EveryFieldHasALabelForIt)
{
    open();
    // A page is checked only when it is named here.
    const char* pages[] = {"tsGeneral", "tsNetwork",  "tsSpeedDial",
                           "tsCalls",   "tsMessages", "tsRing"};
    for (const char* name : pages) {
        QWidget* page = window.Page(name);
        ASSERT_NE(page, nullptr);
        // Labels without a buddy add a null pointer to the set. That does no harm, because a field
        // found below is never null.
        QSet<QWidget*> named;
        for (QLabel* l : page->findChildren<QLabel*>())
            named.insert(l->buddy());
        // The search goes through all levels, so the line edit inside an editable combo box would
        // count as a field of its own and need a label too.
        for (QWidget* field : page->findChildren<QLineEdit*>())
            EXPECT_TRUE(named.contains(field)) << name << " " << field->objectName().toStdString();
        for (QWidget* field : page->findChildren<QComboBox*>())
            EXPECT_TRUE(named.contains(field)) << name << " " << field->objectName().toStdString();
    }
}

// The network checks: the first failing one shows its message, once per
// press, keeps the window open and changes nothing globally.
struct NetworkCase
{
    // All numbers are kept as text because the cases include empty fields and values that do not
    // fit the target type.
    const char* name;
    const char* portMin;
    const char* portMax;
    const char* jbufMin;
    const char* jbufMax;
    const char* timeout;
    const char* message; // null: accepted
};

// Shows the case's name in failures, as the overload for FieldCase does.
void PrintTo(const NetworkCase& c, std::ostream* os)
{
    *os << c.name;
}

class NetworkChecks : public SettingsWindowTest, public ::testing::WithParamInterface<NetworkCase>
{
};

TEST_P(NetworkChecks, FirstFailingCheckStopsApply)
{
    const NetworkCase& c = GetParam();
    // Starts at 300 while 600 is typed below, on another page and with a valid value. It tells a
    // full commit from none: a refused Apply must not store even the fields that were fine.
    appSettings.frmMain.AppHeight = 300;
    const Settings before = appSettings;
    open();
    select("General");
    type("edMainWindowHeight", "600");
    select("Network");
    // All five fields are typed in each case, so no result depends on default network values.
    type("edRtpPortMin", c.portMin);
    type("edRtpPortMax", c.portMax);
    type("edJbufDelayMin", c.jbufMin);
    type("edJbufDelayMax", c.jbufMax);
    type("edRtpTimeout", c.timeout);
    apply();
    // An accepted case ends here: no box, a closed window, and the height from the other page
    // stored.
    if (!c.message) {
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(appSettings.frmMain.AppHeight, 600);
        return;
    }
    // Exactly one box, even when several checks would fail, so the checks have to stop at the
    // first failure.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, c.message);
    EXPECT_EQ(dialogs.boxes[0].buttons, Dialogs::Buttons::Ok);
    EXPECT_TRUE(window.isVisible());
    // Compares all settings, so it covers the height typed on the other page as well as the
    // network values.
    EXPECT_TRUE(appSettings == before);
    // The controls keep the user's text; a second press, a second message.
    EXPECT_EQ(child<QLineEdit>("edRtpPortMin")->text(), c.portMin);
    // Nothing is changed between the two presses. The same message again shows that the first
    // failure neither repaired the input nor switched the check off.
    apply();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, c.message);
    EXPECT_TRUE(appSettings == before);
}

// Compared as whole strings, so these must match the texts the window shows to the letter.
constexpr const char* kPorts = "Invalid RTP ports configuration!";
constexpr const char* kJbuf = "Invalid jitter buffer delay configuration!";
constexpr const char* kTimeout = "Invalid RTP timeout configuration!";

// The checks run as ports, jitter buffer, timeout. "PortsBeforeJbuf" breaks all three and gets the
// ports message; "JbufBeforeTimeout" has 9 above 3 and a timeout of 36001 and gets the jitter
// buffer message. Near misses mark the bounds: 1025 is one short of 1024 + 2, 65536 one above the
// last port, 1001 one above the longest delay. An empty field is refused in each group.
INSTANTIATE_TEST_SUITE_P(
    Network, NetworkChecks,
    ::testing::Values(NetworkCase{"Valid", "1024", "1026", "5", "10", "0", nullptr},
                      NetworkCase{"PortsTooClose", "1024", "1025", "5", "10", "0", kPorts},
                      NetworkCase{"PortMinZero", "0", "2000", "5", "10", "0", kPorts},
                      // -1 is 4294967295: min + 2 must not wrap round to 1.
                      NetworkCase{"PortMinMinusOne", "-1", "2000", "5", "10", "0", kPorts},
                      NetworkCase{"PortMinMinusTwo", "-2", "2000", "5", "10", "0", kPorts},
                      NetworkCase{"PortMax65536", "1024", "65536", "5", "10", "0", kPorts},
                      NetworkCase{"PortMaxBelowMin", "2000", "1000", "5", "10", "0", kPorts},
                      NetworkCase{"PortMinEmpty", "", "2000", "5", "10", "0", kPorts},
                      NetworkCase{"PortMaxEmpty", "1024", "", "5", "10", "0", kPorts},
                      NetworkCase{"PortMaxNegative", "1024", "-5", "5", "10", "0", kPorts},
                      NetworkCase{"PortsBeyondInt", "4294967295", "2000", "5", "10", "0", kPorts},
                      NetworkCase{"PortsBeforeJbuf", "0", "0", "5", "5", "-1", kPorts},
                      NetworkCase{"JbufEqual", "1024", "2000", "5", "5", "0", kJbuf},
                      NetworkCase{"JbufMaxTooHigh", "1024", "2000", "1", "1001", "0", kJbuf},
                      NetworkCase{"JbufEmpty", "1024", "2000", "", "", "0", kJbuf},
                      NetworkCase{"JbufMinNegative", "1024", "2000", "-1", "10", "0", kJbuf},
                      NetworkCase{"JbufBeforeTimeout", "1024", "2000", "9", "3", "36001", kJbuf},
                      NetworkCase{"Timeout36001", "1024", "2000", "5", "10", "36001", kTimeout},
                      NetworkCase{"TimeoutMinusOne", "1024", "2000", "5", "10", "-1", kTimeout},
                      NetworkCase{"TimeoutEmpty", "1024", "2000", "5", "10", "", kTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the checks directly, without the window, so a failure here points at the arithmetic and
// not at the reading of the fields.
TEST(NetworkCheckValues, ComparedWithoutWrapAround)
{
    // In 32 bits 4294967295 + 2 is 1 and 4294967294 + 2 is 0. Both sums would seem to lie below
    // 65535, so a plain addition would let these minimums through.
    EXPECT_FALSE(RtpPortsValid(4294967295u, 65535));
    EXPECT_FALSE(RtpPortsValid(4294967294u, 65535));
    // The maximum must be at least the minimum plus 2: 1 + 2 reaches 3 but goes past the 2 in the
    // next check.
    EXPECT_TRUE(RtpPortsValid(1, 3));
    EXPECT_FALSE(RtpPortsValid(1, 2));
    EXPECT_TRUE(JbufDelayValid(0, 1));
    // The minimum must be strictly smaller, even at the upper limit: 1000 with 1000 fails, 999
    // with 1000 passes.
    EXPECT_FALSE(JbufDelayValid(1000, 1000));
    EXPECT_TRUE(JbufDelayValid(999, 1000));
    EXPECT_TRUE(RtpTimeoutValid(36000));
    // This is what a typed -1 becomes once it is stored as unsigned; it is refused for being above
    // 36000.
    EXPECT_FALSE(RtpTimeoutValid(4294967295u));
}

} // namespace
