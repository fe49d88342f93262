// The troubleshooting window on real widgets: one row per finding in table
// order, images by level, details of the selected row, and the menu
// command's box when there is nothing to list.

#include "config/Settings.h"
#include "settings_ui/FormTroubleshooting.h"
#include "settings_ui/Troubleshooting.h"
#include "settings_ui/TroubleshootingItemsModel.h"
#include "tests/support/FakeDialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

void setMod(UaConf::AudioCfg& cfg, const char* mod)
{
    strncpy(cfg.mod, mod, sizeof(cfg.mod) - 1);
}

// Settings whose only findings are the given account rules.
void configure(bool emptyCodecs, bool preprocessor, int ptime)
{
    appSettings = Settings();
    UaConf::Account& a = appSettings.uaConf.accounts.at(0);
    a.reg_expires = 600;
    a.ptime = ptime;
    // Otherwise the default codec list stays. The tests rely on it raising nothing at 20 ms: with
    // only the preprocessor on, they expect exactly one row.
    if (emptyCodecs)
        a.audio_codecs.clear();
    // A port is given here, so entry 10 appears in these tests only when it is added by hand.
    appSettings.uaConf.localAddress = "0.0.0.0:5060";
    appSettings.uaConf.audioPreprocTx.enabled = preprocessor;
    setMod(appSettings.uaConf.audioCfgSrc, "nullaudio");
    setMod(appSettings.uaConf.audioCfgPlay, "nullaudio");
}

// Icons are drawn at a fixed 16 by 16 and compared by their pixels. A value that holds no icon
// gives a null image.
QImage imageOf(const QVariant& decoration)
{
    return decoration.value<QIcon>().pixmap(16, 16).toImage();
}

// Each test gets a new window in the global pointer that the menu command also uses. The main
// widget stands for the caller's window, and the fake dialogs record message boxes so that none
// waits for a click.
class TroubleshootingWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frmTroubleshooting = new TfrmTroubleshooting();
        main.setWindowTitle("Vorn - main");
        main.setGeometry(300, 200, 640, 480);
    }
    void TearDown() override
    {
        delete frmTroubleshooting.existing();
        // The global has to be cleared after the deletion, or it would go on pointing at a window
        // that is gone.
        frmTroubleshooting = nullptr;
    }

    QAbstractItemModel* model() const { return frmTroubleshooting->lvItems->model(); }
    QString name(int row) const { return model()->index(row, 1).data().toString(); }
    // Sends a real click to the middle of the text cell, so the selection takes the same path as
    // for a user. The window must be shown first, because the cell needs a place on screen to be
    // hit.
    void select(int row)
    {
        QTableView* view = frmTroubleshooting->lvItems;
        const QRect cell = view->visualRect(model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QWidget main;
    FakeDialogs dialogs;
};

TEST_F(TroubleshootingWindow, Layout)
{
    TfrmTroubleshooting& w = *frmTroubleshooting;
    EXPECT_EQ("frmTroubleshooting", w.objectName());
    EXPECT_EQ("Troubleshooting", w.windowTitle());
    EXPECT_TRUE(w.isModal());
    EXPECT_EQ(QAbstractItemView::NoEditTriggers, w.lvItems->editTriggers());
    EXPECT_EQ(QAbstractItemView::SelectRows, w.lvItems->selectionBehavior());
    // 20 px, or the icon with the style's margins when that needs more.
    const int margin =
        w.lvItems->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.lvItems) + 1;
    // With a margin of 3, a 16 px icon needs 16 + 2 * 3 = 22 and the column grows to that; with a
    // margin of 1 it needs 18 and 20 holds.
    EXPECT_EQ(std::max(20, w.lvItems->iconSize().width() + 2 * margin), w.lvItems->columnWidth(0));
    EXPECT_EQ("", model()->headerData(0, Qt::Horizontal).toString());
    EXPECT_EQ("Description", model()->headerData(1, Qt::Horizontal).toString());
    EXPECT_EQ("Details", w.lblDetails->text());
    EXPECT_TRUE(w.memoDetails->isReadOnly());
}

TEST_F(TroubleshootingWindow, RowsImagesAndDetails)
{
    // These settings raise 7, 8, 11 and 12. Entry 14 stays out despite the 30 ms, because the
    // emptied codec list has no G.711 codec.
    configure(true, true, 30);
    Troubleshooting::Perform();
    // Items are added after Perform, which would have discarded them. They go to the end, so 10
    // becomes row 4 and the unknown 42 row 5.
    Troubleshooting::AddItem(10, "extra detail");
    Troubleshooting::AddItem(42, "");
    frmTroubleshooting->show();

    // Table order, not by level: 7 and 8 are information, 11 and 12 warnings.
    ASSERT_EQ(6, model()->rowCount());
    EXPECT_EQ("Selected ptime is different then commonly used 20ms.", name(0));
    EXPECT_EQ("Popular codecs are disabled", name(1));
    EXPECT_EQ("Speex preprocessing enabled", name(2));
    EXPECT_EQ("No codecs enabled", name(3));
    EXPECT_EQ("No local port assigned", name(4));
    EXPECT_EQ("???", name(5));
    EXPECT_TRUE(frmTroubleshooting->memoDetails->toPlainText().isEmpty());

    const QImage information = imageOf(TroubleshootingItemsModel::LevelImage(2));
    const QImage warning = imageOf(TroubleshootingItemsModel::LevelImage(1));
    // No entry in the table has level 0, so the error image is compared directly and not through a
    // row.
    const QImage error = imageOf(TroubleshootingItemsModel::LevelImage(0));
    // Checked first because null images are equal to each other and would say nothing about the
    // rows below.
    ASSERT_FALSE(information.isNull());
    EXPECT_NE(information, warning);
    EXPECT_NE(warning, error);
    EXPECT_EQ(QSize(16, 16), information.size());
    EXPECT_EQ(information, imageOf(model()->index(0, 0).data(Qt::DecorationRole)));
    EXPECT_EQ(warning, imageOf(model()->index(2, 0).data(Qt::DecorationRole)));
    EXPECT_FALSE(model()->index(5, 0).data(Qt::DecorationRole).isValid()) << "no image for level 3";
    // The columns do not share content: images are only in column 0 and names only in column 1.
    EXPECT_FALSE(model()->index(0, 1).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model()->index(0, 0).data(Qt::DisplayRole).isValid());
    EXPECT_FALSE(model()->flags(model()->index(0, 1)) & Qt::ItemIsEditable);

    select(2);
    EXPECT_EQ(
        "Audio preprocessing function may be unstable (rare crashes related to this functions "
        "were reported), it is for test purposes only.",
        frmTroubleshooting->memoDetails->toPlainText());
    // A description with a line break, then the item's own text on a line
    // of its own.
    select(4);
    EXPECT_EQ("Softphone is configured without registration but local port is not assigned.\n"
              "You most likely won't be able to receive calls with this configuration.\n"
              "extra detail",
              frmTroubleshooting->memoDetails->toPlainText());
    // The editor keeps one block per line: two from the description and one for the added text.
    EXPECT_EQ(3, frmTroubleshooting->memoDetails->document()->blockCount());
    // Item 42 was added with an empty text, so no further line follows its description.
    select(5);
    EXPECT_EQ("???", frmTroubleshooting->memoDetails->toPlainText());
}

// A row selected in an earlier showing is past the end of a shorter list:
// it is dropped, and nothing reads it.
TEST_F(TroubleshootingWindow, SecondRunWithFewerItemsAfterASelection)
{
    configure(true, true, 30);
    Troubleshooting::Perform();
    frmTroubleshooting->show();
    ASSERT_EQ(4, model()->rowCount());
    // Row 3 is entry 12, the last of four. The next run leaves only row 0, so this selection has
    // no row to return to.
    select(3);
    ASSERT_EQ("List of enabled codecs is empty.", frmTroubleshooting->memoDetails->toPlainText());
    // The window is hidden and not destroyed, so its view and selection carry over into the second
    // showing.
    frmTroubleshooting->hide();

    configure(false, true, 20);
    Troubleshooting::Perform();
    frmTroubleshooting->show();
    ASSERT_EQ(1, model()->rowCount());
    EXPECT_EQ("Speex preprocessing enabled", name(0));
    EXPECT_TRUE(frmTroubleshooting->lvItems->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(frmTroubleshooting->memoDetails->toPlainText().isEmpty());
    // Asking for the old row must give an invalid index and no data, not a read past the end of
    // the shorter list.
    EXPECT_FALSE(model()->index(3, 1).data().isValid());
    frmTroubleshooting->lvItems->grab(); // paints every visible row
    // The remaining row must still react to a click after the old selection was dropped.
    select(0);
    EXPECT_EQ(
        "Audio preprocessing function may be unstable (rare crashes related to this functions "
        "were reported), it is for test purposes only.",
        frmTroubleshooting->memoDetails->toPlainText());
}

TEST_F(TroubleshootingWindow, MenuCommandWithoutFindingsShowsTheBox)
{
    configure(false, false, 20);
    // Perform is not called here first: the command runs the checks itself and then chooses
    // between the box and the window.
    RunTroubleshooting(&main);
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("No issues detected", dialogs.boxes[0].text);
    // The caption is the title that SetUp gave the main widget passed in.
    EXPECT_EQ("Vorn - main", dialogs.boxes[0].caption);
    EXPECT_EQ(Dialogs::Icon::Information, dialogs.boxes[0].icon);
    EXPECT_EQ(Dialogs::Buttons::Ok, dialogs.boxes[0].buttons);
    EXPECT_FALSE(frmTroubleshooting->isVisible());
}

TEST_F(TroubleshootingWindow, MenuCommandWithFindingsShowsTheWindowModally)
{
    configure(false, true, 20);
    main.show();
    bool shown = false;
    QPoint centre;
    int rows = -1;
    // The timer is queued beforehand because the command blocks while the window is modal. It
    // fires inside that event loop, and accept() ends it; without that call the test would hang.
    // The captured locals stay valid, as this function is still waiting.
    QTimer::singleShot(0, frmTroubleshooting.get(), [&] {
        shown = frmTroubleshooting->isVisible() &&
                QApplication::activeModalWidget() == frmTroubleshooting;
        // The position is read while the window is open, since after accept() it is hidden again.
        centre = frmTroubleshooting->frameGeometry().center();
        rows = model()->rowCount();
        frmTroubleshooting->accept();
    });
    RunTroubleshooting(&main);
    EXPECT_TRUE(shown);
    // Had the timer not fired, rows would still be -1 and shown false.
    EXPECT_EQ(1, rows);
    EXPECT_TRUE(dialogs.boxes.empty());
    const QPoint mainCentre = main.frameGeometry().center();
    // The distance is the sum of both offsets, so a pixel each way is allowed for the rounding
    // when odd sizes are halved.
    EXPECT_LE((centre - mainCentre).manhattanLength(), 2) << centre.x() << "," << centre.y();
}

} // namespace
