// The Audio Processing page: typed text -> stored value, and which of the
// preprocessor's controls are enabled.
#include "config/Settings.h"
#include "settings_ui/pages/AudioProcessingPage.h"
#include "tests/settings_ui/PageTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks how the Audio Processing page carries values between a Settings copy and its controls.
// Fill shows the copy, simulated input changes the controls, and ReadBack stores them into the
// copy again. A table of typed texts covers the number fields, and separate tests cover the
// decimal format, the controls that depend on the preprocessor's check box and the echo canceller
// list. Decimal numbers follow the default QLocale, which belongs to the whole process, so the
// tests that change it restore it at their end.
struct TypedCase
{
    const char* what;
    std::function<QLineEdit*(AudioProcessingPage&)> edit;
    const char* text;
    // A check instead of an expected value, since the fields behind the edits differ in type:
    // signed, unsigned and floating point.
    std::function<bool(const UaConf&)> stored;
};

TEST(AudioProcessingPage, TypedTextToStoredValue)
{
    using P = AudioProcessingPage;
    const auto buf = [](P& p) { return p.edWebRtcAecMsInSndCardBuf; };
    const auto skew = [](P& p) { return p.edWebRtcAecSkew; };
    const auto level = [](P& p) { return p.edAudioPreprocessingTxAgcLevel; };
    const auto target = [](P& p) { return p.edAudioRxAgcTarget; };
    const auto gain = [](P& p) { return p.edAudioRxAgcMaxGain; };
    const auto attack = [](P& p) { return p.edAudioRxAgcAttackRate; };
    // Text that is no number has two outcomes. The skew and the preprocessor's level go to fixed
    // values, 0 and 8000, whatever was stored before, while the receive side's target and gain
    // keep the stored value. The buffer also refuses negative numbers, so "-5" ends at 120 just
    // like "abc", whereas a negative skew is valid. The unsigned target takes "-1" as 4294967295.
    const TypedCase cases[] = {
        {"buffer", buf, "80", [](const UaConf& u) { return u.webrtcAec.msInSndCardBuf == 80; }},
        {"negative buffer", buf, "-5",
         [](const UaConf& u) { return u.webrtcAec.msInSndCardBuf == 120; }},
        {"buffer not a number", buf, "abc",
         [](const UaConf& u) { return u.webrtcAec.msInSndCardBuf == 120; }},
        {"buffer zero", buf, "0", [](const UaConf& u) { return u.webrtcAec.msInSndCardBuf == 0; }},
        {"negative skew", skew, "-3", [](const UaConf& u) { return u.webrtcAec.skew == -3; }},
        {"skew not a number", skew, "x", [](const UaConf& u) { return u.webrtcAec.skew == 0; }},
        {"level", level, "12000",
         [](const UaConf& u) { return u.audioPreprocTx.agcLevel == 12000; }},
        {"level not a number", level, "abc",
         [](const UaConf& u) { return u.audioPreprocTx.agcLevel == 8000; }},
        {"target", target, "30000", [](const UaConf& u) { return u.audioAgcRx.target == 30000; }},
        {"target kept", target, "loud",
         [](const UaConf& u) { return u.audioAgcRx.target == 1234; }},
        {"target as bit pattern", target, "-1",
         [](const UaConf& u) { return u.audioAgcRx.target == 4294967295u; }},
        {"gain in the user's format", gain, "2,5",
         [](const UaConf& u) { return u.audioAgcRx.maxGain == 2.5; }},
        {"gain kept", gain, "abc", [](const UaConf& u) { return u.audioAgcRx.maxGain == 3.0; }},
        {"attack rate", attack, "0,002",
         [](const UaConf& u) { return u.audioAgcRx.attackRate == 0.002; }},
    };
    const QLocale saved;
    // With German settings the comma is the decimal sign, so "2,5" is read as 2.5 and "0,002" as
    // 0.002.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const TypedCase& c : cases) {
        Settings cfg;
        // Its switches and level take input only while it is on.
        cfg.uaConf.audioPreprocTx.enabled = true;
        // These starting values differ from the results that bad text produces. A skew of 7
        // turning into 0 and a level of 500 turning into 8000 prove a fallback, and 1234 and 3.0
        // coming back prove that the old value was kept.
        cfg.uaConf.webrtcAec.skew = 7;
        cfg.uaConf.audioPreprocTx.agcLevel = 500;
        cfg.uaConf.audioAgcRx.target = 1234;
        cfg.uaConf.audioAgcRx.maxGain = 3.0;
        AudioProcessingPage page;
        page.Fill(cfg);
        TypeInto(c.edit(page), c.text);
        ASSERT_TRUE(page.ReadBack(cfg));
        EXPECT_TRUE(c.stored(cfg.uaConf)) << c.what;
    }
    QLocale::setDefault(saved);
}

TEST(AudioProcessingPage, DecimalsShownInTheUsersFormat)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Settings cfg;
    // 0.125 is a power of two and so exact in binary, which allows the plain equality check after
    // the trip through text.
    cfg.uaConf.audioAgcRx.releaseRate = 0.125;
    AudioProcessingPage page;
    page.Fill(cfg);
    EXPECT_EQ("0,125", page.edAudioRxAgcReleaseRate->text());
    EXPECT_EQ("6", page.edAudioRxAgcMaxGain->text());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(0.125, cfg.uaConf.audioAgcRx.releaseRate);
    QLocale::setDefault(QLocale::c());
    // The same page is filled again after the locale change: the decimal sign is chosen at each
    // Fill and not once when the page is built.
    page.Fill(cfg);
    EXPECT_EQ("0.125", page.edAudioRxAgcReleaseRate->text());
    QLocale::setDefault(saved);
}

TEST(AudioProcessingPage, PreprocessorSwitchesFollowItsCheckBox)
{
    Settings cfg;
    cfg.uaConf.audioPreprocTx.enabled = false;
    AudioProcessingPage page;
    page.show();
    page.Fill(cfg);
    const auto enabled = [&] {
        return page.chbAudioPreprocessingTxDenoiseEnabled->isEnabled() &&
               page.chbAudioPreprocessingTxAgcEnabled->isEnabled() &&
               page.chbAudioPreprocessingTxVadEnabled->isEnabled() &&
               page.chbAudioPreprocessingTxDereverbEnabled->isEnabled() &&
               page.edAudioPreprocessingTxAgcLevel->isEnabled() &&
               page.lblAudioPreprocessingTxAgcLevel->isEnabled();
    };
    // Not simply !enabled(), which would already be true with a single control switched off. This
    // one demands that all six are off.
    const auto disabled = [&] {
        return !page.chbAudioPreprocessingTxDenoiseEnabled->isEnabled() &&
               !page.chbAudioPreprocessingTxAgcEnabled->isEnabled() &&
               !page.chbAudioPreprocessingTxVadEnabled->isEnabled() &&
               !page.chbAudioPreprocessingTxDereverbEnabled->isEnabled() &&
               !page.edAudioPreprocessingTxAgcLevel->isEnabled() &&
               !page.lblAudioPreprocessingTxAgcLevel->isEnabled();
    };
    EXPECT_TRUE(disabled());
    EXPECT_TRUE(page.edAudioRxAgcTarget->isEnabled()) << "the receive side is never disabled";
    ClickCheck(page.chbAudioPreprocessingTxEnabled);
    EXPECT_TRUE(enabled());
    // Only possible after the click on the main check box, because a disabled check box ignores
    // the mouse. Both clicks toggle, so dereverb starts off and ends on, and denoise goes the
    // other way.
    ClickCheck(page.chbAudioPreprocessingTxDereverbEnabled);
    ClickCheck(page.chbAudioPreprocessingTxDenoiseEnabled);
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_TRUE(cfg.uaConf.audioPreprocTx.enabled);
    EXPECT_TRUE(cfg.uaConf.audioPreprocTx.dereverbEnabled);
    EXPECT_FALSE(cfg.uaConf.audioPreprocTx.denoiseEnabled);

    // Filling from settings that now have the preprocessor on must leave its controls enabled
    // without any click; the click after it then tests the way back to disabled.
    page.Fill(cfg);
    EXPECT_TRUE(enabled());
    ClickCheck(page.chbAudioPreprocessingTxEnabled);
    EXPECT_TRUE(disabled());
}

TEST(AudioProcessingPage, EchoCancellerByIndex)
{
    // The enum's number is used directly as the list index, so the entries have to stay in the
    // enum's order. End moves to the last entry, WebRTC, from any start, including WebRTC itself.
    for (UaConf::Aec aec : {UaConf::AEC_NONE, UaConf::AEC_SPEEX, UaConf::AEC_WEBRTC}) {
        Settings cfg;
        cfg.uaConf.aec = aec;
        AudioProcessingPage page;
        page.Fill(cfg);
        EXPECT_EQ(static_cast<int>(aec), page.cbAec->currentIndex());
        page.cbAec->setFocus();
        QTest::keyClick(page.cbAec, Qt::Key_End);
        ASSERT_TRUE(page.ReadBack(cfg));
        EXPECT_EQ(UaConf::AEC_WEBRTC, cfg.uaConf.aec);
    }
    // A stored value without an entry selects nothing and stays.
    Settings cfg;
    cfg.uaConf.aec = static_cast<UaConf::Aec>(3);
    AudioProcessingPage page;
    page.Fill(cfg);
    // Qt reports -1 when nothing is selected. ReadBack must not store that as an enum value, and
    // the 3 is still there afterwards.
    EXPECT_EQ(-1, page.cbAec->currentIndex());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(3, static_cast<int>(cfg.uaConf.aec));
}

} // namespace
