#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "platform/Dialogs.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

namespace {

// Acts on the modal dialog once it is up (the real Qt dialogs block in exec).
void whenModalShows(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

}  // namespace

TEST(DialogsFilter, BarSeparatedPairsBecomeQtNameFilters)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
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
        if (!dlg) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        shownDir = dlg->directory().absolutePath();
        shownFilters = dlg->nameFilters();
        static_cast<QDialog*>(dlg)->accept();  // QFileDialog hides its override
    });
    std::string path;
    ASSERT_TRUE(Dialogs::Get().SaveFile(request, path));
    EXPECT_TRUE(wasFileDialog);
    EXPECT_EQ(path, dir.file("20240102_030405.log"));
    EXPECT_EQ(shownDir.toStdString(), dir.path());
    EXPECT_EQ(shownFilters, QStringList({"Log files (*.log)", "Any files (*)"}));
}

TEST(QtDialogs, CancelledSaveReturnsFalse)
{
    whenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    std::string path = "untouched";
    EXPECT_FALSE(Dialogs::Get().SaveFile(FileDialogRequest{}, path));
    EXPECT_EQ(path, "untouched");
}

TEST(QtDialogs, MessageBoxShowsPlainTextAndReportsTheButton)
{
    struct Case
    {
        Dialogs::Buttons buttons;
        QMessageBox::StandardButton press;  // NoButton: closed with Escape
        Dialogs::Answer answer;
    };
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
