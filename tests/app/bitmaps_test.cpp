/*
 * Runs Bitmaps on real widgets with pictures written into a temporary profile, to pin down when a
 * custom picture, the built-in icon or an arrow text is shown. Each test puts file names into the
 * global appSettings, calls LoadAll and then looks at icon colours, texts and the captured log.
 * Green is the built-in look, so any other colour must come from a file.
 */
#include "app/Bitmaps.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScopedLock.h"
#include "config/Settings.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

class BitmapsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Paths::SetProfileDir(profile.path());
        mkdir(profile.file("img").c_str(), 0700);
        appSettings = Settings();
        builtIn = QPixmap(16, 16);
        builtIn.fill(Qt::green);
        for (QToolButton* b : {&backspace, &mic, &speaker})
            b->setIcon(QIcon(builtIn));
        // The profile folder, the default settings and the green icons are all in place before
        // Bitmaps gets the widgets.
        bitmaps = std::make_unique<Bitmaps>(
            Bitmaps::Targets{&background, &backspace, &mic, &speaker, &toggle});
        // The callback is swapped under the log's mutex, so a thread that logs under the same lock
        // cannot meet it half assigned.
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
    }
    // The callback captures this fixture and appends to its string, so it has to go before the
    // fixture is destroyed.
    void TearDown() override
    {
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = nullptr;
    }

    // Saves a one-colour BMP in the img folder that SetUp made, since saving creates no folders. A
    // failed assertion here leaves only this helper, not the calling test.
    void picture(const char* name, Qt::GlobalColor color, int size = 16)
    {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(
            image.save(QString::fromStdString(profile.file(std::string("img/") + name)), "BMP"));
    }
    // One pixel from the middle is enough, because the test pictures have a single colour.
    static QRgb colourOf(const QAbstractButton& b)
    {
        return b.icon().pixmap(16, 16).toImage().pixel(8, 8);
    }
    // Counts over the whole log since SetUp, so a repeated load that logs nothing leaves the
    // number as it was.
    int count(const std::string& text) const
    {
        int n = 0;
        for (size_t p = logged.find(text); p != std::string::npos; p = logged.find(text, p + 1))
            n++;
        return n;
    }

    TempDir profile;
    QLabel background;
    QToolButton backspace, mic, speaker, toggle;
    QPixmap builtIn;
    // Declared after the widgets whose addresses it is given, so it is destroyed before them.
    std::unique_ptr<Bitmaps> bitmaps;
    std::string logged;
};

TEST_F(BitmapsTest, GlyphIsReplacedAndTheBuiltInOneComesBackWhenCleared)
{
    picture("bs.bmp", Qt::red);
    appSettings.frmMain.bitmaps.bmpBtnBackspace = "bs.bmp";
    bitmaps->LoadAll(true);
    EXPECT_EQ(colourOf(backspace), QColor(Qt::red).rgb());
    EXPECT_EQ(colourOf(mic), QColor(Qt::green).rgb());

    appSettings.frmMain.bitmaps.bmpBtnBackspace.clear();
    bitmaps->LoadAll(true);
    EXPECT_EQ(colourOf(backspace), QColor(Qt::green).rgb());
}

TEST_F(BitmapsTest, MissingGlyphIsLoggedOnceAndKeepsTheBuiltInLook)
{
    appSettings.frmMain.bitmaps.bmpBtnResetMicVolume = "nothere.bmp";
    bitmaps->LoadAll(true);
    // The second load has the same failed name, and the count of 1 below shows that it logs
    // nothing new.
    bitmaps->LoadAll(true);
    EXPECT_EQ(count("Failed to load nothere.bmp\n"), 1);
    EXPECT_EQ(colourOf(mic), QColor(Qt::green).rgb());
    // A changed name is tried again.
    appSettings.frmMain.bitmaps.bmpBtnResetMicVolume = "other.bmp";
    bitmaps->LoadAll(true);
    EXPECT_EQ(count("Failed to load other.bmp\n"), 1);
}

TEST_F(BitmapsTest, GlyphThatFailsAfterACustomOneFallsBackToTheBuiltIn)
{
    picture("sp.bmp", Qt::blue);
    appSettings.frmMain.bitmaps.bmpBtnResetSpeakerVolume = "sp.bmp";
    bitmaps->LoadAll(true);
    EXPECT_EQ(colourOf(speaker), QColor(Qt::blue).rgb());
    // The blue picture must not linger when its successor fails: the button goes back to green,
    // not to the last picture that worked.
    appSettings.frmMain.bitmaps.bmpBtnResetSpeakerVolume = "gone.bmp";
    bitmaps->LoadAll(true);
    EXPECT_EQ(colourOf(speaker), QColor(Qt::green).rgb());
}

TEST_F(BitmapsTest, BackgroundThatFailsIsTriedAgainAtTheNextApply)
{
    appSettings.frmMain.DialpadBackgroundImage = "bg.bmp";
    bitmaps->LoadAll(true);
    EXPECT_EQ(count("Failed to load dialpad background (" + profile.file("img/bg.bmp") + ")\n"), 1);
    EXPECT_TRUE(background.pixmap().isNull());
    // Same name as before, but now the file exists. Unlike a glyph's failure, the background's is
    // not remembered, so the next load picks it up.
    picture("bg.bmp", Qt::yellow, 40);
    bitmaps->LoadAll(true);
    EXPECT_EQ(background.pixmap().width(), 40);
    // Unchanged and loaded: not loaded again, even when the file goes.
    std::remove(profile.file("img/bg.bmp").c_str());
    bitmaps->LoadAll(true);
    // Still the one line from the first load: a new attempt on the removed file would have made it
    // 2.
    EXPECT_EQ(count("Failed to load dialpad background"), 1);
    EXPECT_EQ(background.pixmap().width(), 40);
}

TEST_F(BitmapsTest, ToggleShowsArrowsOrItsPictures)
{
    bitmaps->LoadAll(true);
    EXPECT_EQ(toggle.text().toStdString(), "<<");
    EXPECT_TRUE(toggle.icon().isNull());
    bitmaps->UpdateSpeedDialButton(false);
    EXPECT_EQ(toggle.text().toStdString(), ">>");

    picture("hide.bmp", Qt::red);
    appSettings.frmMain.bitmaps.bmpConsoleHide = "hide.bmp";
    appSettings.frmMain.bitmaps.bmpConsoleShow = "missing.bmp";
    bitmaps->LoadAll(true);
    EXPECT_TRUE(toggle.text().isEmpty());
    EXPECT_EQ(colourOf(toggle), QColor(Qt::red).rgb());
    // A missing file changes nothing: no "show" picture, so the arrow.
    bitmaps->UpdateSpeedDialButton(false);
    EXPECT_EQ(toggle.text().toStdString(), ">>");
    EXPECT_TRUE(toggle.icon().isNull());

    appSettings.frmMain.bitmaps.bmpConsoleHide.clear();
    bitmaps->LoadAll(true);
    EXPECT_EQ(toggle.text().toStdString(), "<<");
}

} // namespace
