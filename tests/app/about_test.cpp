/*
 * Checks the About dialog by building it on a temporary profile and reading or clicking its
 * widgets directly. The fixture replaces the dialog's URL opener with one that records each
 * address, so the click tests compare the recorded list and launch nothing. Closing is tested
 * through the modal loop itself, with the input queued beforehand.
 */
#include "app/Application.h"
#include "app/FormAbout.h"
#include "config/Paths.h"
#include "config/Utilities.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <regex>

namespace {

class AboutTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Paths::SetProfileDir(profile.path());
        Application::SetTitle("Reception phone");
        about = std::make_unique<TfrmAbout>();
        // Returning true reports the address as opened. The lambda writes to this fixture's list,
        // which each test starts with empty.
        about->openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }

    TempDir profile;
    std::unique_ptr<TfrmAbout> about;
    std::vector<QUrl> opened;
};

TEST_F(AboutTest, ShowsTitleVersionBuildAndPlaces)
{
    EXPECT_EQ(about->windowTitle().toStdString(), "About");
    EXPECT_EQ(about->ProductName->text().toStdString(), "Reception phone");
    EXPECT_EQ(about->lblVersion->text().toStdString(), GetFileVersion(Paths::GetExecutablePath()));
    // Guards the comparison above, which would also hold if both versions were empty.
    EXPECT_FALSE(about->lblVersion->text().isEmpty());
    EXPECT_TRUE(
        std::regex_match(about->lblBuildTimestamp->text().toStdString(),
                         std::regex("[A-Z][a-z]{2} [0-9]{2} [0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << about->lblBuildTimestamp->text().toStdString();
    EXPECT_EQ(about->lblMemoryCheckValue->text().toStdString(), "NO");
    EXPECT_EQ(about->lblDebugBuildValue->text().toStdString(), "NO");
    EXPECT_EQ(about->lblExeLocation->text().toStdString(), Paths::GetExecutablePath());
    EXPECT_EQ(about->lblProfileDirLocation->text().toStdString(), profile.path());
    EXPECT_EQ(about->OKButton->text().toStdString(), "OK");
    EXPECT_TRUE(about->Memo->isReadOnly());
}

TEST_F(AboutTest, BuildTimestampPadsTheDay)
{
    // The compiler's __DATE__ form pads a one-digit day with a space, so "Dec  9 2026" has two
    // spaces and must come out as "Dec 09 2026"; a two-digit day stays as it is.
    EXPECT_EQ(TfrmAbout::BuildTimestamp("Dec  9 2026", "07:05:01"), "Dec 09 2026, 07:05:01");
    EXPECT_EQ(TfrmAbout::BuildTimestamp("Mar 19 2025", "23:59:59"), "Mar 19 2025, 23:59:59");
}

TEST_F(AboutTest, LicencesOfTheLinkedLibrariesUnderFramedHeadings)
{
    const std::string text = about->Memo->toPlainText().toStdString();
    for (const char* library : {"libre", "Qt 6", "PortAudio", "speex", "GSM 06.10", "WebRTC", "Lua",
                                "Expat", "QScintilla", "jsoncpp", "Opus"})
        EXPECT_NE(text.find(library), std::string::npos) << library;
    // The line below the heading must be exactly four signs, as long as "Qt 6", because a newline
    // follows it. The search would accept a longer line above.
    EXPECT_NE(text.find("====\nQt 6\n====\n"), std::string::npos);
}

TEST_F(AboutTest, LocationLabelsOpenTheFoldersNotTheExecutable)
{
    QTest::mouseClick(about->lblExeLocation, Qt::LeftButton);
    QTest::mouseClick(about->lblProfileDirLocation, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    // The label shows the executable's full path, yet the click must yield its directory; the
    // profile label's path is a folder already and is opened unchanged.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(Paths::GetExecutableDir())));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QString::fromStdString(profile.path())));
}

TEST_F(AboutTest, LinkLabelOpensOnlyWebAddresses)
{
    about->lblInfo2->setText("https://example.org/docs");
    about->lblInfo2Click(about->lblInfo2);
    about->lblInfo2->setText("/usr/bin/xterm");
    about->lblInfo2Click(about->lblInfo2);
    // The sender here is the dialog, not a label. With the file path refused as well, only the
    // first of the three calls may leave an entry.
    about->lblInfo2Click(about.get());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), "https://example.org/docs");
}

TEST_F(AboutTest, EscapeAndOkCloseTheDialog)
{
    for (bool escape : {true, false}) {
        // exec() blocks until the dialog closes, so the input is queued first and runs once its
        // event loop starts. Capturing the loop variable by reference works because exec() returns
        // within the same iteration.
        QTimer::singleShot(0, about.get(), [&] {
            if (escape)
                QTest::keyClick(about.get(), Qt::Key_Escape);
            else
                about->OKButton->click();
        });
        // Both rounds run the same dialog object, so the second also shows that it can be opened
        // again after a rejection.
        const int result = about->exec();
        EXPECT_EQ(result, escape ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_FALSE(about->isVisible());
    }
}

} // namespace
