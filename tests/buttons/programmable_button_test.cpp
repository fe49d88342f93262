/*
 * Drives single TProgrammableButton widgets through configuration, scaling, lamp and presence
 * states, image loading and mouse input, and checks the result on their labels, geometry and
 * pixels. A typical test puts a button on the fixture's parent widget, passes a ButtonConf to
 * SetConfig, calls the method of interest and then reads lblCaption, lblCaption2, imgIcon or the
 * state fields. Lamp states are told apart by the plain colour of the bitmap shown for them. The
 * parent is never shown, so events go straight to the button and drawing is examined through
 * grab().
 */
#include "buttons/ButtonConf.h"
#include "buttons/ui/ProgrammableButton.h"
#include "tests/buttons/ButtonImages.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ProgrammableButtonTest : public ::testing::Test
{
  protected:
    // Declared before the parent widget, so it is constructed first and destroyed last. Buttons
    // are locals of the test bodies and are gone before either of them.
    ButtonImages images;
    QWidget parent;
};

// The main window configures first, then scales everything once.
TEST_F(ProgrammableButtonTest, SizesBeforeAndAfterTheOneTimeScaling)
{
    // The scale of 150 is given here, yet the first SetConfig still yields unscaled sizes: height
    // 32 and caption x 20. ScaleBy then turns them into 32 * 150 / 100 = 48 and 20 * 150 / 100 =
    // 30.
    TProgrammableButton btn(&parent, 150);
    ButtonConf conf;
    btn.SetConfig(conf);
    EXPECT_EQ(32, btn.height());
    EXPECT_EQ(20, btn.lblCaption->x());
    btn.ScaleBy(150, 100);
    EXPECT_EQ(48, btn.height());
    EXPECT_EQ(30, btn.lblCaption->x());

    // After the one ScaleBy, SetConfig has to apply the scale itself: 40 becomes 60, and the left
    // edge of 2 used without an icon becomes 3. If it did not, a button configured again at run
    // time would shrink.
    conf.height = 40;
    btn.SetConfig(conf);
    EXPECT_EQ(60, btn.height());
    EXPECT_EQ(30, btn.lblCaption->x());
    conf.noIcon = true;
    btn.SetConfig(conf);
    EXPECT_EQ(3, btn.lblCaption->x());
    conf.noIcon = false;
    btn.SetConfig(conf);
    EXPECT_EQ(btn.lblCaption->x(), btn.lblCaption2->x());
}

// Without room for the picture the caption starts at the left edge, and the
// picture is drawn as on any button: the default captions start with blanks
// to leave it room, and its lamp states still show.
TEST_F(ProgrammableButtonTest, NoIconMovesTheCaptionAndStillDrawsThePicture)
{
    parent.resize(200, 100);
    TProgrammableButton btn(&parent, 100);
    // Only the width matters here, as SetConfig sets the height from the record. The 150 pixels
    // leave room for the picture and the caption text beside it.
    btn.resize(150, btn.height());
    ButtonConf conf;
    conf.caption = "    Redial";
    conf.imgIdle = "idle.bmp";
    conf.imgEarly = "early.bmp";
    conf.noIcon = true;
    btn.SetConfig(conf);
    EXPECT_EQ(2, btn.lblCaption->x());
    EXPECT_EQ(2, btn.lblCaption2->x());
    // The picture's middle, as the button draws itself.
    const QPoint middle = btn.imgIcon->geometry().center();
    ASSERT_EQ(ButtonImages::kSize, btn.imgIcon->width());
    EXPECT_EQ(QColor(Qt::gray), btn.grab().toImage().pixelColor(middle));
    // With showRemote false the captions stay as configured, so the measurement below still sees
    // the blanks before "Redial".
    btn.SetState(DIALOG_INFO_EARLY, false, DIALOG_INFO_DIR_UNKNOWN, "", "");
    EXPECT_EQ(QColor(Qt::yellow), btn.grab().toImage().pixelColor(middle));
    // The caption's text starts right of the picture.
    const QImage caption = btn.lblCaption->grab().toImage();
    // Sampled at the left edge, where the leading blanks of the caption leave nothing drawn, so it
    // is the bare background.
    const QColor background = caption.pixelColor(0, caption.height() / 2);
    int firstInk = -1;
    // Goes column by column from the left. The inner break leaves only the column, and the
    // firstInk test in the outer condition then ends the search at the leftmost drawn pixel.
    for (int x = 0; x < caption.width() && firstInk < 0; x++) {
        for (int y = 0; y < caption.height(); y++) {
            if (caption.pixelColor(x, y) != background) {
                firstInk = x;
                break;
            }
        }
    }
    // firstInk counts from the label's left edge, so the label's x is added before comparing with
    // the picture. It is also printed on failure, where -1 means that no text was found at all.
    EXPECT_GT(btn.lblCaption->x() + firstInk, btn.imgIcon->geometry().right()) << firstInk;
}

// An image placed during the first configuration is centred once scaled.
TEST_F(ProgrammableButtonTest, FirstImageCentredAfterScaling)
{
    TProgrammableButton btn(&parent, 150);
    btn.SetConfig(ButtonConf());
    btn.ScaleBy(150, 100);
    // The bitmap keeps its pixel size at 150 percent while the button grows from 32 to 48, so an
    // offset worked out before scaling would leave the picture too high.
    EXPECT_EQ(ButtonImages::kSize, btn.imgIcon->height());
    EXPECT_EQ((btn.height() - btn.imgIcon->height()) / 2, btn.imgIcon->y());
}

TEST_F(ProgrammableButtonTest, RecordMarginsAndColourApplied)
{
    // Margins are taken as they stand even at a scale of 150: the 7 stays 7 and the 9 stays 9. The
    // three colour parts differ so that swapped channels would show.
    TProgrammableButton btn(&parent, 150);
    ButtonConf conf;
    conf.marginTop = 7;
    conf.marginBottom = 9;
    conf.backgroundColor = RgbColor(10, 20, 30);
    btn.SetConfig(conf);
    btn.ScaleBy(150, 100);
    EXPECT_EQ(7, btn.MarginTop());
    EXPECT_EQ(9, btn.MarginBottom());
    EXPECT_EQ(QColor(10, 20, 30), btn.palette().color(QPalette::Window));
}

// One row of the lamp table: the button is configured with captionLines, act is run on it, and the
// remaining fields are what it must show afterwards.
struct LampCase
{
    const char* what;
    int captionLines;
    std::function<void(TProgrammableButton&)> act;
    QColor image;
    // Whether the second label is shown. caption2 is compared even when it is hidden, because a
    // hidden label keeps its text.
    bool secondLine;
    std::string caption;
    std::string caption2;
};

TEST_F(ProgrammableButtonTest, LampStatesAndCaptions)
{
    const QColor idle = Qt::gray, terminated = Qt::green, early = Qt::yellow, confirmed = Qt::red;
    // Rows with one configured line expect a second one when a remote party or a presence note has
    // to be shown. Message counts instead replace the first caption as "new / total", and a
    // nonzero first number, even -1, selects the early image.
    const std::vector<LampCase> cases = {
        {"configured two lines", 2, [](TProgrammableButton&) {}, idle, true, "Alice", "ext 201"},
        {"early, outgoing, identity only", 1,
         [](TProgrammableButton& b) {
             b.SetState(DIALOG_INFO_EARLY, true, DIALOG_INFO_DIR_INITIATOR, "201", "");
         },
         early, true, "Alice", "-> 201"},
        {"confirmed, incoming, display name wins", 1,
         [](TProgrammableButton& b) {
             // The display name "Bob" takes the place of the identity "201", and the recipient
             // direction gives the prefix "<- " where the initiator gives "-> ".
             b.SetState(DIALOG_INFO_CONFIRMED, true, DIALOG_INFO_DIR_RECIPIENT, "201", "Bob");
         },
         confirmed, true, "Alice", "<- Bob"},
        {"no direction, no prefix", 1,
         [](TProgrammableButton& b) {
             b.SetState(DIALOG_INFO_TERMINATED, true, DIALOG_INFO_DIR_UNKNOWN, "202", "");
         },
         terminated, true, "Alice", "202"},
        {"remote text is never markup", 1,
         [](TProgrammableButton& b) {
             b.SetState(DIALOG_INFO_CONFIRMED, true, DIALOG_INFO_DIR_UNKNOWN, "", "<b>Eve</b>");
         },
         confirmed, true, "Alice", "<b>Eve</b>"},
        {"back to idle restores one line", 1,
         [](TProgrammableButton& b) {
             b.SetState(DIALOG_INFO_EARLY, true, DIALOG_INFO_DIR_INITIATOR, "201", "");
             // With one configured line, returning to idle only hides the second label, so its
             // text is still "-> 201". With two lines the next row expects the configured "ext
             // 201" to be put back, since it stays visible.
             b.SetState(DIALOG_INFO_UNKNOWN, true, DIALOG_INFO_DIR_UNKNOWN, "", "");
         },
         idle, false, "Alice", "-> 201"},
        {"back to idle restores two lines", 2,
         [](TProgrammableButton& b) {
             b.SetState(DIALOG_INFO_EARLY, true, DIALOG_INFO_DIR_INITIATOR, "201", "");
             b.SetState(DIALOG_INFO_UNKNOWN, true, DIALOG_INFO_DIR_UNKNOWN, "", "");
         },
         idle, true, "Alice", "ext 201"},
        {"showRemote false changes only the image", 1,
         [](TProgrammableButton& b) {
             b.SetState(DIALOG_INFO_CONFIRMED, false, DIALOG_INFO_DIR_INITIATOR, "201", "Bob");
         },
         confirmed, false, "Alice", "ext 201"},
        {"out-of-range state shows idle", 1,
         [](TProgrammableButton& b) {
             b.SetState(dialog_info_status(7), false, DIALOG_INFO_DIR_UNKNOWN, "", "");
         },
         idle, false, "Alice", "ext 201"},
        {"presence busy without note: one line", 2,
         [](TProgrammableButton& b) { b.SetPresenceState(PRESENCE_BUSY, ""); }, confirmed, false,
         "Alice", ""},
        {"presence online with note", 1,
         [](TProgrammableButton& b) { b.SetPresenceState(PRESENCE_ONLINE, "<i>lunch</i>"); },
         terminated, true, "Alice", "<i>lunch</i>"},
        {"presence cleared keeps the captions", 1,
         [](TProgrammableButton& b) {
             b.SetPresenceState(PRESENCE_OFFLINE, "away");
             // Clearing presence resets the image only. The note "away" stays visible although one
             // line is configured, unlike the return to idle through SetState.
             b.ClearPresenceState();
         },
         idle, true, "Alice", "away"},
        {"messages waiting", 1, [](TProgrammableButton& b) { b.SetMwiState(0, 7); }, idle, false,
         "0 / 7", "ext 201"},
        {"new messages light the lamp", 1, [](TProgrammableButton& b) { b.SetMwiState(-1, 0); },
         early, false, "-1 / 0", "ext 201"},
        {"captions set by scripts", 1,
         [](TProgrammableButton& b) {
             b.SetCaption("one");
             // Sets the text without showing the label: with one configured line it stays hidden.
             b.SetCaption2("two");
         },
         idle, false, "one", "two"},
    };
    for (const LampCase& c : cases) {
        // A fresh button for each row keeps the state and captions of one row out of the next.
        TProgrammableButton btn(&parent, 100);
        ButtonConf conf;
        conf.caption = "Alice";
        conf.caption2 = "ext 201";
        conf.captionLines = c.captionLines;
        btn.SetConfig(conf);
        c.act(btn);
        EXPECT_EQ(c.image, ButtonImages::Shown(btn.imgIcon)) << c.what;
        // isHidden is asked because isVisible would be false for every label under a parent that
        // is never shown.
        EXPECT_EQ(c.secondLine, !btn.lblCaption2->isHidden()) << c.what;
        EXPECT_EQ(c.caption, btn.lblCaption->text().toStdString()) << c.what;
        EXPECT_EQ(c.caption2, btn.lblCaption2->text().toStdString()) << c.what;
        // The text comparison cannot replace this check: text() returns "<b>Eve</b>" either way,
        // but a label left on automatic format would render it as bold markup.
        EXPECT_EQ(Qt::PlainText, btn.lblCaption2->textFormat()) << c.what;
        EXPECT_EQ(Qt::PlainText, btn.lblCaption->textFormat()) << c.what;
    }
}

TEST_F(ProgrammableButtonTest, TwoLineLayoutSplitsTheHeightInThreeGaps)
{
    TProgrammableButton btn(&parent, 100);
    ButtonConf conf;
    conf.height = 60;
    conf.captionLines = 2;
    btn.SetConfig(conf);
    // The free height is split into equal gaps above, between and below the labels. With labels 15
    // high, the gap is (60 - 30) / 3 = 10, the first starts at 10 and the second at 2 * 10 + 15 =
    // 35.
    const int gap = (60 - btn.lblCaption->height() - btn.lblCaption2->height()) / 3;
    EXPECT_EQ(gap, btn.lblCaption->y());
    EXPECT_EQ(2 * gap + btn.lblCaption->height(), btn.lblCaption2->y());
    // SetLines lays the caption out again without a new SetConfig: one label 15 high then sits at
    // (60 - 15) / 2 = 22.
    btn.SetLines(1);
    EXPECT_EQ((60 - btn.lblCaption->height()) / 2, btn.lblCaption->y());
}

TEST_F(ProgrammableButtonTest, StatesRecordedForTheMainWindow)
{
    TProgrammableButton btn(&parent, 100);
    btn.SetConfig(ButtonConf());
    btn.SetState(DIALOG_INFO_CONFIRMED, true, DIALOG_INFO_DIR_UNKNOWN, "", "");
    btn.SetPresenceState(PRESENCE_BUSY, "");
    // Dialog and presence state are kept separately, so the later presence change must not
    // overwrite the dialog state.
    EXPECT_EQ(DIALOG_INFO_CONFIRMED, btn.dlgInfoState);
    EXPECT_EQ(PRESENCE_BUSY, btn.presenceState);
    // A new configuration starts from idle.
    btn.SetConfig(ButtonConf());
    EXPECT_EQ(DIALOG_INFO_UNKNOWN, btn.dlgInfoState);
    EXPECT_EQ(PRESENCE_UNKNOWN, btn.presenceState);
}

// Missing files and files that are no picture keep the bitmap held before.
TEST_F(ProgrammableButtonTest, UnloadableImagesKeepThePreviousBitmap)
{
    TProgrammableButton btn(&parent, 100);
    // Loads the default pictures first, which gives the button bitmaps to hold on to when the
    // second configuration names files it cannot load.
    btn.SetConfig(ButtonConf());
    // Asserted because a failed write would turn the undecodable file into a second missing one.
    ASSERT_TRUE(WriteFileBytes(images.dir.file("img/broken.bmp"), "BM not really"));
    ButtonConf conf;
    conf.imgIdle = "missing.bmp";
    conf.imgEarly = "broken.bmp";
    // An empty name in the record keeps the red bitmap as well, whereas SetImage with an empty
    // name takes the picture off the label.
    conf.imgConfirmed = "";
    btn.SetConfig(conf);
    EXPECT_EQ(QColor(Qt::gray), ButtonImages::Shown(btn.imgIcon));
    btn.SetState(DIALOG_INFO_EARLY, false, DIALOG_INFO_DIR_UNKNOWN, "", "");
    EXPECT_EQ(QColor(Qt::yellow), ButtonImages::Shown(btn.imgIcon));
    btn.SetState(DIALOG_INFO_CONFIRMED, false, DIALOG_INFO_DIR_UNKNOWN, "", "");
    EXPECT_EQ(QColor(Qt::red), ButtonImages::Shown(btn.imgIcon));
}

TEST_F(ProgrammableButtonTest, SetImageByFileName)
{
    TProgrammableButton btn(&parent, 100);
    btn.SetConfig(ButtonConf());
    // Width and height differ so that the size check also notices swapped dimensions.
    images.Save("blue.bmp", Qt::blue, 20, 10);
    btn.SetImage("blue.bmp");
    EXPECT_EQ(QColor(Qt::blue), ButtonImages::Shown(btn.imgIcon));
    EXPECT_EQ(QSize(20, 10), btn.imgIcon->size());
    // The replaced idle image is what idle states show from now on.
    btn.SetState(DIALOG_INFO_EARLY, false, DIALOG_INFO_DIR_UNKNOWN, "", "");
    btn.SetState(DIALOG_INFO_UNKNOWN, false, DIALOG_INFO_DIR_UNKNOWN, "", "");
    EXPECT_EQ(QColor(Qt::blue), ButtonImages::Shown(btn.imgIcon));

    // Empties the label but keeps its 20 by 10 size and the stored idle bitmap. That is why the
    // missing file named next brings blue back.
    btn.SetImage("");
    EXPECT_FALSE(ButtonImages::Shown(btn.imgIcon).isValid());
    EXPECT_EQ(QSize(20, 10), btn.imgIcon->size());
    btn.SetImage("not-there.bmp");
    EXPECT_EQ(QColor(Qt::blue), ButtonImages::Shown(btn.imgIcon));
}

// Drawn transparent where the bitmap has its bottom-left pixel's colour.
TEST_F(ProgrammableButtonTest, BottomLeftColourIsTransparent)
{
    TProgrammableButton btn(&parent, 100);
    btn.SetConfig(ButtonConf());
    // Converted to a format with an alpha channel, so that transparency can be read for single
    // pixels. The neighbour in the same row must stay opaque, which shows that the colour decides
    // and not the position.
    const QImage shown = btn.imgIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(0, shown.pixelColor(0, shown.height() - 1).alpha());
    EXPECT_EQ(255, shown.pixelColor(1, shown.height() - 1).alpha());
}

// One press and release: latched buttons are put down with SetDown first, and clicks is how often
// OnClick must then have run.
struct MouseCase
{
    Qt::MouseButton button;
    bool latched;
    bool loweredAfterRelease;
    int clicks;
};

TEST_F(ProgrammableButtonTest, PressLowersReleaseRaises)
{
    const MouseCase cases[] = {
        {Qt::LeftButton, false, false, 1},   {Qt::RightButton, false, false, 0},
        {Qt::MiddleButton, false, false, 0}, {Qt::LeftButton, true, true, 1},
        {Qt::RightButton, true, true, 0},
    };
    for (const MouseCase& c : cases) {
        TProgrammableButton btn(&parent, 100);
        btn.setFixedWidth(90);
        btn.SetConfig(ButtonConf());
        int clicks = 0;
        btn.OnClick = [&](TProgrammableButton*) { clicks++; };
        if (c.latched)
            btn.SetDown(true);
        // Pressed on the caption: the labels take no mouse input themselves.
        const QPoint at = btn.lblCaption->geometry().center();
        QTest::mousePress(&btn, c.button, {}, at);
        // Every mouse button lowers the button, but only the left one runs OnClick. A latched
        // button stays lowered after the release, though its click still counts.
        EXPECT_FALSE(btn.raised) << c.button;
        EXPECT_EQ(QFrame::Sunken, btn.frameShadow()) << c.button;
        QTest::mouseRelease(&btn, c.button, {}, at);
        EXPECT_EQ(!c.loweredAfterRelease, btn.raised) << c.button;
        EXPECT_EQ(c.clicks, clicks) << c.button;
    }
}

TEST_F(ProgrammableButtonTest, SetDownLatchesAndReleases)
{
    TProgrammableButton btn(&parent, 100);
    btn.SetDown(true);
    EXPECT_TRUE(btn.down);
    EXPECT_FALSE(btn.raised);
    // While the button is latched, Raise has no effect; only SetDown(false) brings it up again.
    btn.Raise();
    EXPECT_FALSE(btn.raised);
    btn.SetDown(false);
    EXPECT_TRUE(btn.raised);
    EXPECT_EQ(QFrame::Raised, btn.frameShadow());
}

// A double click is one click: its second press must not toggle a latched
// function straight back.
TEST_F(ProgrammableButtonTest, DoubleClickClicksOnce)
{
    TProgrammableButton btn(&parent, 100);
    btn.setFixedWidth(90);
    btn.SetConfig(ButtonConf());
    int clicks = 0;
    btn.OnClick = [&](TProgrammableButton*) { clicks++; };
    const QPoint at(10, 10);
    // What the window system delivers: the second press comes as a double
    // click.
    QTest::mouseClick(&btn, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), btn.mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, {});
    // The second press lowers the button like any other, but the release after it must not count.
    // The ordinary click that follows gives 2, so the suppression lasts for that one release.
    QCoreApplication::sendEvent(&btn, &dbl);
    EXPECT_FALSE(btn.raised);
    QTest::mouseRelease(&btn, Qt::LeftButton, {}, at);
    EXPECT_EQ(1, clicks);
    EXPECT_TRUE(btn.raised);
    QTest::mouseClick(&btn, Qt::LeftButton, {}, at);
    EXPECT_EQ(2, clicks);
}

TEST_F(ProgrammableButtonTest, ReleaseOutsideIsNoClick)
{
    TProgrammableButton btn(&parent, 100);
    btn.setFixedWidth(90);
    int clicks = 0;
    btn.OnClick = [&](TProgrammableButton*) { clicks++; };
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 200 is beyond the fixed width of 90. The button still has to come up, or it would stay
    // lowered after a press that was dragged away.
    QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(0, clicks);
    EXPECT_TRUE(btn.raised);
}

TEST_F(ProgrammableButtonTest, ContextMenuOnlyWithAMenu)
{
    TProgrammableButton btn(&parent, 100);
    TProgrammableButton* popped = nullptr;
    btn.OnPopup = [&](TProgrammableButton* b) { popped = b; };
    QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(&btn, &none);
    EXPECT_EQ(nullptr, popped);

    QMenu menu;
    menu.addAction("Edit");
    btn.SetPopupMenu(&menu);
    // Stands for the press that comes before a context menu. The open menu receives the matching
    // release, so the button has to raise itself when it opens the menu.
    btn.Lower();
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(&btn, &ev);
    EXPECT_EQ(&btn, popped);
    // sendEvent has already returned while the menu is open, so the button must open it without
    // waiting for a choice.
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(btn.raised) << "the menu takes the release";
    menu.hide();
}

} // namespace
