// The script windows and the settings patch window as the main window
// opens them: the menu items, the run-script callback, the openers handed to
// the button editor and the settings pages, and a patch applied through the
// real main window.
#include "app/Application.h"
#include "buttons/ui/FormButtonEdit.h"
#include "editor/FormTextEditor.h"
#include "engine/Ua.h"
#include "scripting/ScriptExec.h"
#include "scripting/ScriptVariables.h"
#include "scripting/ui/FormLuaScript.h"
#include "settings_ui/FormSettingsPatch.h"
#include "settings_ui/ScriptWindowHook.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>

namespace {

class ScriptAndPatchWindowsTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        create();
        unlink(Paths::GetConfig().c_str());
    }
    void TearDown() override
    {
        for (TfrmLuaScript* w : scriptWindows())
            delete w;
        Ua::Instance()->Stop();
        MainWindowTest::TearDown();
    }

    static std::vector<TfrmLuaScript*> scriptWindows()
    {
        std::vector<TfrmLuaScript*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = dynamic_cast<TfrmLuaScript*>(w))
                found.push_back(s);
        return found;
    }

    static bool configWritten()
    {
        struct stat st;
        return stat(Paths::GetConfig().c_str(), &st) == 0;
    }

    // Opens the patch window from the menu, applies `text` and closes it.
    void patchThroughMenu(const std::string& text)
    {
        frmSettingsPatch->editor->SetText(text);
        QTimer::singleShot(0, frmSettingsPatch.get(), [] {
            QTest::mouseClick(frmSettingsPatch->btnApply, Qt::LeftButton);
            frmSettingsPatch->close();
        });
        child<QAction>(frmMain, "miSettingsPatch")->trigger();
    }
};

TEST_F(ScriptAndPatchWindowsTest, EmptyPatchRunsTheApplyStepAndWritesTheSettings)
{
    ASSERT_NE(frmSettingsPatch.get(), nullptr);
    patchThroughMenu("  {}\r\n");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(configWritten());
    // The window is kept for the next opening, text included.
    ASSERT_NE(frmSettingsPatch.get(), nullptr);
    EXPECT_EQ(frmSettingsPatch->editor->GetText(), "  {}\r\n");
}

TEST_F(ScriptAndPatchWindowsTest, PatchThatFailsShowsTheBoxAndChangesNoSetting)
{
    appSettings.Calls.ExtraHeaderLines = "X-Before: 1";
    const Settings before = appSettings;
    const std::vector<std::string> patches = {
        "{\"Calls\": {\"ExtraHeaderLines\": \"X-After: 2\"}, ",
        // Valid JSON; the value read last has the wrong type.
        "{\"Calls\": {\"ExtraHeaderLines\": \"X-After: 2\"}, \"ScriptWindow\": {\"LastDir\": 5}}",
    };
    for (const std::string& patch : patches) {
        dialogs.boxes.clear();
        patchThroughMenu(patch);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << patch;
        EXPECT_EQ(dialogs.boxes[0].text, "Failed to update settings (invalid JSON?)");
        EXPECT_EQ(appSettings.Calls.ExtraHeaderLines, "X-Before: 1") << patch;
        EXPECT_EQ(appSettings.ScriptWindow.LastDir, before.ScriptWindow.LastDir) << patch;
    }
}

TEST_F(ScriptAndPatchWindowsTest, EveryClickOnTheMenuItemOpensAnotherScriptWindow)
{
    child<QAction>(frmMain, "miScripting")->trigger();
    child<QAction>(frmMain, "miScripting")->trigger();
    const std::vector<TfrmLuaScript*> windows = scriptWindows();
    ASSERT_EQ(windows.size(), 2u);
    for (TfrmLuaScript* w : windows) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle().toStdString(), "Script");
        EXPECT_EQ(w->parentWidget(), frmMain);
    }
}

TEST_F(ScriptAndPatchWindowsTest, ExecuteRunsThroughTheMainWindow)
{
    child<QAction>(frmMain, "miScripting")->trigger();
    ASSERT_EQ(scriptWindows().size(), 1u);
    TfrmLuaScript* w = scriptWindows().front();
    w->editor->SetText(
        "SetVariable(\"from_window\", GetExecSourceType() .. \"/\" .. GetExecSourceId())");
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    bool isSet = false;
    EXPECT_EQ(ScriptVariables::Get("from_window", isSet), "9/-1");
    EXPECT_TRUE(isSet);
    ScriptVariables::Clear("from_window");
}

TEST_F(ScriptAndPatchWindowsTest, BreakReachesTheRunThroughTheMainWindow)
{
    child<QAction>(frmMain, "miScripting")->trigger();
    ASSERT_EQ(scriptWindows().size(), 1u);
    TfrmLuaScript* w = scriptWindows().front();
    w->editor->SetText("while Sleep(5) == 0 do end\nSetVariable(\"broken\", \"yes\")\n");
    QTimer::singleShot(0, w, [w] { QTest::mouseClick(w->btnBreak, Qt::LeftButton); });
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    bool isSet = false;
    EXPECT_EQ(ScriptVariables::Get("broken", isSet), "yes");
    ScriptVariables::Clear("broken");
    EXPECT_TRUE(w->btnExecute->isEnabled());
}

// A script window closed while its script runs waits out of sight for the
// run; the program's exit meanwhile breaks the run and still ends.
TEST_F(ScriptAndPatchWindowsTest, ExitDuringAClosedWindowsRunStillEnds)
{
    child<QAction>(frmMain, "miScripting")->trigger();
    ASSERT_EQ(scriptWindows().size(), 1u);
    QPointer<TfrmLuaScript> w = scriptWindows().front();
    w->editor->SetText("while Sleep(5) == 0 do end\n");
    dialogs.styledAnswer = Dialogs::kIdNo; // the text is not saved
    bool hidden = false;
    QTimer::singleShot(0, w, [&] {
        w->close();
        hidden = w && w->isHidden();
        frmMain->actExitExecute();
    });
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(Application::Terminated());
    EXPECT_EQ(ScriptExec::LiveRuns(), 0u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// The run-script callback of the script windows leads to the main window:
// once that is gone, a window still open runs nothing instead of reaching
// the freed one.
TEST_F(ScriptAndPatchWindowsTest, ScriptWindowOutlivingTheMainWindowRunsNothing)
{
    DestroyForms();
    // The log window took the log with it.
    captureLog();
    TfrmLuaScript w;
    w.editor->SetText("print('ran')\n");
    clearLog();
    QTest::mouseClick(w.btnExecute, Qt::LeftButton);
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(w.btnExecute->isEnabled());
}

TEST_F(ScriptAndPatchWindowsTest, ButtonEditorAndSettingsPagesOpenScriptFiles)
{
    const std::string a = profile.file("a.lua"), b = profile.file("b.lua");
    ASSERT_TRUE(WriteFileBytes(a, "print('a')\n"));
    ASSERT_TRUE(WriteFileBytes(b, "print('b')\n"));
    ASSERT_TRUE(frmButtonEdit->openScriptWindow);
    frmButtonEdit->openScriptWindow(a);
    EXPECT_TRUE(OpenInScriptWindow(b));
    std::vector<std::string> opened;
    for (TfrmLuaScript* w : scriptWindows()) {
        EXPECT_TRUE(w->isVisible());
        opened.push_back(w->FileName());
    }
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{a, b}));
}

TEST_F(ScriptAndPatchWindowsTest, ScriptWindowOpenedFromAModalWindowBelongsToIt)
{
    const std::string a = profile.file("m.lua");
    ASSERT_TRUE(WriteFileBytes(a, "print('m')\n"));
    QDialog modal(frmMain);
    QWidget* owner = nullptr;
    QTimer::singleShot(0, &modal, [&] {
        EXPECT_TRUE(OpenInScriptWindow(a));
        ASSERT_EQ(scriptWindows().size(), 1u);
        owner = scriptWindows().front()->parentWidget();
        modal.reject();
    });
    modal.exec();
    // Usable while the modal window is up, and still there once it is closed.
    EXPECT_EQ(owner, &modal);
    ASSERT_EQ(scriptWindows().size(), 1u);
    EXPECT_TRUE(scriptWindows().front()->isVisible());
}

} // namespace
