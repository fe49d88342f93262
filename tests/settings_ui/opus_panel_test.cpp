// The Opus options panel on a record of its own: typed text -> stored value.
#include "settings_ui/FormUaConfOpus.h"
#include "tests/settings_ui/PageTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives the Opus options panel against a record that the test owns. SetCfg hands the panel a
// pointer and fills the controls, simulated keys and clicks change them, and Apply, which takes no
// argument, writes through that same pointer. The record therefore has to outlive its use by the
// panel, and each test declares it first. The typed cases are rows of text and expected number run
// by one loop, while the other tests cover flags, lists, values without an entry and a panel that
// has no record.
struct TypedCase
{
    const char* what;
    // A getter instead of a widget pointer, because the table is built before the loop creates the
    // panel of each row.
    std::function<QLineEdit*(TfrmUaConfOpus&)> edit;
    const char* text;
    std::function<unsigned(const UaConf::Opus&)> field;
    unsigned expected;
};

TEST(OpusPanel, TypedNumbersAndTextThatIsNone)
{
    const auto bitrate = [](TfrmUaConfOpus& p) { return p.edBitrate; };
    const auto loss = [](TfrmUaConfOpus& p) { return p.edPacketLoss; };
    const auto bitrateOf = [](const UaConf::Opus& o) { return o.bitrate; };
    const auto lossOf = [](const UaConf::Opus& o) { return o.packetLoss; };
    // The rows fix where parsing stops accepting text: "0" is stored as 0, "-1" wraps to
    // 4294967295 (2^32 - 1), and "4294967296" (2^32) no longer fits, so the bitrate stays at
    // 64000.
    const TypedCase cases[] = {
        {"bitrate", bitrate, "32000", bitrateOf, 32000},
        {"cleared bitrate keeps it", bitrate, "", bitrateOf, 64000},
        {"letters keep it", bitrate, "fast", bitrateOf, 64000},
        {"trailing letters keep it", bitrate, "32k", bitrateOf, 64000},
        {"no range is checked", bitrate, "0", bitrateOf, 0},
        {"negative as its bit pattern", bitrate, "-1", bitrateOf, 4294967295u},
        {"beyond 32 bits keeps it", bitrate, "4294967296", bitrateOf, 64000},
        {"packet loss", loss, "35", lossOf, 35},
        {"packet loss cleared", loss, "", lossOf, 10},
    };
    // Each row starts from a new record and a new panel, so a "kept" result is the record's
    // initial 64000 or 10 and not a leftover of the row before.
    for (const TypedCase& c : cases) {
        UaConf::Opus opus;
        TfrmUaConfOpus panel;
        panel.SetCfg(&opus);
        TypeInto(c.edit(panel), c.text);
        panel.Apply();
        EXPECT_EQ(c.expected, c.field(opus)) << c.what;
    }
}

TEST(OpusPanel, FlagsAndValuesTravelSeparately)
{
    UaConf::Opus opus;
    // 24000 differs from a new record's 64000, so seeing it in the edit shows that SetCfg took it
    // from this record.
    opus.setBitrate = true;
    opus.bitrate = 24000;
    opus.setDtx = true;
    opus.stereo = false;
    TfrmUaConfOpus panel;
    panel.SetCfg(&opus);
    EXPECT_TRUE(panel.chbSetBitrate->isChecked());
    EXPECT_EQ("24000", panel.edBitrate->text());
    EXPECT_FALSE(panel.chbStereo->isChecked());
    EXPECT_TRUE(panel.chbSetDtx->isChecked());

    // Unchecking "Set bitrate" changes the flag only.
    ClickCheck(panel.chbSetBitrate);
    // A click toggles, so the true expected below rests on mirror being off in a new record.
    ClickCheck(panel.chbMirror);
    panel.Apply();
    EXPECT_FALSE(opus.setBitrate);
    EXPECT_EQ(24000u, opus.bitrate);
    EXPECT_TRUE(opus.mirror);
    EXPECT_TRUE(opus.setDtx);
    EXPECT_FALSE(opus.stereo);
    EXPECT_EQ("Set bitrate", panel.chbSetBitrate->text());
    EXPECT_EQ("frmUaConfOpus", panel.objectName());
}

// Applying without an edit gives back the record as it was, values that are
// none of the lists' entries included.
TEST(OpusPanel, UntouchedPanelGivesBackTheRecord)
{
    struct Case
    {
        unsigned samplerate;
        unsigned complexity;
    };
    // 16000 and 5 are entries of the lists. 44100 and 96000 are not among the sample rates, and
    // complexities 0 and 11 lie just outside the entries 1 to 10.
    for (const Case c : {Case{16000, 5}, Case{44100, 0}, Case{96000, 11}}) {
        UaConf::Opus opus;
        opus.samplerate = c.samplerate;
        opus.complexity = c.complexity;
        opus.application = 1;
        opus.cbr = opus.inbandFec = opus.setPacketLoss = true;
        // Copied before the panel sees the record, because Apply writes into opus itself and would
        // leave nothing to compare with.
        const UaConf::Opus before = opus;
        TfrmUaConfOpus panel;
        panel.SetCfg(&opus);
        EXPECT_EQ(QString::number(c.samplerate), panel.cbSamplerate->currentText());
        panel.Apply();
        EXPECT_EQ(before.samplerate, opus.samplerate) << c.samplerate;
        EXPECT_EQ(before.complexity, opus.complexity) << c.complexity;
        EXPECT_EQ(1, opus.application);
        EXPECT_TRUE(opus.cbr && opus.inbandFec && opus.setPacketLoss);
    }
}

// The lists offer their fixed entries; a kept value's own entry is gone
// again at the next fill with a value from the list.
TEST(OpusPanel, ListsAndTheirChoices)
{
    UaConf::Opus opus;
    opus.samplerate = 44100;
    TfrmUaConfOpus panel;
    panel.SetCfg(&opus);
    // Five fixed rates plus the kept 44100, which is appended last, at index 5.
    ASSERT_EQ(6, panel.cbSamplerate->count());
    EXPECT_EQ("44100", panel.cbSamplerate->itemText(5));

    opus.samplerate = 12000;
    panel.SetCfg(&opus);
    ASSERT_EQ(5, panel.cbSamplerate->count());
    EXPECT_EQ("12000", panel.cbSamplerate->currentText());
    EXPECT_EQ(10, panel.cbComplexity->count());
    EXPECT_EQ("1", panel.cbComplexity->itemText(0));
    EXPECT_EQ("10", panel.cbComplexity->currentText());

    // The user picks other entries with the keyboard.
    panel.cbSamplerate->setFocus();
    // One step in each list: 12000 down to 16000, complexity 10 up to 9, and the application down
    // to the entry stored as 1.
    QTest::keyClick(panel.cbSamplerate, Qt::Key_Down);
    QTest::keyClick(panel.cbComplexity, Qt::Key_Up);
    QTest::keyClick(panel.cbApplication, Qt::Key_Down);
    panel.Apply();
    EXPECT_EQ(16000u, opus.samplerate);
    EXPECT_EQ(9u, opus.complexity);
    EXPECT_EQ(1, opus.application);
}

// An application value without an entry leaves the entry shown, which
// Apply then stores.
TEST(OpusPanel, ApplicationWithoutEntryKeepsTheShownOne)
{
    UaConf::Opus opus;
    opus.application = 1;
    TfrmUaConfOpus panel;
    // This first fill puts "VoIP" on display. The values in the loop cannot select anything, so
    // without it the panel would still show its initial entry and Apply would store that one.
    panel.SetCfg(&opus);
    for (int stored : {2, 7, -1}) {
        opus.application = stored;
        panel.SetCfg(&opus);
        EXPECT_EQ("VoIP", panel.cbApplication->currentText()) << stored;
        panel.Apply();
        EXPECT_EQ(1, opus.application) << stored;
    }
}

// Apply has to cope with a missing record both before the first SetCfg and after SetCfg(nullptr).
// The controls then still show what a new panel starts with.
TEST(OpusPanel, WithoutRecordNothingHappens)
{
    TfrmUaConfOpus panel;
    panel.Apply();
    panel.SetCfg(nullptr);
    panel.Apply();
    EXPECT_EQ("10", panel.edPacketLoss->text());
    EXPECT_EQ("48000", panel.cbSamplerate->currentText());
    EXPECT_EQ("audio", panel.cbApplication->currentText());
}

} // namespace
