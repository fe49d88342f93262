/*
 * Checks how the main window loads, shows and saves its data: history, contacts, programmable
 * buttons and settings. The data live in global objects, which the fixture empties before and
 * after each test. Tests set the globals or write files first and then call create(), since the
 * window reads its files at that moment. Finalize() is the counterpart that writes them back.
 * Results are read from the widgets, the globals or the files.
 */
#include "app/Globals.h"
#include "buttons/ui/FormButtonContainer.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormHistory.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <sys/stat.h>

namespace {

// The window is not created here, so that each test can prepare files and settings before create()
// reads them.
class MainWindowDataTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        history = History();
        contacts.entries.clear();
        programmableButtons = ProgrammableButtons();
    }
    void TearDown() override
    {
        // The globals are reset after the base tear-down, so nothing of this test's data passes on
        // to the next one.
        MainWindowTest::TearDown();
        history = History();
        contacts.entries.clear();
        programmableButtons = ProgrammableButtons();
    }

    static History::Entry call(const char* uri, bool incoming)
    {
        History::Entry e;
        e.uri = uri;
        e.incoming = incoming;
        return e;
    }
    static bool exists(const std::string& path)
    {
        struct stat st;
        // Any failure of stat counts as not existing, a missing directory included.
        return stat(path.c_str(), &st) == 0;
    }
    std::vector<std::string> dropDown() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < child<QComboBox>(frmMain, "cbCallURI")->count(); i++)
            items.push_back(child<QComboBox>(frmMain, "cbCallURI")->itemText(i).toStdString());
        return items;
    }
};

TEST_F(MainWindowDataTest, RecentTargetsAreTheOutgoingOfTheFirstHundredInByteOrder)
{
    create();
    history.entries.clear();
    // Newest first: 150 calls, the first 100 of them outgoing to "200",
    // "100" and "200" amid incoming ones; older calls do not count.
    for (int i = 0; i < 150; i++) {
        // Index 3 is "100", 7 and 50 are "200", and the other entries below 100 are incoming. From
        // 100 on every entry is an outgoing "999", which would show up in the list if the limit
        // were missed by even one.
        const char* uri =
            i < 100 ? (i == 3 ? "100" : (i == 7 || i == 50 ? "200" : "incoming")) : "999";
        history.entries.push_back(call(uri, i < 100 && std::string(uri) == "incoming"));
    }
    history.entries.push_back(call("older", false));
    frmMain->UpdateCallUriHistory();
    // Three outgoing entries give two items, as "200" is listed once.
    EXPECT_EQ(dropDown(), (std::vector<std::string>{"100", "200"}));
    // Filling the list must not put its first item into the number box as if the user had typed
    // it.
    EXPECT_TRUE(child<QComboBox>(frmMain, "cbCallURI")->currentText().isEmpty());

    // Byte order, not recency nor case-blind order.
    history.entries.clear();
    for (const char* uri : {"bob", "Zed", "alice", "bob", "10"})
        history.entries.push_back(call(uri, false));
    // Digits come before capitals and capitals before small letters, so Zed stands ahead of alice.
    // The second bob is dropped.
    EXPECT_EQ(RecentCallTargets(history), (std::vector<AnsiString>{"10", "Zed", "alice", "bob"}));
}

TEST_F(MainWindowDataTest, HistoryReadAtCreationFillsTheNumberBox)
{
    history.SetFilename(Paths::GetHistoryFile());
    History::Entry a = call("sip:301@example.org", false);
    a.timestamp.year = 2026;
    History::Entry b = call("sip:302@example.org", true);
    history.AddEntry(a);
    history.AddEntry(b);
    ASSERT_EQ(history.Write(), 0);
    // Emptying the global makes sure that whatever the window shows was read from the file.
    history = History();
    create();
    ASSERT_EQ(history.entries.size(), 2u);
    // Both entries are loaded, but only the outgoing one is offered for dialling.
    EXPECT_EQ(dropDown(), (std::vector<std::string>{"sip:301@example.org"}));
}

struct HistoryStoreCase
{
    bool noStoreToFile;
    bool written;
};

class HistoryStoreTest : public MainWindowDataTest,
                         public ::testing::WithParamInterface<HistoryStoreCase>
{
};

TEST_P(HistoryStoreTest, FinalizeWritesTheHistoryUnlessTold)
{
    // Set ahead of create(), so the option holds for the window's whole life.
    appSettings.History.NoStoreToFile = GetParam().noStoreToFile;
    create();
    History::Entry e = call("sip:500@example.org", false);
    history.AddEntry(e);
    frmMain->Finalize();
    EXPECT_EQ(exists(Paths::GetHistoryFile()), GetParam().written);
    // The configuration is written in both cases. A missing history file is therefore due to the
    // option and not to a Finalize() that wrote nothing.
    EXPECT_TRUE(exists(Paths::GetConfig()));
}

INSTANTIATE_TEST_SUITE_P(Both, HistoryStoreTest,
                         ::testing::Values(HistoryStoreCase{false, true},
                                           HistoryStoreCase{true, false}),
                         [](const ::testing::TestParamInfo<HistoryStoreCase>& info) {
                             // Used as the test's suffix, so it has to be an identifier.
                             return std::string(info.param.noStoreToFile ? "NoStoreToFile"
                                                                         : "Stored");
                         });

TEST_F(MainWindowDataTest, ButtonsFileIsReadAndItsContactsAreMonitored)
{
    programmableButtons.SetFilename(Paths::GetButtonsFile());
    programmableButtons.btnConf[20].type = Button::BLF;
    programmableButtons.btnConf[20].number = "201";
    programmableButtons.btnConf[33].type = Button::PRESENCE;
    programmableButtons.btnConf[33].number = "202";
    ASSERT_EQ(programmableButtons.Write(), 0);
    // The collection is emptied after writing, so number 201 below can only come from the file.
    programmableButtons = ProgrammableButtons();
    // Five empty entries stand for an old list. Exactly two remain afterwards, so the list is
    // rebuilt from the buttons and not added to.
    appSettings.uaConf.contacts.resize(5);
    create();
    EXPECT_EQ(programmableButtons.btnConf[20].number, "201");
    ASSERT_EQ(appSettings.uaConf.contacts.size(), 2u);
    // The entries follow the order of the button ids: 20 comes before 33. A BLF button asks for
    // dialog information, a PRESENCE button for presence.
    EXPECT_EQ(appSettings.uaConf.contacts[0].uri, "201");
    EXPECT_TRUE(appSettings.uaConf.contacts[0].subDialogInfo);
    EXPECT_EQ(appSettings.uaConf.contacts[1].uri, "202");
    EXPECT_TRUE(appSettings.uaConf.contacts[1].subPresence);
}

TEST_F(MainWindowDataTest, ButtonPanelsHoldTheirIdsAndReportClicksById)
{
    create();
    // Panel 0 has ids 0 to 7. The next panel still starts at 15, which leaves 8 to 14 without a
    // button.
    ASSERT_EQ(buttonContainers(frmMain)[0]->Buttons().size(), 8u);
    EXPECT_EQ(buttonContainers(frmMain)[0]->FirstId(), 0);
    for (int i = 1; i <= 12; i++) {
        // Checked before the panel is used, since a null pointer would end the whole test program.
        ASSERT_NE(buttonContainers(frmMain)[i], nullptr);
        EXPECT_EQ(buttonContainers(frmMain)[i]->FirstId(), i * 15);
        EXPECT_EQ(buttonContainers(frmMain)[i]->Buttons().size(), 15u);
        EXPECT_EQ(buttonContainers(frmMain)[i]->parentWidget(),
                  child<QWidget>(frmMain, "pnlSpeedDial"));
    }
    EXPECT_EQ(buttonContainers(frmMain)[0]->parentWidget(),
              child<QWidget>(frmMain, "pnlButtonsBasic"));
    // Position 4 of panel 3 is id 3 * 15 + 4 = 49.
    buttonContainers(frmMain)[3]->OnButtonClick(buttonContainers(frmMain)[3]->Buttons()[4]);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 49);
    // Position 14 of panel 12 is 12 * 15 + 14 = 194, the highest id there is.
    buttonContainers(frmMain)[12]->OnButtonClick(buttonContainers(frmMain)[12]->Buttons()[14]);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 194);
}

TEST_F(MainWindowDataTest, ContactsFileNameFollowsTheSetting)
{
    EXPECT_EQ(GetContactsFileName(), Paths::GetContactsFile());
    // The name is worked out from the setting at each call, so the change counts at once.
    appSettings.Contacts.File = profile.file("book.json");
    EXPECT_EQ(GetContactsFileName(), profile.file("book.json"));
    ASSERT_TRUE(
        WriteFileBytes(profile.file("book.json"),
                       "{ \"Contacts\" : [ { \"description\" : \"Ann\", \"uri\" : \"301\" } ] }"));
    // The file has to be in place by now, because create() loads the contacts.
    create();
    EXPECT_EQ(contacts.GetFilename(), profile.file("book.json"));
    ASSERT_EQ(contacts.entries.size(), 1u);
    EXPECT_EQ(frmMain->GetContactName("301"), "Ann");
}

TEST_F(MainWindowDataTest, ChangedContactsCloseThePopupAndAGoneWindowHearsNothing)
{
    create();
    frmContactPopup->show();
    // The signal is sent by hand; the list itself need not change for the pop-up to close.
    emit contacts.notifier.changed();
    EXPECT_FALSE(frmContactPopup->isVisible());
    // The notifier belongs to the global contacts and outlives the window, so the window has to
    // sign off when it is destroyed.
    DestroyForms();
    // Would reach a destroyed window if it had stayed registered.
    emit contacts.notifier.changed();
    EXPECT_EQ(contacts.notifier.CountWatchers(), 0);
}

TEST_F(MainWindowDataTest, HistoryColumnWidthsGoBackAsTheyWereRead)
{
    appSettings.History.ListColumnWidths = {100, 70, 50};
    // With scaling at 200 a width multiplied on the way in or out would show: 100 has to stay 100
    // and not become 200.
    appSettings.gui.scalingPct = 200;
    create();
    // A third value has no column to go to.
    EXPECT_EQ(child<TfrmHistory>(frmMain, "frmHistory")->GetColumnWidths(),
              (std::vector<int>{100, 70}));
    frmMain->Finalize();
    Settings s;
    ASSERT_EQ(s.Read(Paths::GetConfig()), 0);
    // What is written are the widths of the two columns; the third value is gone from the file.
    EXPECT_EQ(s.History.ListColumnWidths, (std::vector<int>{100, 70}));
}

} // namespace
