// The Codecs page over the running engine's own codec list: empty before
// the engine's first start, the engine's codecs once it has built them.
#include "config/Settings.h"
#include "engine/Ua.h"
#include "settings_ui/pages/CodecsPage.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/EngineHost.h"

#include <QListWidget>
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

TEST(CodecsPageEngine, EngineListOnceTheEngineHasStarted)
{
    AlsaTestConfig::Install();
    Settings cfg;
    cfg.uaConf.accounts[0].audio_codecs = {"PCMA/8000/1", "nothere/8000/1"};
    CodecsPage page;
    page.Fill(cfg);
    EXPECT_EQ(0, page.lboxAudioCodecsAvailable->count()) << "no list before the first start";
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1", "nothere/8000/1"}),
              cfg.uaConf.accounts[0].audio_codecs);

    EngineHost host;
    host.Start(EngineHost::LoopbackConf("alice", "", "pw", 0));
    // The start is reported before the engine has listed its codecs: the
    // list is asked for until the engine has it.
    std::vector<AnsiString> engine;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Ua::Instance()->GetAudioCodecList(engine) == 0; }, 15000))
        << host.Lines() << host.Log();
    ASSERT_FALSE(engine.empty());

    page.Fill(cfg);
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1"}), texts(page.lboxAudioCodecsEnabled));
    EXPECT_EQ(engine.size() - 1, static_cast<size_t>(page.lboxAudioCodecsAvailable->count()));
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ((std::vector<std::string>{"PCMA/8000/1"}), cfg.uaConf.accounts[0].audio_codecs)
        << "a codec the engine does not offer is dropped";
}

} // namespace
