/*
 * Checks the log window from the text handed to it up to what its controls show. OnLog and
 * AddEntry put text in a queue from whichever thread logs, and the handler of tmrUpdate moves it
 * into the read-only text box, where a line limit applies. Most tests call that handler directly
 * through tick() instead of waiting for the timer. The later tests attach the window to the shared
 * CLog, where the callback has to be gone before the window is, and check its controls against the
 * global appSettings. Both are process-wide, so the fixtures reset them around each test.
 */
#include "app/FormLog.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScopedLock.h"
#include "config/Settings.h"
#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"
#include "tests/support/CommandDrain.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

class FormLogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Drops the log object an earlier test may have left, together with its open file and its
        // callback, before the window is made.
        CLog::Instance()->Close();
        CLog::Destroy();
        form = std::make_unique<TfrmLog>();
    }
    void TearDown() override
    {
        // The window goes first: its destructor takes its own callback out of the log, so the log
        // should still be the one it was attached to.
        form.reset();
        CLog::Destroy();
    }

    // A missing control is reported here, but the null pointer is still returned, because ASSERT
    // can't be used in a function that returns a value. Tests that go on to use the pointer may
    // assert it again.
    template <class T> T* child(const char* name)
    {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPlainTextEdit* redMain() { return child<QPlainTextEdit>("redMain"); }
    std::string shown() { return redMain()->toPlainText().toStdString(); }
    // Runs the timer's handler at once on the calling thread, so a test moves the queued lines
    // exactly when it wants to.
    void tick() { form->tmrUpdateTimer(); }
    // Makes one OnLog call per line, both ends included; linesText() gives the text expected for
    // the same range.
    void queueLines(int from, int to)
    {
        for (int i = from; i <= to; i++)
            form->OnLog(("line " + std::to_string(i) + "\n").c_str());
    }
    void sendKey(QWidget* to, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Delivered before the call returns, so the effect can be checked on the next line. A key
        // the control does not accept travels on to its parents, as a real one does.
        QApplication::sendEvent(to, &press);
    }

    std::unique_ptr<TfrmLog> form;
};

std::string linesText(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; i++)
        s += "line " + std::to_string(i) + "\n";
    return s;
}

} // namespace

TEST_F(FormLogTest, ControlsCarryTheirNamesAndTexts)
{
    EXPECT_EQ(form->windowTitle().toStdString(), "Log");
    EXPECT_EQ(form->size(), QSize(635, 294));
    EXPECT_EQ(form->minimumSize(), QSize(200, 80));
    EXPECT_EQ(form->maxUiLogLines.load(), 1000u);

    EXPECT_TRUE(redMain()->isReadOnly());
    EXPECT_EQ(child<QPushButton>("btnClear")->text().toStdString(), "Clear");
    EXPECT_NE(child<QWidget>("pnlBottom"), nullptr);
    struct Box
    {
        const char* name;
        const char* text;
        bool checked;
    };
    const Box boxes[] = {
        {"chbAutoScroll", "Auto Scroll", true},
        {"chbLogMessages", "Log received and transmitted SIP messages", false},
        {"chbLogToFile", "Log to file", false},
    };
    for (const Box& b : boxes) {
        QCheckBox* box = child<QCheckBox>(b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), b.text);
        EXPECT_EQ(box->isChecked(), b.checked) << b.name;
    }
    QMenu* menu = child<QMenu>("pmenuRichEdit");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->objectName().toStdString(), "miCopy");
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "&Copy");
    EXPECT_EQ(menu->actions()[1]->objectName().toStdString(), "miSaveToFile");
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "Save to file");
    QTimer* timer = child<QTimer>("tmrUpdate");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 500);
}

// The window wakes for lines only: no period runs while nothing is logged;
// the first line (from any thread) starts the half-second wait, the lines
// after it join that move, and the timer runs again only for the next line.
TEST_F(FormLogTest, TimerRunsOnlyWhileLinesWait)
{
    QTimer* timer = child<QTimer>("tmrUpdate");
    ASSERT_NE(timer, nullptr);
    // Runs whatever the constructor may have posted, so a timer started late would show up here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer->isActive());

    std::thread([this] { queueLines(1, 3); }).join();
    // A QTimer can't be started from another thread, so the start has to reach the GUI thread
    // first. Without running the events the timer would still look idle.
    QCoreApplication::processEvents();
    EXPECT_TRUE(timer->isActive());
    // The timer has to stop by itself after it has fired; a repeating one would stay active and
    // fail here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 5000));
    EXPECT_EQ(shown(), linesText(1, 3));
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer->isActive());

    queueLines(4, 4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(timer->isActive());
}

// With a limit of 3 and ten lines the last three, 8 to 10, remain; a limit of 0 shows nothing.
// Each case gets a new window, so text from the previous limit can't mix in.
TEST_F(FormLogTest, QueueAndWindowKeepAtMostTheLineLimit)
{
    struct Case
    {
        unsigned limit;
        int entries;
        std::string expected;
    };
    const Case cases[] = {
        {3, 10, linesText(8, 10)},
        {0, 10, ""},
        {1, 1, linesText(1, 1)},
        {1000, 10, linesText(1, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        form = std::make_unique<TfrmLog>();
        form->maxUiLogLines = c.limit;
        queueLines(1, c.entries);
        tick();
        EXPECT_EQ(shown(), c.expected);
        // Another tick with nothing queued changes nothing.
        tick();
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(FormLogTest, LimitCountsTextLinesAcrossTicks)
{
    form->maxUiLogLines = 3;
    form->OnLog("a\nb\n");
    tick();
    EXPECT_EQ(shown(), "a\nb\n");
    form->OnLog("c\nd\n"); // one entry, two lines
    tick();
    // Four lines are there after the second entry, one more than the limit, so "a" goes. The entry
    // without a line end below counts as a line too and pushes out "b".
    EXPECT_EQ(shown(), "b\nc\nd\n");
    form->OnLog("no line end");
    tick();
    EXPECT_EQ(shown(), "c\nd\nno line end");
}

// A long run of SIP traces: the text keeps only the last lines, and
// nothing (no undo history) holds on to those it dropped.
TEST_F(FormLogTest, LongTrafficKeepsOnlyTheLineLimitAndNoHistory)
{
    form->maxUiLogLines = 200;
    // Each trace has five line breaks, the empty line at its end included. One round of 100 traces
    // is 500 lines, well over the limit of 200, so every tick has to drop text.
    const std::string trace =
        "INVITE sip:100@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5060\r\n"
        "To: <sip:100@127.0.0.1>\r\nContent-Length: 0\r\n\r\n";
    QTextDocument* document = redMain()->document();
    for (int round = 0; round < 60; round++) {
        // Clearing halfway checks that emptying the box leaves no undo step behind either.
        if (round == 30)
            child<QPushButton>("btnClear")->click();
        for (int i = 0; i < 100; i++)
            form->OnLog(trace.c_str());
        tick();
        // The limit plus the empty line after the last break.
        ASSERT_LE(document->blockCount(), 201) << "round " << round;
        ASSERT_FALSE(document->isUndoAvailable()) << "round " << round;
        ASSERT_EQ(document->availableUndoSteps(), 0) << "round " << round;
    }
    EXPECT_EQ(redMain()->toPlainText().count('\n'), 200);
    EXPECT_TRUE(shown().ends_with("Content-Length: 0\n\n")) << shown();
}

// Three lines under a limit of 2 leave the last two. If "\r" and "\n" each made a break, empty
// lines would show up and use up the limit.
TEST_F(FormLogTest, CrLfIsOneLineBreak)
{
    form->maxUiLogLines = 2;
    form->OnLog("INVITE sip:a@b SIP/2.0\r\nVia: x\r\nTo: y\r\n");
    tick();
    EXPECT_EQ(shown(), "Via: x\nTo: y\n");
}

// Text taken as HTML would lose its tags and turn "&amp;" into "&", so the comparison with the
// unchanged input would fail.
TEST_F(FormLogTest, LinesAreShownAsPlainText)
{
    form->OnLog("<b>bold</b> &amp; <a href=\"x\">link</a>\n");
    tick();
    EXPECT_EQ(shown(), "<b>bold</b> &amp; <a href=\"x\">link</a>\n");
}

TEST_F(FormLogTest, EntriesKeepTheirColour)
{
    form->AddEntry(RgbColor(200, 10, 20), "red\n");
    form->OnLog("window text\n");
    tick();
    QTextBlock block = redMain()->document()->firstBlock();
    ASSERT_EQ(block.text().toStdString(), "red");
    // The first fragment of a block is its first run of characters with one format, here the whole
    // line.
    QTextCharFormat red = block.begin().fragment().charFormat();
    EXPECT_EQ(red.foreground().color(), QColor(200, 10, 20));
    QTextCharFormat plain = block.next().begin().fragment().charFormat();
    // Lines from OnLog carry no colour of their own, not even black, so they follow the palette of
    // the window.
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));
}

TEST_F(FormLogTest, ClearKeepsLinesQueuedSinceTheLastTick)
{
    queueLines(1, 2);
    tick();
    queueLines(3, 4);
    child<QPushButton>("btnClear")->click();
    EXPECT_EQ(shown(), "");
    tick();
    EXPECT_EQ(shown(), linesText(3, 4));
}

// The empty name stands for the window itself. The letter sent first shows that the window does
// not hide on just any key, and each round shows it again because Escape has hidden it.
TEST_F(FormLogTest, EscapeHidesTheWindowWhicheverControlHasTheKey)
{
    const char* targets[] = {"", "redMain", "btnClear", "chbAutoScroll", "chbLogToFile"};
    for (const char* name : targets) {
        SCOPED_TRACE(name);
        form->show();
        ASSERT_TRUE(form->isVisible());
        QWidget* to = *name ? child<QWidget>(name) : form.get();
        sendKey(to, Qt::Key_A);
        EXPECT_TRUE(form->isVisible());
        sendKey(to, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    }
}

// Closing hides the window without ending its work: queued lines still start the timer and are
// there when it is shown again.
TEST_F(FormLogTest, ClosedWindowKeepsCollectingLines)
{
    form->show();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    queueLines(1, 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QTimer>("tmrUpdate")->isActive());
    tick();
    form->show();
    EXPECT_EQ(shown(), linesText(1, 2));
}

TEST_F(FormLogTest, AutoScrollFollowsNewLinesOtherwiseTheViewStays)
{
    // The window has to be shown for the text box to get its real size; the scroll range depends
    // on it.
    form->show();
    QScrollBar* bar = redMain()->verticalScrollBar();
    queueLines(1, 200);
    tick();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    child<QCheckBox>("chbAutoScroll")->setChecked(false);
    // 0 is the very top, 50 a place in the middle. The text grows from 200 to 400 lines, below the
    // default limit of 1000, so no line is dropped above the view. The maximum stays greater than
    // the position, so the view is not simply standing at the end.
    for (int top : {0, 50}) {
        SCOPED_TRACE(top);
        bar->setValue(top);
        queueLines(1, 100);
        tick();
        EXPECT_EQ(bar->value(), top);
        EXPECT_GT(bar->maximum(), top);
    }

    child<QCheckBox>("chbAutoScroll")->setChecked(true);
    queueLines(1, 10);
    tick();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(FormLogTest, SelectionSurvivesATickWithoutAutoScroll)
{
    child<QCheckBox>("chbAutoScroll")->setChecked(false);
    queueLines(1, 3);
    tick();
    QTextCursor c = redMain()->textCursor();
    c.setPosition(2);
    c.setPosition(9, QTextCursor::KeepAnchor);
    redMain()->setTextCursor(c);
    queueLines(4, 5);
    tick();
    EXPECT_EQ(redMain()->textCursor().selectedText().toStdString(), "ne 1"
                                                                    "\u2029"
                                                                    "li");
}

TEST_F(FormLogTest, CopyPutsTheSelectionOnTheClipboard)
{
    queueLines(1, 3);
    tick();
    QClipboard* clip = QGuiApplication::clipboard();

    QTextCursor c = redMain()->textCursor();
    // Position 5 is the "1" of the first line and 12 lies behind "line " of the second, so the
    // copy spans a line break and has to come out with "\n".
    c.setPosition(5);
    c.setPosition(12, QTextCursor::KeepAnchor);
    redMain()->setTextCursor(c);
    child<QAction>("miCopy")->trigger();
    EXPECT_EQ(clip->text().toStdString(), "1\nline ");

    clip->setText("before");
    // Copy without a selection empties the clipboard instead of leaving the earlier text on it.
    c.clearSelection();
    redMain()->setTextCursor(c);
    child<QAction>("miCopy")->trigger();
    EXPECT_EQ(clip->text().toStdString(), "");
}

TEST_F(FormLogTest, SaveWritesEveryLineToTheChosenFile)
{
    TempDir dir;
    FakeDialogs dialogs;
    queueLines(1, 2);
    form->OnLog("last without end");
    tick();

    // Cancelled: nothing written, no box.
    child<QAction>("miSaveToFile")->trigger();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    // A reference into the vector, used up before the second request is added, since that may move
    // the elements.
    const FileDialogRequest& asked = dialogs.saveRequests[0];
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}$")
                    .match(QString::fromStdString(asked.fileName))
                    .hasMatch())
        << asked.fileName;
    EXPECT_EQ(asked.defaultExt, "log");
    EXPECT_EQ(asked.filter, "Log files (*.log)|*.log|Text files (*.txt)|*.txt|Any files|*.*");
    EXPECT_TRUE(asked.confirmOverwrite);

    form->saveDialogInitialDir = dir.path();
    dialogs.savePath = dir.file("saved.log");
    ASSERT_TRUE(WriteFileBytes(dialogs.savePath, "old content that is longer"));
    child<QAction>("miSaveToFile")->trigger();
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    const std::string& proposed = dialogs.saveRequests[1].fileName;
    EXPECT_EQ(proposed.substr(0, dir.path().size() + 1), dir.path() + "/");
    // The proposed name is the folder, a slash and the 15 characters of date and time; the
    // extension is passed separately.
    EXPECT_EQ(proposed.size(), dir.path().size() + 1 + 15);
    // The line breaks are written as CRLF, and the last line gets one although it was logged
    // without.
    EXPECT_EQ(ReadFileBytes(dialogs.savePath), "line 1\r\nline 2\r\nlast without end\r\n");
    EXPECT_TRUE(dialogs.boxes.empty());
    struct stat st
    {
    };
    ASSERT_EQ(0, stat(dialogs.savePath.c_str(), &st));
    // The mask keeps the permission bits: the owner can read and write, nobody else can, as SIP
    // traces may hold private data.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FormLogTest, FailedSaveIsReportedAndLogged)
{
    TempDir dir;
    FakeDialogs dialogs;
    std::vector<std::string> logged;
    // Collects what is logged during the save. The window is not attached in this test, so the
    // callback is free to use.
    CLog::Instance()->callbackLog = [&](const char* t) { logged.push_back(t); };
    queueLines(1, 1);
    tick();
    // The folder in the path does not exist, so the file can't be created. Both the message box
    // and the log line have to name the path.
    dialogs.savePath = dir.file("missing-dir/saved.log");
    child<QAction>("miSaveToFile")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(dialogs.savePath), std::string::npos);
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Error);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(dialogs.savePath), std::string::npos);
    CLog::Instance()->callbackLog = nullptr;
}

// Attaching does not replay earlier lines. LOG formats its arguments before the window sees the
// text.
TEST_F(FormLogTest, OnlyLinesAfterAttachingReachTheWindow)
{
    LOG("before attaching\n");
    form->AttachToLog();
    LOG("after %s\n", "attaching");
    tick();
    EXPECT_EQ(shown(), "after attaching\n");
}

TEST_F(FormLogTest, DestroyedWindowIsNoLongerCalled)
{
    form->AttachToLog();
    // A copy of the callback held elsewhere (an instance that was destroyed
    // while a thread still used it) must not reach the dead window either.
    CLog::Callback copy = form->LogCallback();
    form.reset();
    EXPECT_FALSE(CLog::Instance()->callbackLog);
    LOG("nobody listens\n");
    {
        // The braces end the lock before the next LOG call, so the test thread does not hold the
        // mutex any longer than this one call.
        ScopedLock<Mutex> lock(CLog::LogMutex());
        copy("nobody listens either\n");
    }

    // A callback of someone else stays installed.
    int calls = 0;
    // The destructor may remove just a callback that the window itself installed. This window was
    // not attached, so the counter still has to hear the line.
    CLog::Instance()->callbackLog = [&](const char*) { calls++; };
    form = std::make_unique<TfrmLog>();
    form.reset();
    LOG("still heard\n");
    EXPECT_EQ(calls, 1);
    CLog::Instance()->callbackLog = nullptr;
}

TEST_F(FormLogTest, LinesFromManyThreadsArriveCompleteAndInOrder)
{
    // Far above the 6 * 300 = 1800 lines printed here, so none is lost to the limit and the count
    // at the end can be exact.
    form->maxUiLogLines = 100000;
    form->AttachToLog();
    const int threads = 6, lines = 300;
    std::atomic<int> running{threads};
    std::vector<std::thread> pool;
    // t is captured by value, as the loop changes it while the threads run; the counter is shared
    // and therefore taken by reference.
    for (int t = 0; t < threads; t++)
        pool.emplace_back([t, &running] {
            for (int i = 0; i < lines; i++)
                LOG("t%d %d\n", t, i);
            running--;
        });
    // The GUI thread drains while they print.
    while (running > 0)
        tick();
    for (auto& th : pool)
        th.join();
    // Lines queued after the last tick of the loop are still waiting; once all threads are joined,
    // one more tick brings them in.
    tick();

    // The next number expected from each thread. Lines of different threads may mix in any way,
    // but those of one thread have to come as 0, 1, 2 and so on, so a lost, doubled or swapped
    // line shows at once.
    std::vector<int> next(threads, 0);
    int count = 0;
    for (const QString& line : redMain()->toPlainText().split('\n', Qt::SkipEmptyParts)) {
        int t = -1, i = -1;
        ASSERT_EQ(2, sscanf(line.toStdString().c_str(), "t%d %d", &t, &i)) << line.toStdString();
        ASSERT_TRUE(t >= 0 && t < threads);
        ASSERT_EQ(i, next[t]);
        next[t]++;
        count++;
    }
    EXPECT_EQ(count, threads * lines);
}

namespace {

// The global settings, the command queue and the log file as each test
// leaves them are put back afterwards.
class FormLogSettingsTest : public FormLogTest
{
  protected:
    void SetUp() override
    {
        // Saved before the window is built, so what is put back later is the state from before the
        // test.
        saved = appSettings;
        DrainCommands();
        FormLogTest::SetUp();
    }
    void TearDown() override
    {
        // The window is destroyed before the settings are put back, so none of its handlers can
        // store or queue anything afterwards.
        FormLogTest::TearDown();
        CLog::Instance()->Close();
        DrainCommands();
        appSettings = saved;
        Paths::SetExecutablePath("");
    }

    Settings saved;
};

} // namespace

// A click on these boxes stores a setting and queues a command, so setting them from the settings
// must not take the same path. The copy is made just before UpdateUi to catch any write back.
TEST_F(FormLogSettingsTest, UpdateUiShowsTheSettingsWithoutChangingThem)
{
    struct Case
    {
        bool logMessages;
        bool logToFile;
        const char* fontName;
        int size;
        unsigned style;
    };
    const Case cases[] = {
        {true, false, "DejaVu Sans Mono", 11, Font::STYLE_BOLD},
        {false, true, "Courier New", 8, Font::STYLE_ITALIC | Font::STYLE_UNDERLINE},
        {true, true, "Monospace", 14,
         Font::STYLE_BOLD | Font::STYLE_ITALIC | Font::STYLE_UNDERLINE},
        {false, false, "Courier New", 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontName);
        appSettings.uaConf.logMessages = c.logMessages;
        appSettings.Logging.LogToFile = c.logToFile;
        appSettings.Logging.ConsoleFont.name = c.fontName;
        appSettings.Logging.ConsoleFont.size = c.size;
        appSettings.Logging.ConsoleFont.style = c.style;
        Settings before = appSettings;
        form->UpdateUi();
        EXPECT_EQ(child<QCheckBox>("chbLogMessages")->isChecked(), c.logMessages);
        EXPECT_EQ(child<QCheckBox>("chbLogToFile")->isChecked(), c.logToFile);
        QFont font = redMain()->font();
        // The family asked for, not the one the system picks in its place, so the test does not
        // need these fonts installed.
        EXPECT_EQ(font.families().value(0).toStdString(), c.fontName);
        EXPECT_EQ(font.pointSize(), c.size);
        EXPECT_EQ(font.bold(), (c.style & Font::STYLE_BOLD) != 0);
        EXPECT_EQ(font.italic(), (c.style & Font::STYLE_ITALIC) != 0);
        EXPECT_EQ(font.underline(), (c.style & Font::STYLE_UNDERLINE) != 0);
        // Showing the state is no click: nothing stored, nothing queued,
        // no log file opened.
        EXPECT_TRUE(appSettings == before);
        EXPECT_TRUE(DrainCommands().empty());
    }
}

// The window was built in SetUp, before the setting changed, and UpdateUi is not called here, so
// the tick can come from showing alone.
TEST_F(FormLogSettingsTest, ShowingTheWindowReadsTheSettings)
{
    appSettings.uaConf.logMessages = true;
    form->show();
    EXPECT_TRUE(child<QCheckBox>("chbLogMessages")->isChecked());
}

// The name is set after the window was built and still reaches the line, because it goes into the
// character format of the new text rather than just the font of the box.
TEST_F(FormLogSettingsTest, NewLinesUseTheConsoleFontName)
{
    appSettings.Logging.ConsoleFont.name = "DejaVu Sans Mono";
    form->OnLog("x\n");
    tick();
    QTextCharFormat format = redMain()->document()->firstBlock().begin().fragment().charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList({"DejaVu Sans Mono"}));
}

TEST_F(FormLogSettingsTest, SipTraceBoxStoresTheSettingAndQueuesTheCommand)
{
    QCheckBox* box = child<QCheckBox>("chbLogMessages");
    // The box starts unchecked, so the first click switches on and the second off. Draining after
    // each click makes sure that one click queues exactly one command.
    for (bool expected : {true, false}) {
        box->click();
        EXPECT_EQ(appSettings.uaConf.logMessages, expected);
        std::vector<Command> queued = DrainCommands();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].type, Command::SET_MSG_LOGGING);
        EXPECT_EQ(queued[0].state, expected);
    }
}

TEST_F(FormLogSettingsTest, LogToFileBoxStoresTheSettingAndOpensTheLogFile)
{
    TempDir dir;
    // Kept to put the profile folder back at the end; the executable path is reset by the
    // fixture's TearDown.
    AnsiString profile = Paths::GetProfileDir();
    Paths::SetExecutablePath(dir.file("vorn"));
    Paths::SetProfileDir(dir.path());
    // The log file lies in the profile folder and takes its name from the executable. Checked
    // before the first click, so that the test does not write to a log elsewhere.
    ASSERT_EQ(Paths::GetLogFile(), dir.file("vorn.log"));
    QCheckBox* box = child<QCheckBox>("chbLogToFile");

    box->click();
    EXPECT_TRUE(appSettings.Logging.LogToFile);
    LOG("to the file\n");
    box->click();
    EXPECT_FALSE(appSettings.Logging.LogToFile);
    LOG("not to the file\n");
    // Both clicks work at once: the line logged while the box was on is in the file with a CRLF
    // ending, the one after the second click is not.
    EXPECT_EQ(ReadFileBytes(dir.file("vorn.log")), "to the file\r\n");
    Paths::profileDir = profile;
}
