// The Scripts page in a temporary profile: its rows, the periods, the
// picker of the scripts folder and the edit button that creates and opens
// a script.
#include "config/Paths.h"
#include "config/Settings.h"
#include "settings_ui/ScriptWindowHook.h"
#include "settings_ui/pages/ScriptsPage.h"
#include "tests/settings_ui/PageTyping.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs a ScriptsPage in a temporary profile and checks how its table of rows ties edits and
// buttons to the script names in Settings. Fill and ReadBack move names and periods between the
// two, while the buttons work on the disk at once: the picker takes a file from the scripts
// folder, and the edit button creates a missing file and passes its path to the script window
// opener. The opener is shared by the whole program, so the fixture installs one that records
// paths and removes it afterwards.
class Scripts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Paths::SetProfileDir(profile.path());
        SetScriptWindowOpener([this](const AnsiString& path) { opened.push_back(path); });
        // The message boxes take their caption from this title, which the refusal test checks.
        page.setWindowTitle("Settings");
        page.Fill(cfg);
    }
    // The recording opener captures this fixture, so left in place it could be called by a later
    // test after the fixture is gone.
    void TearDown() override { SetScriptWindowOpener({}); }

    // Finds a row by the Settings member it edits, so that tests need not know the row order. The
    // result is -1 for a member without a row, and the tests use it directly as an index, so the
    // member has to be in the table.
    int row(AnsiString Settings::_Scripts::*setting) const
    {
        for (int i = 0; i < ScriptsPage::kRows; i++)
            if (ScriptsPage::Rows()[static_cast<size_t>(i)].setting == setting)
                return i;
        return -1;
    }
    // Gives the scripts folder without a trailing slash, or a path in it: scripts("a.lua") ends in
    // "scripts/a.lua".
    std::string scripts(const std::string& name = "") const
    {
        return profile.file("scripts") + (name.empty() ? "" : "/" + name);
    }

    TempDir profile;
    FakeDialogs dialogs;
    std::vector<AnsiString> opened;
    Settings cfg;
    ScriptsPage page;
};

TEST_F(Scripts, RowsAndTheirSettings)
{
    // A set drops duplicates, so two rows sharing a prefix would lower the count checked below.
    std::set<std::string> names;
    for (int i = 0; i < ScriptsPage::kRows; i++) {
        const auto& r = ScriptsPage::Rows()[static_cast<size_t>(i)];
        EXPECT_EQ(r.edit, page.edits[i]->objectName().toStdString());
        EXPECT_EQ(r.picker, page.pickers[i]->objectName().toStdString());
        EXPECT_EQ(r.editor, page.editors[i]->objectName().toStdString());
        // In a dialog, Enter typed in an edit can press an auto-default button, which here would
        // create or open a script.
        EXPECT_FALSE(page.editors[i]->autoDefault());
        names.insert(r.prefix);
        // The text carries the row's index, so a row tied to the wrong setting shows up: row 0
        // must end in OnMakeCall and row 13 in OnRecorderState.
        TypeInto(page.edits[i], QString("s%1.lua").arg(i));
    }
    EXPECT_EQ(14u, names.size());
    EXPECT_EQ(
        "on_audio_error",
        std::string(ScriptsPage::Rows()[row(&Settings::_Scripts::OnAudioDeviceError)].prefix));
    EXPECT_EQ("on_timer2",
              std::string(ScriptsPage::Rows()[row(&Settings::_Scripts::OnTimer2)].prefix));
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ("s0.lua", cfg.Scripts.OnMakeCall);
    EXPECT_EQ(QString("s%1.lua").arg(row(&Settings::_Scripts::OnAudioDeviceError)).toStdString(),
              cfg.Scripts.OnAudioDeviceError);
    EXPECT_EQ("s13.lua", cfg.Scripts.OnRecorderState);

    Settings other;
    other.Scripts.OnDial = "dial.lua";
    // Row 0 still holds "s0.lua" from the loop, so this also shows that a fill empties the edits
    // whose setting is empty.
    page.Fill(other);
    EXPECT_EQ("dial.lua", page.edits[row(&Settings::_Scripts::OnDial)]->text());
    EXPECT_EQ("", page.edits[0]->text());
}

struct PeriodCase
{
    const char* typed;
    int expected;
};

TEST_F(Scripts, PeriodsTypedTextToStoredValue)
{
    // Text that gives no number of at least 1 stores 1000, not the value from before. The order
    // shows it: "1" has just stored 1 when "0" is typed, and the result is 1000.
    const PeriodCase cases[] = {{"250", 250},  {"1", 1},    {"0", 1000},
                                {"-20", 1000}, {"x", 1000}, {"", 1000}};
    for (const PeriodCase& c : cases) {
        TypeInto(page.edScriptTimer, c.typed);
        TypeInto(page.edScriptTimer2, c.typed);
        ASSERT_TRUE(page.ReadBack(cfg));
        EXPECT_EQ(c.expected, cfg.Scripts.Timer) << c.typed;
        EXPECT_EQ(c.expected, cfg.Scripts.Timer2) << c.typed;
    }
    cfg.Scripts.Timer = 40;
    page.Fill(cfg);
    EXPECT_EQ("40", page.edScriptTimer->text());
}

// A new script for an empty row: an empty file named after the row and the
// time, opened in a script window; the setting itself waits for Apply.
TEST_F(Scripts, EditButtonCreatesANewScript)
{
    const int r = row(&Settings::_Scripts::OnTimer2);
    ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(scripts())));
    QTest::mouseClick(page.editors[r], Qt::LeftButton);
    // The name depends on the time of the click, so it is read from the edit and checked by
    // pattern.
    const QString name = page.edits[r]->text();
    EXPECT_TRUE(QRegularExpression("^on_timer2_\\d{8}_\\d{6}_\\d{3}\\.lua$").match(name).hasMatch())
        << name.toStdString();
    const std::string path = scripts(name.toStdString());
    ASSERT_TRUE(QFileInfo(QString::fromStdString(path)).isFile());
    EXPECT_EQ(0, QFileInfo(QString::fromStdString(path)).size());
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(path, opened[0]);
    EXPECT_EQ("", cfg.Scripts.OnTimer2) << "only Apply changes the setting";
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Scripts, EditButtonOpensExistingAndCreatesNamedFiles)
{
    std::filesystem::create_directories(scripts());
    // The content tells opening from creating: a button that wrote a new empty file would lose
    // these bytes.
    ASSERT_TRUE(WriteFileBytes(scripts("dial.lua"), "print(1)\n"));
    const int dial = row(&Settings::_Scripts::OnDial);
    TypeInto(page.edits[dial], "dial.lua");
    QTest::mouseClick(page.editors[dial], Qt::LeftButton);
    EXPECT_EQ("print(1)\n", ReadFileBytes(scripts("dial.lua"))) << "left untouched";

    const int start = row(&Settings::_Scripts::OnStartup);
    TypeInto(page.edits[start], "boot.lua");
    QTest::mouseClick(page.editors[start], Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(scripts("boot.lua"))).isFile());
    EXPECT_EQ((std::vector<AnsiString>{scripts("dial.lua"), scripts("boot.lua")}), opened);
}

// A name that leaves the scripts folder is neither created nor opened.
TEST_F(Scripts, EditButtonRefusesNamesOutsideTheFolder)
{
    const int r = row(&Settings::_Scripts::OnCallState);
    const std::string absolute = profile.file("absolute.lua");
    // "sub/x.lua" lies below the scripts folder and is refused like the rest, so a name has to
    // stand directly in the folder. The two dot names stand for folders, not files.
    for (const std::string& name :
         {std::string("../x"), std::string("../../x.lua"), absolute, std::string("sub/x.lua"),
          std::string(".."), std::string(".")}) {
        dialogs.boxes.clear();
        TypeInto(page.edits[r], QString::fromStdString(name));
        QTest::mouseClick(page.editors[r], Qt::LeftButton);
        ASSERT_EQ(1u, dialogs.boxes.size()) << name;
        EXPECT_EQ("Could not create file in \"script\" subdirectory.", dialogs.boxes[0].text);
        EXPECT_EQ("Settings", dialogs.boxes[0].caption);
        EXPECT_EQ(Dialogs::Icon::Warning, dialogs.boxes[0].icon);
        EXPECT_EQ(name, page.edits[r]->text().toStdString());
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(profile.file("x"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(absolute)));
}

// The scripts folder cannot be made (a file stands in its place), or the
// name is a folder's: nothing is created and nothing opens.
TEST_F(Scripts, EditButtonReportsAFileThatCannotBeCreated)
{
    // A plain file at the folder's path makes creating the folder fail whatever rights the user
    // running the tests has.
    ASSERT_TRUE(WriteFileBytes(scripts(), "not a folder"));
    const int r = row(&Settings::_Scripts::OnMakeCall);
    QTest::mouseClick(page.editors[r], Qt::LeftButton);
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("Could not create file in \"script\" subdirectory.", dialogs.boxes[0].text);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(page.edits[r]->text().startsWith("on_make_call_")) << "the edit keeps the new name";
    EXPECT_EQ("not a folder", ReadFileBytes(scripts()));

    std::filesystem::remove(scripts());
    // Now the scripts folder can exist, but the name typed next belongs to a folder in it, so the
    // path exists without being a file that could be opened.
    std::filesystem::create_directories(scripts("folder.lua"));
    TypeInto(page.edits[r], "folder.lua");
    QTest::mouseClick(page.editors[r], Qt::LeftButton);
    ASSERT_EQ(2u, dialogs.boxes.size());
    EXPECT_EQ("Could not create file in \"script\" subdirectory.", dialogs.boxes[1].text);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Scripts, WithoutScriptWindowNothingOpens)
{
    // With an empty opener the click must still create the file; only the opening is left out.
    SetScriptWindowOpener({});
    const int r = row(&Settings::_Scripts::OnDial);
    QTest::mouseClick(page.editors[r], Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(
        QFileInfo(QString::fromStdString(scripts(page.edits[r]->text().toStdString()))).isFile());
}

TEST_F(Scripts, PickerTakesOnlyFilesDirectlyInTheScriptsFolder)
{
    const std::string link = profile.file("linked-scripts");
    std::filesystem::create_directories(scripts("sub"));
    // Where the file system tells letter case apart, this is a second folder beside "scripts", and
    // a comparison ignoring case would wrongly take c.lua from it.
    std::filesystem::create_directories(profile.file("SCRIPTS"));
    std::filesystem::create_directory_symlink(scripts(), link);
    for (const char* f :
         {"scripts/a.lua", "scripts/sub/b.lua", "SCRIPTS/c.lua", "d.lua", "scripts/e.lua"})
        ASSERT_TRUE(WriteFileBytes(profile.file(f), ""));
    struct Case
    {
        const char* what;
        std::string chosen;
        std::string shown;
        bool refused;
    };
    // The cases share one row and build on each other. The link case puts e.lua in the edit,
    // stored as a bare name because the link leads to the same folder, so the refused and
    // cancelled cases after it must all still show e.lua.
    const Case cases[] = {
        {"same folder", scripts("a.lua"), "a.lua", false},
        {"through a link to the folder", link + "/e.lua", "e.lua", false},
        {"subfolder", scripts("sub/b.lua"), "e.lua", true},
        {"other letter case", profile.file("SCRIPTS/c.lua"), "e.lua", true},
        {"profile folder", profile.file("d.lua"), "e.lua", true},
        {"cancel", "", "e.lua", false},
    };
    const int r = row(&Settings::_Scripts::OnRegistrationState);
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        dialogs.openPath = c.chosen;
        QTest::mouseClick(page.pickers[r], Qt::LeftButton);
        EXPECT_EQ(c.shown, page.edits[r]->text().toStdString()) << c.what;
        ASSERT_EQ(c.refused ? 1u : 0u, dialogs.boxes.size()) << c.what;
        if (c.refused) {
            EXPECT_EQ(
                "Entry was not updated.\nFor portability script files must be placed in \"script\" "
                "subdirectory.",
                dialogs.boxes[0].text);
        }
    }
    // Requests are recorded in case order. Request 0 came while the edit was empty, so it proposes
    // no file; request 2 came after the link case had left e.lua there.
    ASSERT_GE(dialogs.openRequests.size(), 3u);
    EXPECT_EQ(scripts(), dialogs.openRequests[0].initialDir);
    EXPECT_EQ("", dialogs.openRequests[0].fileName);
    EXPECT_EQ(scripts("e.lua"), dialogs.openRequests[2].fileName)
        << "the row's existing file is proposed";
    EXPECT_EQ("Lua files (*.lua)|*.lua|All files|*.*", dialogs.openRequests[0].filter);
}

TEST_F(Scripts, EitherButtonCreatesTheScriptsFolder)
{
    // An empty path stands for cancel, yet the folder must exist afterwards, so creating it does
    // not depend on a file being chosen.
    dialogs.openPath.clear();
    QTest::mouseClick(page.pickers[0], Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(scripts())).isDir());
    EXPECT_TRUE(opened.empty());
}

} // namespace

namespace {

// A script window opened from the page takes input while the modal
// settings window is open, and stays when that window closes.
TEST(ScriptsPageWindow, ScriptWindowWorksBesideTheModalWindowAndOutlivesIt)
{
    TempDir profile;
    Paths::SetProfileDir(profile.path());
    QPushButton* scriptWindow = nullptr;
    int clicks = 0;
    SetScriptWindowOpener([&](const AnsiString&) {
        scriptWindow = new QPushButton("Run");
        QObject::connect(scriptWindow, &QPushButton::clicked, [&] { clicks++; });
        scriptWindow->setAttribute(Qt::WA_DeleteOnClose);
        scriptWindow->show();
    });
    QDialog settings;
    settings.setWindowModality(Qt::ApplicationModal);
    // The dialog is the page's parent and deletes it, so the test does not.
    auto* page = new ScriptsPage(&settings);
    Settings cfg;
    page->Fill(cfg);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    // The dialog has to be the active modal window first, or the click below would not show that
    // the script window escapes its block.
    ASSERT_EQ(&settings, QApplication::activeModalWidget());

    QTest::mouseClick(page->editors[0], Qt::LeftButton);
    ASSERT_NE(nullptr, scriptWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scriptWindow));
    // Through the window system, where Qt turns away the input of windows
    // a modal window blocks.
    const auto click = [&] {
        QTest::mouseClick(scriptWindow->windowHandle(), Qt::LeftButton, {},
                          scriptWindow->rect().center());
    };
    click();
    EXPECT_EQ(1, clicks) << "the script window took the click";

    // Closing the dialog must not take the script window along. It has no parent, so it is neither
    // hidden nor destroyed with the dialog, and the next click brings the count to 2.
    settings.reject();
    EXPECT_TRUE(scriptWindow->isVisible());
    EXPECT_EQ(nullptr, scriptWindow->parentWidget());
    click();
    EXPECT_EQ(2, clicks);
    // No parent will delete this window and it was not closed, so WA_DeleteOnClose has not done so
    // either.
    delete scriptWindow;
    // The opener captured locals of this test by reference, so it is removed before they go out of
    // scope.
    SetScriptWindowOpener({});
}

} // namespace
