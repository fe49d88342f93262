// The script window's files: captions, open, save, save as, the questions,
// the recent-files menu and drops, on a real window with real files.
#include "config/AtomicFile.h"
#include "tests/scripting/ui/ScriptWindowFixture.h"

#include <sys/stat.h>

namespace {

TEST_F(ScriptWindowTest, NewWindowIsNamedScriptUntilTheFirstKey)
{
    EXPECT_EQ(window->objectName().toStdString(), "frmLuaScript");
    EXPECT_EQ(caption(), "Script");
    EXPECT_EQ(window->btnExecute->text().toStdString(), "Execute");
    EXPECT_EQ(window->btnBreak->text().toStdString(), "Break");
    EXPECT_EQ(window->minimumSize(), QSize(300, 300));
    EXPECT_EQ(window->centralWidget()->size(), QSize(493, 360));
    EXPECT_EQ(window->pnlBottom->height(), 42);
    EXPECT_EQ(window->actFileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(window->actFileSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(window->actFileSaveAs->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(window->editor->Edit()->SendScintilla(QsciScintillaBase::SCI_GETLEXER),
              QsciScintillaBase::SCLEX_LUA);
    // One key is enough to mark the text modified. Text without a file name gets no " *" in the
    // caption, unlike a named file.
    type("x");
    EXPECT_EQ(caption(), "[new file] - LuaScript");
    EXPECT_TRUE(window->IsModified());
}

// Loading already normalises the text: the LF file without a final line end comes back from
// GetText with CR LF after both lines. That change does not count as an edit, or opening a file
// would at once lead to a save question.
TEST_F(ScriptWindowTest, OpenedFileShowsNameAndFolderAndSaveWritesCrLfLines)
{
    const std::string path = file("a.lua", "print(1)\nprint(2)");
    window->OpenFile(path);
    EXPECT_EQ(caption(), "[a.lua] - [" + dir.path() + "] - LuaScript");
    EXPECT_EQ(window->editor->GetText(), "print(1)\r\nprint(2)\r\n");
    EXPECT_FALSE(window->IsModified());
    EXPECT_EQ(window->FileName(), path);

    // The caret has to move behind the final CR LF first, so that the typed words form a third
    // line instead of landing inside the loaded ones.
    edit()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    type("x = 1");
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(caption(), "[a.lua *] - [" + dir.path() + "] - LuaScript");
    window->actFileSaveExecute();
    EXPECT_EQ(caption(), "[a.lua] - [" + dir.path() + "] - LuaScript");
    EXPECT_FALSE(window->IsModified());
    EXPECT_TRUE(dialogs.saveRequests.empty());
    // Every line ends with CR LF on disk, the typed one too.
    EXPECT_EQ(ReadFileBytes(path), "print(1)\r\nprint(2)\r\nx = 1\r\n");
    // The temporary name that belongs to this path must not exist after the save: stat has to
    // fail, which shows that nothing is left behind.
    struct stat st;
    EXPECT_NE(stat(AtomicTemporaryName(path).c_str(), &st), 0);
}

// The keys go to the editor widget, not to the window, so the editor must not swallow the
// shortcuts before the window's actions see them.
TEST_F(ScriptWindowTest, SaveShortcutWorksWhileTheEditorHasTheFocus)
{
    const std::string path = file("keys.lua", "");
    window->OpenFile(path);
    window->activateWindow();
    // Qt matches a window's shortcuts only while that window is active, and activation is
    // asynchronous, so the test waits for it before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    edit()->setFocus();
    type("y = 2");
    QTest::keyClick(edit(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFileBytes(path), "y = 2\r\n");
    EXPECT_FALSE(window->IsModified());
    QTest::keyClick(edit(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
}

TEST_F(ScriptWindowTest, ExampleHasNoFolderSoSaveAsksForOne)
{
    window->miHelpExamples->actions().at(2)->trigger();
    EXPECT_EQ(caption(), "[Example3.lua] - [] - LuaScript");
    EXPECT_FALSE(window->IsModified());
    EXPECT_EQ(window->miHelpExamples->actions().size(), 13);
    EXPECT_FALSE(window->editor->GetText().empty());
    // The text is unmodified, yet Save still has to ask, because a name without a folder is no
    // place to write to. The name is offered in the dialog.
    window->actFileSaveExecute();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].fileName, "Example3.lua");
    EXPECT_EQ(dialogs.saveRequests[0].filter,
              "Lua files (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*");
}

TEST_F(ScriptWindowTest, TagOutOfRangeIsShownAndChangesNothing)
{
    window->editor->SetText("kept");
    const std::string before = caption();
    dialogs.styledAnswer = Dialogs::kIdNo;
    // With 13 examples the valid tags are 0 to 12; 13 is the first value above the range and -1
    // the first below.
    for (int tag : {13, -1}) {
        dialogs.boxes.clear();
        window->ExampleClick(tag);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Tag out of range!");
        EXPECT_EQ(window->editor->GetText(), "kept");
        EXPECT_EQ(caption(), before);
        EXPECT_TRUE(window->FileName().empty());
    }
}

TEST_F(ScriptWindowTest, SaveAsTakesTheExtensionOfTheChosenFilter)
{
    struct Case
    {
        int filter;
        const char* typed;
        const char* written;
    };
    // Filter numbers start at 1. Filters 1 and 2 force their extension: x.txt with filter 1
    // becomes x.lua, and y becomes y.lua. Filter 3, all files, leaves the typed name alone, with
    // or without an extension.
    const Case cases[] = {
        {1, "x.txt", "x.lua"}, {1, "y", "y.lua"},     {2, "x.lua", "x.txt"},
        {3, "x.lua", "x.lua"}, {3, "noext", "noext"}, {3, "z.dat", "z.dat"},
    };
    for (const Case& c : cases) {
        dialogs.savePath = dir.file(c.typed);
        dialogs.saveFilter = c.filter;
        window->editor->SetText("print('saved')\n");
        window->actFileSaveAsExecute();
        const std::string written = dir.file(c.written);
        EXPECT_EQ(ReadFileBytes(written), "print('saved')\r\n")
            << c.typed << " with filter " << c.filter;
        EXPECT_EQ(window->FileName(), written);
        // The list is stored oldest first, so the newest entry is at the back; the menu shows it
        // the other way round.
        EXPECT_EQ(appSettings.ScriptWindow.MRU.back(), written);
        EXPECT_EQ(appSettings.ScriptWindow.LastDir, dir.path());
        EXPECT_FALSE(window->IsModified());
        // The first and the fourth case both write x.lua. Without the removal the fourth would
        // meet an existing file and bring up the overwrite question.
        unlink(written.c_str());
    }
    // The filter chosen last is offered again.
    EXPECT_EQ(dialogs.saveRequests.back().filterIndex, 3);
}

TEST_F(ScriptWindowTest, AfterSaveAsOpeningAnotherFileAsksNothing)
{
    type("local a = 1");
    dialogs.savePath = dir.file("first.lua");
    window->actFileSaveAsExecute();
    dialogs.openPath = file("second.lua");
    window->actFileOpenExecute();
    EXPECT_TRUE(dialogs.styledBoxes.empty());
    EXPECT_EQ(window->FileName(), dir.file("second.lua"));
}

TEST_F(ScriptWindowTest, OverwriteQuestionDefaultsToNoAndNoKeepsTheFile)
{
    const std::string path = file("exists.lua", "old\r\n");
    type("new");
    dialogs.savePath = path;
    dialogs.styledAnswer = Dialogs::kIdNo;
    window->actFileSaveAsExecute();
    ASSERT_EQ(dialogs.styledBoxes.size(), 1u);
    EXPECT_EQ(
        dialogs.styledBoxes[0].text,
        "File already exists, file will be overwritten.\r\nAre you sure you want to continue?");
    EXPECT_EQ(dialogs.styledBoxes[0].style, kOverwriteQuestion);
    EXPECT_EQ(ReadFileBytes(path), "old\r\n");
    // Answering No leaves the text unsaved, and the unnamed window does not take over the name
    // chosen in the dialog.
    EXPECT_TRUE(window->IsModified());
    EXPECT_TRUE(window->FileName().empty());
    // The recent list and the folder were updated before the question.
    EXPECT_EQ(appSettings.ScriptWindow.MRU.back(), path);
    EXPECT_EQ(appSettings.ScriptWindow.LastDir, dir.path());

    dialogs.styledAnswer = Dialogs::kIdYes;
    window->actFileSaveAsExecute();
    EXPECT_EQ(ReadFileBytes(path), "new\r\n");
    EXPECT_FALSE(window->IsModified());
}

TEST_F(ScriptWindowTest, FailedSaveIsShownAndTheTextStaysModified)
{
    const std::string missingFolder = dir.file("gone") + "/s.lua";
    type("important");
    dialogs.savePath = missingFolder;
    window->actFileSaveAsExecute();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(missingFolder), std::string::npos);
    EXPECT_NE(dialogs.boxes[0].text.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(window->IsModified());
    // The window takes over the name even though the write failed, and the star shows that the
    // text is still unsaved. The plain Save below therefore tries the same path again.
    EXPECT_EQ(caption(), "[s.lua *] - [" + dir.file("gone") + "] - LuaScript");

    // Save to the same name fails the same way and keeps the text too.
    window->actFileSaveExecute();
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(window->IsModified());
}

TEST_F(ScriptWindowTest, SaveQuestionGuardsEveryTextReplacement)
{
    struct Case
    {
        int answer;
        bool replaced;
        // Save dialogs that came up; Yes opens one even though start.lua already has a name.
        size_t saveDialogs;
    };
    const Case cases[] = {
        {Dialogs::kIdCancel, false, 0},
        {Dialogs::kIdNo, true, 0},
        {Dialogs::kIdYes, true, 1}, // a cancelled save dialog lets the action go on
    };
    const std::string other = file("other.lua", "other\n");
    for (const Case& c : cases) {
        window->OpenFile(file("start.lua", "start\n"));
        type("changed ");
        // Cleared only after the file is open and changed, so the counts below belong to
        // RecentFileClick alone.
        dialogs.styledBoxes.clear();
        dialogs.saveRequests.clear();
        dialogs.styledAnswer = c.answer;
        window->RecentFileClick(other);
        ASSERT_EQ(dialogs.styledBoxes.size(), 1u);
        EXPECT_EQ(dialogs.styledBoxes[0].text, "Save current file?");
        EXPECT_EQ(dialogs.styledBoxes[0].caption, "Current file not saved");
        EXPECT_EQ(dialogs.styledBoxes[0].style, kSaveQuestion);
        EXPECT_EQ(window->FileName() == other, c.replaced) << "answer " << c.answer;
        EXPECT_EQ(dialogs.saveRequests.size(), c.saveDialogs) << "answer " << c.answer;
    }
}

// A failed write is treated differently from a cancelled save dialog: after Yes the text was meant
// to be kept, so the example must not replace it when the file could not be written.
TEST_F(ScriptWindowTest, SaveThatFailsAfterTheQuestionKeepsTheText)
{
    type("unsaved work");
    dialogs.styledAnswer = Dialogs::kIdYes;
    dialogs.savePath = dir.file("gone") + "/w.lua";
    window->ExampleClick(0);
    EXPECT_EQ(window->editor->GetText(), "unsaved work");
    EXPECT_TRUE(window->IsModified());
}

TEST_F(ScriptWindowTest, MissingFileIsReportedButRemembered)
{
    window->editor->SetText("kept");
    const std::string missing = dir.file("missing.lua");
    window->OpenFile(missing);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "File doesn't exist.");
    EXPECT_EQ(dialogs.boxes[0].caption, caption());
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(window->editor->GetText(), "kept");
    // The path enters the recent list although nothing was loaded, and stays until the obsolete
    // entries are removed.
    EXPECT_EQ(appSettings.ScriptWindow.MRU, std::vector<AnsiString>{missing});
    window->RemoveObsoleteFilesClick();
    EXPECT_TRUE(appSettings.ScriptWindow.MRU.empty());

    // A folder cannot be loaded either; a FIFO is refused instead of read.
    window->OpenFile(dir.path());
    EXPECT_EQ(dialogs.boxes.back().text, "File doesn't exist.");
    // Opening a FIFO for reading normally blocks until something opens it for writing, and here
    // nothing does. A plain read would hang the window, so the load has to fail first.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    window->OpenFile(dir.file("fifo"));
    EXPECT_EQ(dialogs.boxes.back().text, "Failed to load data from file.");
    EXPECT_EQ(window->editor->GetText(), "kept");
}

TEST_F(ScriptWindowTest, RecentMenuNewestFirstWithItsCommands)
{
    window->UpdateMruMenu();
    EXPECT_EQ(recentMenu(),
              (std::vector<std::string>{"- empty -", "-", "Remove obsolete files", "Clear list"}));
    EXPECT_FALSE(recentItem("- empty -")->isEnabled());

    const std::string a = file("a.lua"), b = file("b.lua"), gone = dir.file("gone.lua"),
                      amp = file("x&y.lua");
    for (const std::string& p : {a, gone, b, amp})
        window->OpenFile(p);
    window->OpenFile(a); // moves to the top instead of appearing twice
    // The menu is rebuilt when the File menu is about to show. Opened in the order a, gone, b,
    // amp, a, the list reads a, amp, b, gone.
    emit window->miFile->aboutToShow();
    // Qt takes a single "&" in a menu text as the mark of a mnemonic, so it is doubled for
    // display. The path itself keeps one.
    const std::string ampShown = dir.path() + "/x&&y.lua";
    EXPECT_EQ(recentMenu(), (std::vector<std::string>{a, ampShown, b, gone, "-",
                                                      "Remove obsolete files", "Clear list"}));

    recentItem("Remove obsolete files")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(recentMenu(), (std::vector<std::string>{a, ampShown, b, "-", "Remove obsolete files",
                                                      "Clear list"}));

    // A recent item opens the path it stands for, "&" included.
    recentItem(ampShown)->trigger();
    EXPECT_EQ(window->FileName(), amp);

    recentItem("Clear list")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(recentMenu(),
              (std::vector<std::string>{"- empty -", "-", "Remove obsolete files", "Clear list"}));
    EXPECT_TRUE(appSettings.ScriptWindow.MRU.empty());
}

TEST_F(ScriptWindowTest, RecentListKeepsTheTwentyNewest)
{
    for (int i = 0; i < 25; i++)
        window->OpenFile(file("f" + std::to_string(i) + ".lua"));
    window->UpdateMruMenu();
    const std::vector<std::string> items = recentMenu();
    // The 20 paths are followed by the separator and the two commands. Index 0 is f24, so index 19
    // is f5, and f0 to f4 have dropped out.
    ASSERT_EQ(items.size(), 20u + 3u);
    EXPECT_EQ(items.front(), dir.file("f24.lua"));
    EXPECT_EQ(items[19], dir.file("f5.lua"));
}

TEST_F(ScriptWindowTest, OpenDialogStartsInTheLastFolderAndRemembersTheNewOne)
{
    TempDir other;
    appSettings.ScriptWindow.LastDir = dir.path();
    const std::string path = other.file("o.lua");
    ASSERT_TRUE(WriteFileBytes(path, "o\n"));
    dialogs.openPath = path;
    window->actFileOpenExecute();
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].initialDir, dir.path());
    EXPECT_EQ(appSettings.ScriptWindow.LastDir, other.path());
    EXPECT_EQ(window->FileName(), path);
}

TEST_F(ScriptWindowTest, OnlyTheFirstOfSeveralDroppedFilesOpens)
{
    struct Case
    {
        const char* where;
        bool onEditor;
    };
    // Qt delivers a drop to the widget under the pointer, and the editor's viewport is a different
    // target from the window. Both must open the file.
    for (const Case& c : {Case{"window", false}, Case{"editor", true}}) {
        // The name differs per round, so the second round cannot pass on the file the first one
        // left open.
        const std::string first = file(std::string("first_") + c.where + ".lua", "first\n");
        const std::string second = file("second.lua", "second\n");
        const std::string third = file("third.lua", "third\n");
        appSettings.ScriptWindow.MRU.clear();
        drop(c.onEditor ? edit()->viewport() : static_cast<QWidget*>(window.data()),
             {first, second, third});
        EXPECT_EQ(window->FileName(), first) << c.where;
        EXPECT_EQ(window->editor->GetText(), "first\r\n") << c.where;
        EXPECT_EQ(appSettings.ScriptWindow.MRU, std::vector<AnsiString>{first}) << c.where;
    }
}

TEST_F(ScriptWindowTest, DroppedLongPathIsOpenedWhole)
{
    // Deeper than 260 characters: a path cut there would name another file.
    std::string folder = dir.path();
    // mkdir creates one level at a time, so each pass adds a slash and 40 letters and makes that
    // folder. A 20-character start grows to 307 in seven passes.
    while (folder.size() < 300) {
        folder += "/" + std::string(40, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    const std::string path = folder + "/deep.lua";
    ASSERT_TRUE(WriteFileBytes(path, "deep\n"));
    drop(window, {path});
    EXPECT_EQ(window->FileName(), path);
    EXPECT_EQ(window->editor->GetText(), "deep\r\n");
}

TEST_F(ScriptWindowTest, CancelledQuestionKeepsTheDroppedFileOut)
{
    type("mine");
    dialogs.styledAnswer = Dialogs::kIdCancel;
    drop(window, {file("dropped.lua")});
    EXPECT_EQ(window->editor->GetText(), "mine");
    // The question comes before the recent list is touched, so a cancelled drop leaves no trace
    // there. A missing file, by contrast, is remembered.
    EXPECT_TRUE(appSettings.ScriptWindow.MRU.empty());
}

} // namespace
