// The Codecs page over a given engine codec list, and before the engine
// has built one.
#include "config/Settings.h"
#include "settings_ui/pages/CodecsPage.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(const QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); i++)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

CodecsPage::CodecSource engineList(std::vector<AnsiString> names)
{
    return [names](std::vector<AnsiString>& out) {
        out = names;
        return 0;
    };
}

int noList(std::vector<AnsiString>&)
{
    return -1;
}

const std::vector<AnsiString> kEngine = {"opus/48000/2", "PCMU/8000/1", "PCMA/8000/1",
                                         "G722/16000/1", "GSM/8000/1"};

TEST(CodecsPage, EnabledInTheAccountsOrderTheRestAvailable)
{
    Settings cfg;
    cfg.uaConf.accounts[0].audio_codecs = {"PCMA/8000/1", "gone/8000/1", "opus/48000/2",
                                           "pcmu/8000/1"};
    CodecsPage page(nullptr, engineList(kEngine));
    page.Fill(cfg);
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1", "opus/48000/2"}),
              texts(page.lboxAudioCodecsEnabled));
    EXPECT_EQ((std::vector<std::string>{"PCMU/8000/1", "G722/16000/1", "GSM/8000/1"}),
              texts(page.lboxAudioCodecsAvailable));
    ASSERT_TRUE(page.ReadBack(cfg));
    // A codec the engine does not offer (or spelt in another case) is dropped.
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1", "opus/48000/2"}),
              cfg.uaConf.accounts[0].audio_codecs);
}

TEST(CodecsPage, ButtonsAndDoubleClicksMoveTheSelection)
{
    Settings cfg;
    cfg.uaConf.accounts[0].audio_codecs = {"PCMU/8000/1"};
    CodecsPage page(nullptr, engineList(kEngine));
    page.show();
    page.Fill(cfg);
    // Two entries, top to bottom, go to the end of the enabled list.
    page.lboxAudioCodecsAvailable->item(2)->setSelected(true);
    page.lboxAudioCodecsAvailable->item(0)->setSelected(true);
    QTest::mouseClick(page.btnAudioCodecEnable, Qt::LeftButton);
    EXPECT_EQ((std::vector<std::string>{"PCMU/8000/1", "opus/48000/2", "G722/16000/1"}),
              texts(page.lboxAudioCodecsEnabled));
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1", "GSM/8000/1"}),
              texts(page.lboxAudioCodecsAvailable));

    // A disabled codec goes to the end, not back to its place.
    page.lboxAudioCodecsEnabled->clearSelection();
    page.lboxAudioCodecsEnabled->item(0)->setSelected(true);
    QTest::mouseClick(page.btnAudioCodecDisable, Qt::LeftButton);
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1", "GSM/8000/1", "PCMU/8000/1"}),
              texts(page.lboxAudioCodecsAvailable));

    // A double click moves the entry under the pointer.
    QListWidget* available = page.lboxAudioCodecsAvailable;
    const QRect r = available->visualItemRect(available->item(1));
    QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(available->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ((std::vector<std::string>{"opus/48000/2", "G722/16000/1", "GSM/8000/1"}),
              texts(page.lboxAudioCodecsEnabled));

    // Nothing selected: nothing moves.
    page.lboxAudioCodecsAvailable->clearSelection();
    QTest::mouseClick(page.btnAudioCodecEnable, Qt::LeftButton);
    EXPECT_EQ(3, page.lboxAudioCodecsEnabled->count());

    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ((std::vector<std::string>{"opus/48000/2", "G722/16000/1", "GSM/8000/1"}),
              cfg.uaConf.accounts[0].audio_codecs);
    EXPECT_EQ("Enable selected codec", page.btnAudioCodecEnable->toolTip());
}

// Opened before the engine's first start (the window forced open at
// start-up): nothing to choose from, and the stored codecs survive.
TEST(CodecsPage, NoEngineListKeepsTheCodecs)
{
    Settings cfg;
    cfg.uaConf.accounts[0].audio_codecs = {"PCMA/8000/1", "G722/16000/1"};
    CodecsPage page(nullptr, noList);
    page.Fill(cfg);
    EXPECT_EQ(0, page.lboxAudioCodecsAvailable->count());
    EXPECT_EQ(0, page.lboxAudioCodecsEnabled->count());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1", "G722/16000/1"}),
              cfg.uaConf.accounts[0].audio_codecs);
}

// Everything disabled by the user is a choice: the account offers none.
TEST(CodecsPage, AllDisabledStoresNone)
{
    Settings cfg;
    CodecsPage page(nullptr, engineList(kEngine));
    page.Fill(cfg);
    page.lboxAudioCodecsEnabled->selectAll();
    page.AudioCodecDisableSelected();
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_TRUE(cfg.uaConf.accounts[0].audio_codecs.empty());
}

TEST(CodecsPage, NoAccountChangesNothing)
{
    Settings cfg;
    cfg.uaConf.accounts.clear();
    CodecsPage page(nullptr, engineList(kEngine));
    page.Fill(cfg);
    EXPECT_EQ(5, page.lboxAudioCodecsAvailable->count());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_TRUE(cfg.uaConf.accounts.empty());
}

// The real engine has no list before its first start.
TEST(CodecsPage, EngineWithoutListByDefault)
{
    Settings cfg;
    CodecsPage page;
    page.Fill(cfg);
    EXPECT_EQ(0, page.lboxAudioCodecsAvailable->count());
}

} // namespace
