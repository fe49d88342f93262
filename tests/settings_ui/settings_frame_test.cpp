// The settings window as a whole: its tree, the page shown, the working
// copy and the ways it closes. The real window under the offscreen
// platform, opened without blocking (a modal opening runs the same show).
#include "buttons/ProgrammableButtons.h"
#include "config/Settings.h"
#include "settings_ui/FormSettings.h"
#include "settings_ui/SettingsPage.h"
#include "tests/settings_ui/SettingsWindowDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

namespace {

class SettingsFrame : public SettingsWindowTest
{
  protected:
    // Gives an empty name when no page is current, so a comparison fails with a readable message
    // instead of following a null pointer.
    QString shownPage() const
    {
        QWidget* page = window.CurrentPage();
        return page ? page->objectName() : QString();
    }
};

// The tree is read without opening the window, so its nodes must exist once the window object is
// constructed.
TEST_F(SettingsFrame, TreeHoldsTheNodesInOrderWithOpusUnderCodecs)
{
    const QStringList expected{"General",
                               "Network",
                               "SIP account",
                               "Speed Dial",
                               "Calls",
                               "Messages",
                               "Display",
                               "Locking",
                               "Branding, bitmaps",
                               "Ring",
                               "Audio I/O",
                               "Audio Processing",
                               "Recording",
                               "Codecs",
                               "Integration",
                               "Hotkeys",
                               "Contacts",
                               "History",
                               "Phones (plugins)",
                               "Tray Notifier",
                               "Scripts",
                               "Logging"};
    QStringList top;
    for (int i = 0; i < window.tvSelector->topLevelItemCount(); ++i)
        top << window.tvSelector->topLevelItem(i)->text(0);
    EXPECT_EQ(top, expected);
    // 13 is the zero-based place of "Codecs" in the expected list. A node inserted before it moves
    // this index and the one in the loop below.
    QTreeWidgetItem* codecs = window.tvSelector->topLevelItem(13);
    ASSERT_EQ(codecs->childCount(), 1);
    EXPECT_EQ(codecs->child(0)->text(0), "Opus");
    for (int i = 0; i < window.tvSelector->topLevelItemCount(); ++i) {
        if (i != 13) {
            EXPECT_EQ(window.tvSelector->topLevelItem(i)->childCount(), 0) << i;
        }
    }
}

TEST_F(SettingsFrame, EachNodeShowsItsPage)
{
    struct Case
    {
        const char* node;
        const char* page;
    };
    // Holds the top-level nodes and the nested "Opus". The second name is the page's object name,
    // which serves both for the lookup through Page() and for the comparison with the current
    // page.
    const Case cases[] = {
        {"General", "tsGeneral"},
        {"Network", "tsNetwork"},
        {"SIP account", "tsAccount"},
        {"Speed Dial", "tsSpeedDial"},
        {"Calls", "tsCalls"},
        {"Messages", "tsMessages"},
        {"Display", "tsDisplay"},
        {"Locking", "tsLocking"},
        {"Branding, bitmaps", "tsBranding"},
        {"Ring", "tsRing"},
        {"Audio I/O", "tsAudioIO"},
        {"Audio Processing", "tsAudioProcessing"},
        {"Recording", "tsRecording"},
        {"Codecs", "tsCodecs"},
        {"Opus", "tsUaConfOpus"},
        {"Integration", "tsIntegration"},
        {"Hotkeys", "tsHotkeys"},
        {"Contacts", "tsContacts"},
        {"History", "tsHistory"},
        {"Phones (plugins)", "tsPhones"},
        {"Tray Notifier", "tsTrayNotifier"},
        {"Scripts", "tsScripts"},
        {"Logging", "tsLogging"},
    };
    // One opening serves all cases, so each selection also has to hide the page left by the case
    // before.
    open();
    for (const Case& c : cases) {
        select(c.node);
        EXPECT_EQ(shownPage(), c.page) << c.node;
        ASSERT_NE(window.Page(c.page), nullptr) << c.page;
        // isVisible() is true only when all parents are shown too, so this check needs the open
        // window and the page's own scroll area in front.
        EXPECT_TRUE(window.Page(c.page)->isVisible()) << c.page;
        // Exactly one page is seen at a time.
        int visible = 0;
        // Each page sits in its scroll area, the page stack's children.
        for (QWidget* w : window.pcGeneral->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly))
            visible += w->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1) << c.node;
    }
}

// The same window object is opened twice. The selected node is kept by the window itself and not
// by the settings, which is why even a rejected opening decides what the next one shows.
TEST_F(SettingsFrame, FirstOpeningShowsTheAccountPageLaterOnesTheLastNode)
{
    open();
    EXPECT_EQ(shownPage(), "tsAccount");
    select("Ring");
    window.reject();
    open();
    EXPECT_EQ(shownPage(), "tsRing");
    EXPECT_EQ(window.tvSelector->currentItem()->text(0), "Ring");
}

TEST_F(SettingsFrame, WindowOpensAtItsDesignedSizeAndTitledSettings)
{
    open();
    EXPECT_EQ(window.windowTitle(), "Settings");
    EXPECT_EQ(window.size(), QSize(673, 450));
    // It may be made larger; a page never gets less room than it needs,
    // it scrolls in its area.
    EXPECT_NE(window.minimumSize(), window.maximumSize());
    for (const char* name : {"tsAudioIO", "tsIntegration", "tsScripts"}) {
        SettingsPage* page = window.Page(name);
        ASSERT_NE(page, nullptr) << name;
        // A scroll area puts its widget inside a viewport, so the area is the page's grandparent.
        // A page without that nesting gives null here and stops at the assertion below.
        QWidget* area = page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr;
        ASSERT_NE(qobject_cast<QScrollArea*>(area), nullptr) << name;
        // With a resizable widget the area stretches the page to fill spare room but does not
        // shrink it below its minimum size; scroll bars take over from there.
        EXPECT_TRUE(static_cast<QScrollArea*>(area)->widgetResizable()) << name;
    }
}

TEST_F(SettingsFrame, TreeShowsEveryNodeWhole)
{
    open();
    const QFontMetrics fm(window.tvSelector->font());
    // The style's text margins on both sides, as the item delegate lays out.
    const int margin = window.tvSelector->style()->pixelMetric(QStyle::PM_FocusFrameHMargin,
                                                               nullptr, window.tvSelector) +
                       1;
    // The iterator visits child nodes as well, so the indented "Opus" is measured too. A node
    // under a collapsed parent has an empty rectangle and would fail the width check, so "Codecs"
    // has to be expanded.
    for (QTreeWidgetItemIterator it(window.tvSelector); *it; ++it) {
        const QRect cell = window.tvSelector->visualItemRect(*it);
        EXPECT_GE(cell.width(), fm.horizontalAdvance((*it)->text(0)) + 2 * margin)
            << (*it)->text(0).toStdString();
        // The right edge must stay within the viewport, otherwise a long name could be read only
        // by scrolling sideways.
        EXPECT_LE(cell.right(), window.tvSelector->viewport()->width())
            << (*it)->text(0).toStdString();
    }
}

TEST_F(SettingsFrame, NoPushButtonTakesEnter)
{
    open();
    // A push button inside a QDialog is auto-default unless told otherwise, so each button on each
    // page has to have it switched off.
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    }
    auto* edit = window.findChild<QLineEdit*>("edGuiScaling");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // A line edit lets Return travel on to the dialog, and QDialog would then click its default
    // button. Return and the keypad's Enter are separate keys, so both are sent.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_TRUE(window.isVisible());
    // Visibility alone would not be enough: an Apply refused by a check also leaves the window
    // open, but it shows a message box.
    EXPECT_TRUE(dialogs.boxes.empty());
    // Not even a button a panel makes later and marks as default.
    bool pressed = false;
    auto* late = new QPushButton("late", window.Page("tsGeneral"));
    QObject::connect(late, &QPushButton::clicked, [&] { pressed = true; });
    late->show();
    late->setDefault(true);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(pressed);
    // The connected lambda refers to the local flag, so the button is deleted before that flag
    // goes out of scope.
    delete late;
}

// Every way of closing other than Apply leaves the global settings as they
// were, also when the working copy was changed.
TEST_F(SettingsFrame, CancelEscapeAndCloseBoxChangeNothing)
{
    // Each entry closes the window by another route. Escape is sent to the window, the tree and
    // two kinds of edit because a focused child gets the key first and could swallow it.
    const std::function<void(TfrmSettings&)> closers[] = {
        [](TfrmSettings& w) { QTest::mouseClick(w.btnCancel, Qt::LeftButton); },
        [](TfrmSettings& w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](TfrmSettings& w) { QTest::keyClick(w.tvSelector, Qt::Key_Escape); },
        // From inside an edit and a multi-line edit as well.
        [](TfrmSettings& w) {
            auto* edit = w.findChild<QLineEdit*>("edGuiScaling");
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Escape);
        },
        [](TfrmSettings& w) {
            auto* memo = w.findChild<QPlainTextEdit*>("memoCallsExtraHeaderLines");
            memo->setFocus();
            QTest::keyClick(memo, Qt::Key_Escape);
        },
        [](TfrmSettings& w) { w.close(); },
    };
    int i = 0;
    for (const auto& closeIt : closers) {
        // Each round starts from the saved settings, so a change leaking out of one closer cannot
        // hide in or spoil the next round.
        appSettings = saved;
        appSettings.frmMain.AppHeight = 333;
        const Settings before = appSettings;
        open();
        // The working copy is written directly, past the controls. 444 differs from the 333 set
        // before opening, so a commit on any closing route would show in the comparison below.
        window.tmpSettings.frmMain.AppHeight = 444;
        window.tmpSettings.uaConf.accounts[0].user = "changed";
        closeIt(window);
        EXPECT_FALSE(window.isVisible()) << i;
        EXPECT_TRUE(appSettings == before) << i;
        // The title-bar route has to end as Rejected too, so a caller can tell Apply from
        // everything else by the result alone.
        EXPECT_EQ(window.result(), QDialog::Rejected) << i;
        ++i;
    }
}

TEST_F(SettingsFrame, ApplyWithoutEditsGivesEqualSettings)
{
    // Values are set before opening because the window copies the settings when it is shown. Apply
    // then reads all controls back, so equality proves the trip from settings to controls and back
    // for these values.
    appSettings.frmMain.AppHeight = 512;
    appSettings.uaConf.accounts[0].reg_server = "example.test";
    const Settings before = appSettings;
    open();
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(appSettings == before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Values away from the defaults on every page of General to Ring survive a
// fill and a read-back unchanged.
TEST_F(SettingsFrame, ApplyWithoutEditsKeepsValuesAwayFromTheDefaults)
{
    Settings& s = appSettings;
    s.gui.scalingPct = 125;
    s.frmMain.AppHeight = 640;
    s.frmMain.AlwaysOnTop = true;
    s.frmMain.SpeedDialSize = 5;
    s.frmMain.SpeedDialWidth[0] = 77;
    // A negative width in the last slot used here: the grid must hand it back as it is, neither
    // clamped nor replaced.
    s.frmMain.SpeedDialWidth[11] = -3;
    s.frmMain.SpeedDialPopupMenu = false;
    s.frmMain.ShowSettingsIfAccountSettingIsHidden = true;
    s.frmMain.HideHelp = true;
    s.frmMain.DialpadBackgroundImage = "pad.bmp";
    s.frmMain.bitmaps.bmpConsoleHide = "hide.bmp";
    // The two bytes are one UTF-8 character, so a conversion through any narrower encoding on the
    // way to the edit or back would change the caption.
    s.frmMain.CustomCaption = "Desk \xc3\xa9";
    s.uaConf.localAddress = "127.0.0.1:5070";
    // An interface name this machine need not have. It must still come back, not be replaced by
    // one that is present.
    s.uaConf.ifName = "eth9";
    // The network values have to pass Apply's checks or the window would stay open: 3000 + 2 is
    // not above 3010, 2 is below 900, 900 is not above 1000, and 36000 is the highest timeout
    // accepted.
    s.uaConf.avt.portMin = 3000;
    s.uaConf.avt.portMax = 3010;
    s.uaConf.avt.jbufDelayMin = 2;
    s.uaConf.avt.jbufDelayMax = 900;
    s.uaConf.avt.rtpTimeout = 36000;
    s.uaConf.autoAnswer = true;
    s.uaConf.autoAnswerCode = 486;
    s.uaConf.autoAnswerDelayMin = 100;
    // Above 2147483647, the largest signed 32-bit value, so the field must be shown and read as
    // unsigned. It also has to be no smaller than the minimum of 100, since a reversed pair is
    // stored as zeros.
    s.uaConf.autoAnswerDelayMax = 4000000000u;
    s.uaConf.autoAnswerCallInfoDelayMin = 250;
    s.uaConf.messages.replyCode = 480;
    s.uaConf.messages.replyReason = "Away";
    s.uaConf.customUserAgent = true;
    s.uaConf.userAgent = "UA/1";
    // Stored with CR LF between headers, while a multi-line edit holds bare line feeds. The
    // read-back has to restore the pairs for the comparison to hold.
    s.Calls.ExtraHeaderLines = "X-A: 1\r\nX-B: 2";
    s.Messages.Ring = "msg.wav";
    s.Display.UsePAssertedIdentity = true;
    s.Ring.DefaultRing = "r0.wav";
    s.Ring.Bellcore[7] = "r8.wav";
    // A second account makes sure that values are kept for an account other than the first, and
    // that neither entry is lost or written over the other.
    s.uaConf.accounts.resize(2);
    UaConf::Account& a = s.uaConf.accounts[1];
    a.reg_server = "sip.example.test";
    a.transport = UaConf::Account::TRANSPORT_TCP;
    a.pwd = "hidden";
    // With the password hidden, the page must not store whatever it displays in its place; the
    // last check of this test looks at the password by itself.
    a.hide_pwd = true;
    a.reg_expires = 120;
    a.ptime = 40;
    a.dtmf_tx_format = 2;
    a.answer_any = true;
    a.stun_server = "stun.example.test";
    a.outbound1 = "sip:proxy.example.test";
    a.outbound2 = "sip:second.example.test";
    const Settings before = appSettings;
    open();
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(appSettings == before);
    // The parts are compared again on their own so that a failure tells which half of the settings
    // moved.
    EXPECT_TRUE(appSettings.uaConf == before.uaConf);
    EXPECT_TRUE(appSettings.frmMain == before.frmMain);
    EXPECT_EQ(appSettings.uaConf.accounts[1].pwd, "hidden");
}

TEST_F(SettingsFrame, ApplyCommitsTheCopyButKeepsTheLiveMonitoredContacts)
{
    UaConf::Contact c;
    c.uri = "200";
    c.btnIds = {15};
    appSettings.uaConf.contacts = {c};
    open();
    // States reach the live table from the poll while the window is open.
    programmableButtons.dialogInfoStates.Set(0, 3);
    select("General");
    auto* box = window.findChild<QCheckBox*>("chbAlwaysOnTop");
    ASSERT_NE(box, nullptr);
    // The click goes near the left edge, where the box is drawn. A check box reacts only over its
    // box and text, so the centre of a widget stretched across the page could miss.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    EXPECT_EQ(appSettings.frmMain.AlwaysOnTop, !saved.frmMain.AlwaysOnTop);
    ASSERT_EQ(appSettings.uaConf.contacts.size(), 1u);
    EXPECT_EQ(appSettings.uaConf.contacts[0].btnIds, std::vector<int>{15});
    EXPECT_EQ(programmableButtons.dialogInfoStates.Get(0), 3);
    // The table is global and would carry this state into the tests that follow.
    programmableButtons.dialogInfoStates.Clear();
}

TEST_F(SettingsFrame, EveryShowTakesAFreshCopy)
{
    open();
    // 999 goes into the abandoned copy and 321 into the global settings. Reading 321 after the
    // second opening shows that the old copy was replaced and not reused.
    window.tmpSettings.frmMain.AppHeight = 999;
    window.reject();
    appSettings.frmMain.AppHeight = 321;
    open();
    EXPECT_EQ(window.tmpSettings.frmMain.AppHeight, 321);
}

} // namespace
