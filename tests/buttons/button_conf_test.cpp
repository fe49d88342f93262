/*
 * Pins down the button record and the texts that belong to its type. A new record is compared
 * field by field with literal defaults, and an edited one must equal a new one after Reset. The
 * type texts are checked first by sample values, some outside the valid range, for exact wording,
 * then over the whole valid range for distinct texts.
 */
#include "buttons/ButtonConf.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The defaults are spelled out here because the Reset test compares with another new record and
// would still pass if a default changed.
TEST(ButtonConf, NewRecordIsADisabledOneLineButton)
{
    const ButtonConf c;
    EXPECT_EQ(c.type, Button::DISABLED);
    EXPECT_EQ(c.caption, "");
    EXPECT_EQ(c.caption2, "");
    EXPECT_EQ(c.captionLines, 1);
    EXPECT_EQ(c.number, "");
    EXPECT_FALSE(c.noIcon);
    EXPECT_EQ(c.height, 32);
    EXPECT_EQ(c.marginTop, 0);
    EXPECT_EQ(c.marginBottom, 0);
    EXPECT_EQ(c.backgroundColor, -16777201);
    // ButtonImages saves its test pictures under these same four names, so a record left at its
    // defaults finds an image there.
    EXPECT_EQ(c.imgIdle, "idle.bmp");
    EXPECT_EQ(c.imgTerminated, "terminated.bmp");
    EXPECT_EQ(c.imgEarly, "early.bmp");
    EXPECT_EQ(c.imgConfirmed, "confirmed.bmp");
    EXPECT_EQ(c.arg1, "");
    EXPECT_EQ(c.pagingTxWaveFile, "");
    EXPECT_EQ(c.pagingTxCodec, "PCMA");
    EXPECT_EQ(c.pagingTxPtime, 20u);
    EXPECT_EQ(c.script, "");
    EXPECT_EQ(c.audioTxMod, "winwave");
    EXPECT_EQ(c.audioTxDev, "");
    EXPECT_EQ(c.audioRxMod, "winwave");
    EXPECT_EQ(c.audioRxDev, "");
    for (const ButtonConf::BlfOverride* o : {&c.blfOverrideIdle, &c.blfOverrideTerminated,
                                             &c.blfOverrideEarly, &c.blfOverrideConfirmed}) {
        EXPECT_FALSE(o->active);
        EXPECT_EQ(o->number, "");
    }
    EXPECT_EQ(c.blfActionDuringCall, ButtonConf::BLF_IN_CALL_TRANSFER);
    EXPECT_EQ(c.blfDtmfPrefixDuringCall, "");
}

TEST(ButtonConf, TypeAndActionAreStoredInEightSignedBits)
{
    static_assert(sizeof(Button::Type) == 1);
    static_assert(sizeof(ButtonConf::BlfInCallAction) == 1);
    // In a signed byte -1 stays -1; in an unsigned one it would become 255 and this would fail.
    // The rows -1 and -128 in NamesAndHelpTexts need the sign too.
    EXPECT_LT(static_cast<Button::Type>(-1), 0);
}

// Every field changed, then Reset: nothing of the edits may survive.
TEST(ButtonConf, ResetGivesARecordEqualToANewOne)
{
    ButtonConf c;
    c.type = Button::PAGING;
    c.caption = "a";
    c.caption2 = "b";
    c.captionLines = 2;
    c.number = "201";
    c.noIcon = true;
    c.height = 50;
    c.marginTop = 3;
    c.marginBottom = 4;
    c.backgroundColor = 0x123456;
    c.imgIdle = c.imgTerminated = c.imgEarly = c.imgConfirmed = "x.bmp";
    c.arg1 = "--x";
    c.pagingTxWaveFile = "w.wav";
    c.pagingTxCodec = "PCMU";
    c.pagingTxPtime = 40;
    c.script = "s.lua";
    c.audioTxMod = c.audioRxMod = "portaudio";
    c.audioTxDev = c.audioRxDev = "dev";
    for (ButtonConf::BlfOverride* o : {&c.blfOverrideIdle, &c.blfOverrideTerminated,
                                       &c.blfOverrideEarly, &c.blfOverrideConfirmed}) {
        o->active = true;
        o->number = "9";
    }
    c.blfActionDuringCall = ButtonConf::BLF_IN_CALL_DTMF;
    c.blfDtmfPrefixDuringCall = "*2";
    // Guards against a Reset that does nothing passing because the edits did not count as a
    // difference. One differing field satisfies it, so it does not prove that the comparison
    // covers each field.
    ASSERT_NE(c, ButtonConf());

    c.Reset();
    EXPECT_EQ(c, ButtonConf());
}

TEST(ButtonType, NamesAndHelpTexts)
{
    const struct
    {
        // Kept as int so the table can hold values with no enumerator. 30 is the last valid type,
        // 31 the first beyond it, and 127 and -128 are the ends of the signed byte.
        int type;
        const char* name;
        const char* description;
    } cases[] = {
        {0, "Disabled", "Button disabled - no action."},
        {2, "BLF", "Busy Lamp Field - show peer call state."},
        {5, "Transfer",
         "Blind transfer - enter target number in main window (\"Transfer to ...\")."},
        {15, "Execute",
         "Start other application (e.g. Marlquist). Number specifies executable, Argument1 "
         "specifies "
         "arguments passed to application and \"[number]\" if present will be substituted with "
         "number "
         "from last call."},
        {16, "RTP streaming (paging)",
         "Start RTP streaming (paging) to specified address (multicast, unicast) in Number edit "
         "(e.g. "
         "192.168.1.10:4000). If wave file is not specified default audio source (same as when "
         "calling) is used."},
        {19, "Switch audio source",
         "Switch audio source device for current call or RTP streaming."},
        {20, "Switch audio output", "Switch audio output device for current call."},
        {30, "Pause recording", "Pause current recording."},
        {31, "???", "???"},
        {127, "???", "???"},
        {-1, "???", "???"},
        {-128, "???", "???"},
    };
    for (const auto& c : cases) {
        const auto type = static_cast<Button::Type>(c.type);
        EXPECT_STREQ(Button::TypeName(type), c.name) << c.type;
        EXPECT_STREQ(Button::TypeDescription(type), c.description) << c.type;
    }
}

// The editor's list is filled by index: every type has its own name and text.
TEST(ButtonType, EveryTypeHasADistinctNameAndText)
{
    for (int i = 0; i < Button::kTypeCount; ++i) {
        const auto a = static_cast<Button::Type>(i);
        EXPECT_STRNE(Button::TypeName(a), "???") << i;
        EXPECT_STRNE(Button::TypeDescription(a), "???") << i;
        // j stays below i, so a pair is compared once and a type is not compared with itself: 31
        // types make 31 * 30 / 2 = 465 pairs.
        for (int j = 0; j < i; ++j) {
            const auto b = static_cast<Button::Type>(j);
            EXPECT_STRNE(Button::TypeName(a), Button::TypeName(b)) << i << " " << j;
            EXPECT_STRNE(Button::TypeDescription(a), Button::TypeDescription(b)) << i << " " << j;
        }
    }
    // A new type changes this count and also the row for 31 above, which expects the unknown text.
    EXPECT_EQ(Button::kTypeCount, 31);
}

} // namespace
