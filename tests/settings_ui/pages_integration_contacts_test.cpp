// The Integration, Contacts, History and Tray Notifier pages: typed text ->
// stored value, and their pickers with the dialogs answered by a fake.
#include "config/Paths.h"
#include "config/Settings.h"
#include "settings_ui/pages/ContactsPage.h"
#include "settings_ui/pages/HistoryPage.h"
#include "settings_ui/pages/IntegrationPage.h"
#include "settings_ui/pages/TrayNotifierPage.h"
#include "tests/settings_ui/PageTyping.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Four settings pages are tested in one pattern: Fill loads a Settings object, the test types,
// clicks or answers a faked dialog, and ReadBack stores the result for comparison. Text is not
// treated alike everywhere: the protocol name and the query address keep their spaces, while the
// contacts file is trimmed. The pickers only change the page until ReadBack, but the button that
// registers a protocol writes its desktop file during the click.
TEST(IntegrationPage, FillAndReadBack)
{
    Settings cfg;
    cfg.Integration.Protocol = "sip";
    cfg.Integration.DoNotPassParametersToPreviousInstance = true;
    cfg.SipAccessUrl.AccessMode = Settings::_SipAccessUrl::ACCESS_MODE_ALWAYS;
    IntegrationPage page;
    page.show();
    page.Fill(cfg);
    EXPECT_EQ("sip", page.edProtocolName->text());
    EXPECT_TRUE(page.chbDoNotPassParametersToPreviousInstance->isChecked());
    EXPECT_EQ(2, page.cbSipAccessUrlMode->currentIndex());
    // Stored as typed, spaces included.
    TypeInto(page.edProtocolName, " callto ");
    ClickCheck(page.chbDoNotUseSipPrefixForDirectIpCalls);
    QTest::mouseClick(page.chAddFilterWMCopyData, Qt::LeftButton);
    page.cbSipAccessUrlMode->setFocus();
    // Up moves from index 2, the always mode, to the passive mode just above it.
    QTest::keyClick(page.cbSipAccessUrlMode, Qt::Key_Up);
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(" callto ", cfg.Integration.Protocol);
    EXPECT_TRUE(cfg.Integration.DoNotUseSipPrefixForDirectIpCalls);
    EXPECT_TRUE(cfg.Integration.AddFilterWMCopyData);
    EXPECT_EQ(Settings::_SipAccessUrl::ACCESS_MODE_PASSIVE, cfg.SipAccessUrl.AccessMode);
    // Otherwise Enter in one of the dialog's edits could press this button and register the
    // protocol unasked.
    EXPECT_FALSE(page.btnCreateIntegrationProtocol->autoDefault());
}

TEST(IntegrationPage, ButtonRegistersTheTypedNameTrimmedAtOnce)
{
    TempDir dirs;
    // Both variables point into the temporary folder, so registering writes the desktop file there
    // and not into the data of the user running the tests.
    setenv("XDG_DATA_HOME", dirs.file("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dirs.file("config").c_str(), 1);
    // With these gone, tools that detect the desktop from the environment find none, so the
    // outcome does not depend on the session the tests run in.
    for (const char* v :
         {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(v);
    Paths::SetProfileDir(dirs.path());
    FakeDialogs dialogs;
    Settings cfg;
    IntegrationPage page;
    page.setWindowTitle("Settings");
    page.Fill(cfg);

    // Only a space and a tab: trimming leaves nothing, so the click has to end in the message and
    // not in a registration.
    TypeInto(page.edProtocolName, " \t ");
    QTest::mouseClick(page.btnCreateIntegrationProtocol, Qt::LeftButton);
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("Protocol name can not be empty", dialogs.boxes[0].text);
    EXPECT_EQ("Settings", dialogs.boxes[0].caption);
    EXPECT_EQ(Dialogs::Icon::Information, dialogs.boxes[0].icon);

    TypeInto(page.edProtocolName, "  vorntest ");
    QTest::mouseClick(page.btnCreateIntegrationProtocol, Qt::LeftButton);
    ASSERT_EQ(2u, dialogs.boxes.size());
    EXPECT_EQ("Registry updated", dialogs.boxes[1].text);
    // The trimmed name goes into the file name: the two leading spaces and the trailing one are
    // gone here, while the edit still holds them for ReadBack.
    EXPECT_TRUE(std::filesystem::exists(dirs.file("data/applications/vorn-vorntest.desktop")));
    // The setting itself waits for Apply and keeps the spaces.
    EXPECT_NE("  vorntest ", cfg.Integration.Protocol);
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ("  vorntest ", cfg.Integration.Protocol);
    // The environment belongs to the whole process, so later tests must not be left with paths
    // into a folder that is about to be deleted.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

struct ContactsCase
{
    const char* what;
    const char* file;
    const char* period;
    std::string storedFile;
    unsigned storedPeriod;
};

TEST(ContactsPage, TypedTextToStoredValue)
{
    // 60 is the period a new Settings starts with, and it stays when "soon" cannot be read. -1 is
    // accepted and lands in an unsigned field, where it wraps to 4294967295, the largest 32-bit
    // value.
    const ContactsCase cases[] = {
        {"plain", "/data/book.json", "30", "/data/book.json", 30},
        {"file trimmed", "  /data/book.json\t", "30", "/data/book.json", 30},
        {"period not a number keeps", "", "soon", "", 60},
        {"period as bit pattern", "", "-1", "", 4294967295u},
    };
    for (const ContactsCase& c : cases) {
        Settings cfg;
        ContactsPage page;
        page.Fill(cfg);
        TypeInto(page.edContactsFile, c.file);
        TypeInto(page.edContactsCheckIfFileUpdated, c.period);
        ASSERT_TRUE(page.ReadBack(cfg));
        EXPECT_EQ(c.storedFile, cfg.Contacts.File) << c.what;
        EXPECT_EQ(c.storedPeriod, cfg.Contacts.CheckIfFileUpdatedPeriod) << c.what;
    }
}

TEST(ContactsPage, ChecksQueryAndMode)
{
    Settings cfg;
    cfg.HttpQuery.Url = "https://example.org/?q=[number]";
    cfg.HttpQuery.OpenMode = Settings::_HttpQuery::OPEN_MODE_ACCEPTED;
    cfg.frmContactPopup.ShowOnOutgoing = true;
    ContactsPage page;
    page.show();
    page.Fill(cfg);
    EXPECT_EQ("https://example.org/?q=[number]", page.edContactHttpQuery->text());
    EXPECT_EQ(2, page.cbHttpQueryOpenMode->currentIndex());
    EXPECT_TRUE(page.chbContactPopupShowOnOutgoing->isChecked());
    // Only ShowOnOutgoing was set above, so its click turns it off while the other six boxes turn
    // on. That checks both directions in one pass.
    for (QCheckBox* c : {page.chbContactsCheckIfFileUpdated, page.chbContactPopupShowOnIncoming,
                         page.chbContactPopupShowOnOutgoing, page.chbContactOpenFileOnIncoming,
                         page.chbContactOpenFileOnOutgoing, page.chbContactFilterUsingNote,
                         page.chbContactStoreNoteInSeparateFile})
        ClickCheck(c);
    TypeInto(page.edContactHttpQuery, " https://x.test/[number] ");
    page.cbHttpQueryOpenMode->setFocus();
    // Home jumps to the first entry, the button mode, from index 2.
    QTest::keyClick(page.cbHttpQueryOpenMode, Qt::Key_Home);
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_TRUE(cfg.Contacts.CheckIfFileUpdated);
    EXPECT_TRUE(cfg.frmContactPopup.ShowOnIncoming);
    EXPECT_FALSE(cfg.frmContactPopup.ShowOnOutgoing);
    EXPECT_TRUE(cfg.Contacts.OpenFileOnIncoming);
    EXPECT_TRUE(cfg.Contacts.OpenFileOnOutgoing);
    EXPECT_TRUE(cfg.Contacts.FilterUsingNote);
    EXPECT_TRUE(cfg.Contacts.StoreNoteInSeparateFile);
    EXPECT_EQ(" https://x.test/[number] ", cfg.HttpQuery.Url) << "as it stands";
    EXPECT_EQ(Settings::_HttpQuery::OPEN_MODE_BUTTON, cfg.HttpQuery.OpenMode);
}

TEST(ContactsPage, FilePickerTakesAnyFolderWithItsFullPath)
{
    TempDir dir;
    const std::string book = dir.file("book.json");
    ASSERT_TRUE(WriteFileBytes(book, "{}"));
    FakeDialogs dialogs;
    Settings cfg;
    ContactsPage page;
    page.Fill(cfg);

    // The name is typed but not read back, so the proposal checked below can come only from the
    // edit and not from cfg.
    TypeInto(page.edContactsFile, QString::fromStdString(book));
    // This file is not created. The picker takes the answer as it is, and the missing file then
    // serves the second click, which must propose nothing.
    dialogs.openPath = dir.file("other/elsewhere.json");
    QTest::mouseClick(page.btnSelectContactsFile, Qt::LeftButton);
    EXPECT_EQ(dir.file("other/elsewhere.json"), page.edContactsFile->text().toStdString());
    ASSERT_EQ(1u, dialogs.openRequests.size());
    EXPECT_EQ(book, dialogs.openRequests[0].fileName) << "an existing file is proposed";
    EXPECT_EQ("JSON files (*.json)|*.json|All files|*.*", dialogs.openRequests[0].filter);

    // A file that does not exist is not proposed; cancel keeps the edit.
    dialogs.openPath.clear();
    QTest::mouseClick(page.btnSelectContactsFile, Qt::LeftButton);
    EXPECT_EQ("", dialogs.openRequests[1].fileName);
    EXPECT_EQ(dir.file("other/elsewhere.json"), page.edContactsFile->text().toStdString());
}

TEST(HistoryPage, EveryCheckBoxToItsFlag)
{
    Settings cfg;
    HistoryPage page;
    page.show();
    page.Fill(cfg);
    EXPECT_FALSE(page.chbHistoryNoStoreToFile->isChecked());
    EXPECT_TRUE(page.chbHistoryShowHint->isChecked());
    // NoStoreToFile starts off and the other five start on, so one click on each inverts them all
    // and a box tied to the wrong flag would spoil the result.
    for (QCheckBox* c :
         {page.chbHistoryNoStoreToFile, page.chbHistoryUsePaiForDisplayIfAvailable,
          page.chbHistoryUsePaiForDialIfAvailable, page.chbHistoryShowHint,
          page.chbHistoryShowCodecNameInHint, page.chbHistoryFormatCallDurationAsHourMinSec})
        ClickCheck(c);
    ASSERT_TRUE(page.ReadBack(cfg));
    const auto& h = cfg.History;
    EXPECT_TRUE(h.NoStoreToFile);
    // Joined with "or", so a single flag still set fails the check.
    EXPECT_FALSE(h.UsePaiForDisplayIfAvailable || h.UsePaiForDialIfAvailable || h.ShowHint ||
                 h.ShowCodecNameInHint || h.FormatCallDurationAsHourMinSec);
}

struct ScalingCase
{
    const char* typed;
    int stored; // before
    int expected;
};

TEST(TrayNotifierPage, ScalingBoundedAndKept)
{
    // Numbers from 50 to 500 are stored as typed. Outside that range the result is 100 and not the
    // nearest bound: 40 does not become 50, nor 501 become 500. Text that is not a number falls
    // back on the stored value, so 130 stays.
    const ScalingCase cases[] = {
        {"150", 100, 150},
        {"40", 120, 100},
        {"50", 120, 50},
        {"500", 120, 500},
        {"501", 120, 100},
        {"x", 130, 130},
        {"", 130, 130},
        // A kept value is bounded like a typed one.
        {"x", 700, 100},
    };
    for (const ScalingCase& c : cases) {
        Settings cfg;
        cfg.frmTrayNotifier.ScalingPct = c.stored;
        TrayNotifierPage page;
        page.Fill(cfg);
        TypeInto(page.edTrayNotifierGuiScaling, c.typed);
        ASSERT_TRUE(page.ReadBack(cfg));
        EXPECT_EQ(c.expected, cfg.frmTrayNotifier.ScalingPct) << c.typed << " over " << c.stored;
    }
}

TEST(TrayNotifierPage, ChecksAndBackgroundImage)
{
    TempDir profile;
    Paths::SetProfileDir(profile.path());
    std::filesystem::create_directories(profile.file("img"));
    ASSERT_TRUE(WriteFileBytes(profile.file("img/back.bmp"), "BM"));
    FakeDialogs dialogs;
    Settings cfg;
    // A bare name, as the setting stores it; the picker joins it to the profile's "img" folder to
    // propose the full path. On the way back the chosen path is cut to its last part,
    // "elsewhere.bmp".
    cfg.frmTrayNotifier.BackgroundImage = "back.bmp";
    TrayNotifierPage page;
    page.show();
    page.Fill(cfg);
    for (QCheckBox* c :
         {page.chbTrayNotifierShowOnIncoming, page.chbSkipTrayNotifierIfMainWindowVisible,
          page.chbTrayNotifierShowOnOutgoing, page.chbTrayNotifierHideWhenAnsweringCall,
          page.chbTrayNotifierHideWhenAnsweringCallAutomatically})
        ClickCheck(c);
    // Any folder; the bare name is stored, looked up in "img".
    dialogs.openPath = "/usr/share/pixmaps/elsewhere.bmp";
    QTest::mouseClick(page.btnTrayNotifierBackgroundImage, Qt::LeftButton);
    ASSERT_EQ(1u, dialogs.openRequests.size());
    EXPECT_EQ(profile.file("img/"), dialogs.openRequests[0].initialDir);
    EXPECT_EQ(profile.file("img/back.bmp"), dialogs.openRequests[0].fileName);
    EXPECT_EQ("Bitmaps (*.bmp)|*.bmp|All files|*.*", dialogs.openRequests[0].filter);
    ASSERT_TRUE(page.ReadBack(cfg));
    const auto& t = cfg.frmTrayNotifier;
    EXPECT_EQ("elsewhere.bmp", t.BackgroundImage);
    // These flags start off, so each must have been flipped by its own click; one that was not
    // makes the whole expression false.
    EXPECT_TRUE(t.ShowOnIncoming && t.SkipIfMainWindowVisible && t.ShowOnOutgoing &&
                t.HideWhenAnsweringCall && t.HideWhenAnsweringCallAutomatically);
}

} // namespace
