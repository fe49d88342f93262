// The Logging page: size limit, rotation, the log window's line count and
// its font through the font dialog.
#include "config/Settings.h"
#include "settings_ui/pages/LoggingPage.h"
#include "tests/settings_ui/PageTyping.h"
#include "tests/support/FakeDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test loads a Settings object into a LoggingPage with Fill, drives the widgets by key or
// mouse, and compares what ReadBack stores. The table tests build a new Settings and page for each
// case, so no case inherits an edit from the one before. The font button is different: it writes
// to the Settings given to Fill as soon as the dialog is confirmed, with FakeDialogs giving the
// answer.
struct SizeCase
{
    const char* typed;
    int expected;
};

TEST(LoggingPage, SizeLimitTypedTextToStoredValue)
{
    // 777 is stored beforehand, so a result of 777 means the text could not be read as an int and
    // the old value stayed; 99999999999 is beyond the int range and ends there too. Numbers that
    // can be read but lie outside 0 to 1048576000 give 10485760, as -1 and 1048576001 do.
    const SizeCase cases[] = {
        {"2097152", 2097152},     {"0", 0},     {"-1", 10485760}, {"1048576000", 1048576000},
        {"1048576001", 10485760}, {"big", 777}, {"", 777},        {"99999999999", 777},
    };
    for (const SizeCase& c : cases) {
        Settings cfg;
        cfg.Logging.MaxFileSize = 777;
        LoggingPage page;
        page.Fill(cfg);
        EXPECT_EQ("777", page.cbLogMaxFileSize->currentText());
        QLineEdit* edit = page.cbLogMaxFileSize->lineEdit();
        // The line edit exists only while the combo box is editable; without it the keys below
        // would have no target.
        ASSERT_NE(nullptr, edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, c.typed);
        ASSERT_TRUE(page.ReadBack(cfg));
        EXPECT_EQ(c.expected, cfg.Logging.MaxFileSize) << c.typed;
    }
}

struct LinesCase
{
    unsigned stored;
    const char* shown;
};

TEST(LoggingPage, LineCountTakesTheFirstEntryThatHoldsIt)
{
    // A count between two entries goes up to the next one: 300 shows 500 and 5001 shows 10000.
    // 20000 is more than the list holds and ends on 10000.
    const LinesCase cases[] = {{300, "500"}, {20000, "10000"}, {100, "100"},
                               {0, "100"},   {5000, "5000"},   {5001, "10000"}};
    for (const LinesCase& c : cases) {
        Settings cfg;
        cfg.Logging.MaxUiLogLines = c.stored;
        LoggingPage page;
        page.Fill(cfg);
        EXPECT_EQ(c.shown, page.cmbMaxUiLogLines->currentText()) << c.stored;
        // ReadBack stores the entry shown, not the count it came from, so a stored 300 turns into
        // 500.
        ASSERT_TRUE(page.ReadBack(cfg));
        EXPECT_EQ(page.cmbMaxUiLogLines->currentText().toUInt(), cfg.Logging.MaxUiLogLines)
            << c.stored;
    }
}

TEST(LoggingPage, ChecksAndRotation)
{
    Settings cfg;
    cfg.Logging.LogRotate = 3;
    cfg.uaConf.logAubuf = true;
    LoggingPage page;
    page.show();
    page.Fill(cfg);
    EXPECT_EQ("3", page.cbLogRotate->currentText());
    EXPECT_TRUE(page.chbLogAubuf->isChecked());
    // Only logAubuf starts checked, so one click on each box turns the first three on and the last
    // one off.
    for (QCheckBox* c :
         {page.chbLogToFile, page.chbLogFlush, page.chbLogMessages, page.chbLogAubuf})
        ClickCheck(c);
    page.cbLogRotate->setFocus();
    QTest::keyClick(page.cbLogRotate, Qt::Key_End);
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_TRUE(cfg.Logging.LogToFile);
    EXPECT_TRUE(cfg.Logging.Flush);
    EXPECT_TRUE(cfg.uaConf.logMessages);
    EXPECT_FALSE(cfg.uaConf.logAubuf);
    EXPECT_EQ(5u, cfg.Logging.LogRotate);

    // A count the list does not hold leaves it as stored.
    cfg.Logging.LogRotate = 9;
    page.Fill(cfg);
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(9u, cfg.Logging.LogRotate);
}

// The chosen font goes into the working copy at once and reaches the
// settings only with it; cancel changes nothing.
TEST(LoggingPage, FontDialogOnTheWorkingCopy)
{
    FakeDialogs dialogs;
    Settings cfg;
    cfg.Logging.ConsoleFont = {"Courier New", 9, Font::STYLE_ITALIC};
    LoggingPage page;
    page.Fill(cfg);
    EXPECT_EQ("abcABC 123 () [] <>,.", page.edLoggingConsoleFont->text());
    EXPECT_TRUE(page.edLoggingConsoleFont->font().italic());
    EXPECT_EQ(9, page.edLoggingConsoleFont->font().pointSize());

    // fontConfirm has not been set yet, so this first click runs the cancelled path.
    QTest::mouseClick(page.btnLoggingConsoleFontSelect, Qt::LeftButton);
    ASSERT_EQ(1u, dialogs.fontRequests.size());
    EXPECT_EQ("Courier New", dialogs.fontRequests[0].name);
    EXPECT_EQ(9, dialogs.fontRequests[0].size);
    EXPECT_TRUE(dialogs.fontRequests[0].italic);
    EXPECT_FALSE(dialogs.fontRequests[0].bold);
    EXPECT_EQ((Font{"Courier New", 9, Font::STYLE_ITALIC}), cfg.Logging.ConsoleFont) << "cancelled";

    dialogs.fontConfirm = true;
    // The flags are bold, italic and underline. Italic is false, so the old italic style must be
    // replaced, not merged.
    dialogs.fontAnswer = {"DejaVu Sans Mono", 12, true, false, true};
    QTest::mouseClick(page.btnLoggingConsoleFontSelect, Qt::LeftButton);
    EXPECT_EQ((Font{"DejaVu Sans Mono", 12, Font::STYLE_BOLD | Font::STYLE_UNDERLINE}),
              cfg.Logging.ConsoleFont);
    EXPECT_TRUE(page.edLoggingConsoleFont->font().bold());
    EXPECT_TRUE(page.edLoggingConsoleFont->font().underline());
    EXPECT_EQ(12, page.edLoggingConsoleFont->font().pointSize());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ("DejaVu Sans Mono", cfg.Logging.ConsoleFont.name);
}

} // namespace
