/*
 * Drives the program's dialogs, both through a replaceable Dialogs object and with the real Qt
 * windows behind it. A real dialog blocks its caller, so each such test first schedules an action
 * with whenModalShows and then makes the call; the action runs inside the dialog's own event loop,
 * reads what is shown and closes it. What the action saw lands in local variables that are checked
 * once the call returns. The filter conversion and the swapping in of fakes are tested without
 * opening a window.
 */
#include "platform/Dialogs.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the modal dialog once it is up (the real Qt dialogs block in exec).
void whenModalShows(std::function<void(QWidget*)> act)
{
    // Allocated on the heap because it has to outlive this function: it fires later, from the
    // event loop that the dialog's exec runs.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        // No dialog is up yet, so the timer keeps running and looks again 5 ms later.
        if (!w)
            return;
        // Stopped before acting, so one call handles one dialog. The timer is inside its own
        // signal here, hence deleteLater rather than delete.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

} // namespace

TEST(DialogsFilter, BarSeparatedPairsBecomeQtNameFilters)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Each label and pattern pair becomes one Qt filter. Parentheses in the label are replaced by
    // the real pattern, so "Sounds (*.wav)" with "*.wav; *.mp3" gives "Sounds (*.wav *.mp3)".
    // "*.*" turns into "*", which also matches names without a dot, and a label with no pattern
    // gets "*" too.
    const Case cases[] = {
        {"", ""},
        {"Log files (*.log)|*.log|Text files (*.txt)|*.txt|Any files|*.*",
         "Log files (*.log);;Text files (*.txt);;Any files (*)"},
        {"CSV files (*.csv)|*.csv|All files (*.*)|*.*", "CSV files (*.csv);;All files (*)"},
        {"Images|*.bmp;*.png", "Images (*.bmp *.png)"},
        {"Sounds (*.wav)|*.wav; *.mp3", "Sounds (*.wav *.mp3)"},
        {"No pattern", "No pattern (*)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dialogs_QtFilter(c.in), c.out) << c.in;
}

TEST(Dialogs, InstalledFakeIsUsedAndRemovedAgain)
{
    Dialogs* qt = &Dialogs::Get();
    {
        // The fake takes over on construction and hands back on destruction to whichever object
        // was in use before, so fakes nest like a stack.
        FakeDialogs fake;
        EXPECT_EQ(&Dialogs::Get(), &fake);
        {
            FakeDialogs inner;
            EXPECT_EQ(&Dialogs::Get(), &inner);
        }
        EXPECT_EQ(&Dialogs::Get(), &fake);
    }
    EXPECT_EQ(&Dialogs::Get(), qt);
}

TEST(QtDialogs, SaveFileStartsInTheDirectoryAndAddsTheDefaultExtension)
{
    TempDir dir;
    FileDialogRequest request;
    request.initialDir = dir.path();
    // A full path without an extension; the ".log" in the expected result comes from defaultExt.
    request.fileName = dir.file("20240102_030405");
    request.defaultExt = "log";
    request.filter = "Log files (*.log)|*.log|Any files|*.*";
    request.confirmOverwrite = true;
    QString shownDir;
    QStringList shownFilters;
    bool wasFileDialog = false;
    whenModalShows([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        wasFileDialog = dlg != nullptr;
        // An unexpected dialog is still closed, because otherwise its exec would never return and
        // the test would hang instead of failing.
        if (!dlg) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        shownDir = dlg->directory().absolutePath();
        shownFilters = dlg->nameFilters();
        static_cast<QDialog*>(dlg)->accept(); // QFileDialog hides its override
    });
    std::string path;
    ASSERT_TRUE(Dialogs::Get().SaveFile(request, path));
    EXPECT_TRUE(wasFileDialog);
    EXPECT_EQ(path, dir.file("20240102_030405.log"));
    EXPECT_EQ(shownDir.toStdString(), dir.path());
    EXPECT_EQ(shownFilters, QStringList({"Log files (*.log)", "Any files (*)"}));
}

TEST(QtDialogs, SaveFileWithFilterTellsWhichFilterWasSelected)
{
    TempDir dir;
    FileDialogRequest request;
    request.initialDir = dir.path();
    request.fileName = dir.file("x.lua");
    request.filter = "Lua files (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*";
    const QString cwd = QDir::currentPath();
    // Filter numbers count from 1 in the order of the request, so 2 stands for the text files.
    for (int chosen : {1, 2, 3}) {
        whenModalShows([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            if (!dlg) {
                static_cast<QDialog*>(w)->reject();
                return;
            }
            // Qt's list counts from 0, hence the minus one.
            dlg->selectNameFilter(dlg->nameFilters().at(chosen - 1));
            // Named again after the filter change, so that "x.lua" is what gets accepted even
            // under the "*.txt" filter.
            dlg->selectFile(QString::fromStdString(dir.file("x.lua")));
            static_cast<QDialog*>(dlg)->accept();
        });
        std::string path;
        // Zero is outside the range 1 to 3, so a call that leaves the index alone fails the check.
        int filterIndex = 0;
        ASSERT_TRUE(Dialogs::Get().SaveFileWithFilter(request, path, filterIndex));
        EXPECT_EQ(filterIndex, chosen);
        EXPECT_EQ(path, dir.file("x.lua"));
        // Choosing a file elsewhere leaves the program's current folder.
        EXPECT_EQ(QDir::currentPath(), cwd);
    }
}

TEST(QtDialogs, CancelledSaveReturnsFalse)
{
    whenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // A recognisable value shows that cancelling leaves the caller's path as it was.
    std::string path = "untouched";
    EXPECT_FALSE(Dialogs::Get().SaveFile(FileDialogRequest{}, path));
    EXPECT_EQ(path, "untouched");
}

TEST(QtDialogs, MessageBoxShowsPlainTextAndReportsTheButton)
{
    struct Case
    {
        Dialogs::Buttons buttons;
        QMessageBox::StandardButton press; // NoButton: closed with Escape
        Dialogs::Answer answer;
    };
    // Closing without a button gives No where there is no Cancel button, and Cancel where there is
    // one.
    const Case cases[] = {
        {Dialogs::Buttons::YesNo, QMessageBox::Yes, Dialogs::Answer::Yes},
        {Dialogs::Buttons::YesNo, QMessageBox::No, Dialogs::Answer::No},
        {Dialogs::Buttons::YesNo, QMessageBox::NoButton, Dialogs::Answer::No},
        {Dialogs::Buttons::YesNoCancel, QMessageBox::NoButton, Dialogs::Answer::Cancel},
        {Dialogs::Buttons::OkCancel, QMessageBox::Ok, Dialogs::Answer::Ok},
        {Dialogs::Buttons::OkCancel, QMessageBox::Cancel, Dialogs::Answer::Cancel},
        {Dialogs::Buttons::Ok, QMessageBox::Ok, Dialogs::Answer::Ok},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so PlainText can only have come from the
        // box. With rich text the "<b>" in the message would be taken as markup instead of being
        // shown.
        Qt::TextFormat format = Qt::RichText;
        QString caption;
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                static_cast<QDialog*>(w)->reject();
                return;
            }
            format = box->textFormat();
            caption = box->windowTitle();
            // Rejecting the box ends it as Escape does, with no button clicked.
            if (c.press == QMessageBox::NoButton)
                box->reject();
            else
                box->button(c.press)->click();
        });
        Dialogs::Answer got = Dialogs::Get().MessageBox(nullptr, "<b>peer</b> text", "Caption",
                                                        c.buttons, Dialogs::Icon::Question);
        EXPECT_EQ(got, c.answer) << int(c.buttons) << " " << int(c.press);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(caption.toStdString(), "Caption");
    }
}

TEST(QtDialogs, StyledMessageBoxFollowsTheStyleFlags)
{
    struct Case
    {
        // Hexadecimal digits from the right: buttons, icon, default button. In 0x233 the first 3
        // gives Yes, No and Cancel, the next 3 the warning icon, and the 2 makes the third button,
        // Cancel, the default; a digit of 0 there means the first button.
        unsigned style;
        std::vector<QMessageBox::StandardButton> buttons; // shown, in order
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press; // NoButton: closed with Escape
        int result;
    };
    const Case cases[] = {
        {0x00,
         {QMessageBox::Ok},
         QMessageBox::Ok,
         QMessageBox::NoIcon,
         QMessageBox::Ok,
         Dialogs::kIdOk},
        {0x11,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Ok,
         QMessageBox::Critical,
         QMessageBox::NoButton,
         Dialogs::kIdCancel},
        {0x122,
         {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         QMessageBox::Retry,
         QMessageBox::Question,
         QMessageBox::Ignore,
         Dialogs::kIdIgnore},
        {0x233,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Cancel,
         QMessageBox::Warning,
         QMessageBox::Yes,
         Dialogs::kIdYes},
        {0x144,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::No,
         QMessageBox::Information,
         QMessageBox::No,
         Dialogs::kIdNo},
        {0x05,
         {QMessageBox::Retry, QMessageBox::Cancel},
         QMessageBox::Retry,
         QMessageBox::NoIcon,
         QMessageBox::Retry,
         Dialogs::kIdRetry},
    };
    for (const Case& c : cases) {
        std::vector<QMessageBox::StandardButton> shown;
        // No row expects NoButton, so a box without a default button fails the check.
        QMessageBox::StandardButton def = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                static_cast<QDialog*>(w)->reject();
                return;
            }
            for (QAbstractButton* b : box->buttons())
                shown.push_back(box->standardButton(b));
            if (box->defaultButton())
                def = box->standardButton(box->defaultButton());
            icon = box->icon();
            if (c.press == QMessageBox::NoButton)
                box->reject();
            else
                box->button(c.press)->click();
        });
        const int got = Dialogs::Get().StyledMessageBox(nullptr, "text", "Caption", c.style);
        EXPECT_EQ(got, c.result) << std::hex << c.style;
        // Qt arranges buttons by the platform's conventions, so both lists are sorted and the
        // comparison covers which buttons are shown, not where.
        std::sort(shown.begin(), shown.end());
        std::vector<QMessageBox::StandardButton> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << std::hex << c.style;
        EXPECT_EQ(def, c.defaultButton) << std::hex << c.style;
        EXPECT_EQ(icon, c.icon) << std::hex << c.style;
    }
}

TEST(QtDialogs, InputQueryReturnsTheEntryOnlyWhenConfirmed)
{
    for (bool confirm : {true, false}) {
        QString label;
        whenModalShows([&](QWidget* w) {
            auto* dlg = qobject_cast<QInputDialog*>(w);
            if (!dlg) {
                static_cast<QDialog*>(w)->reject();
                return;
            }
            label = dlg->labelText();
            // Typed in both passes, so the cancelled one proves that an entry already made is
            // thrown away.
            dlg->setTextValue("typed");
            if (confirm)
                dlg->accept();
            else
                dlg->reject();
        });
        // Passed in and out by the same variable: it becomes "typed" on confirmation and stays
        // "initial" otherwise.
        std::string value = "initial";
        EXPECT_EQ(Dialogs::Get().InputQuery(nullptr, "Caption", "Prompt", value), confirm);
        EXPECT_EQ(value, confirm ? "typed" : "initial");
        EXPECT_EQ(label.toStdString(), "Prompt");
    }
}
