// The settings window opened by the main window's "Settings" action, the
// way a user opens it (modally), and the apply step that runs after it
// closes: against the real engine registered at kamailio. What a change
// restarts, what it writes, and the ways of closing that apply nothing.
#include "app/AppStatus.h"
#include "app/PortaudioLock.h"
#include "buttons/LampStates.h"
#include "buttons/ProgrammableButtons.h"
#include "engine/Ua.h"
#include "engine/queues/CallbackQueue.h"
#include "settings_ui/FormAccount.h"
#include "settings_ui/FormSettings.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/EngineHost.h"
#include "tests/support/Kamailio.h"
#include "tests/support/NamedChild.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsWindowApply : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(kamailio.Start()) << kamailio.Error();
        appSettings.uaConf = EngineHost::LoopbackConf("alice", kamailio.HostPort(), "secret", 0);
        appSettings.uaConf.logMessages = true;
        create();
        // The start report's "Initialized" is replaced by the registration's
        // text at once: every text the status bar showed is kept.
        QObject::connect(
            ::child<QStatusBar>(frmMain, "StatusBar"), &QStatusBar::messageChanged, frmMain,
            [this](const QString& text) { initializedShown |= text.startsWith("Initialized"); });
        frmMain->tmrStartupTimer();
        ASSERT_TRUE(waitFor([this] { return initializedShown; })) << log();
        ASSERT_TRUE(waitFor([this] { return logHas(">;expires=600"); })) << log();
        ASSERT_TRUE(waitFor([this] { return registers() >= 2; })) << kamailio.Output();
        unlink(Paths::GetConfig().c_str());
    }
    void TearDown() override
    {
        Ua::Instance()->Stop();
        PortaudioLock::Destroy();
        MainWindowTest::TearDown();
    }

    bool waitFor(const std::function<bool()>& done, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
    int registers() const
    {
        const std::string out = kamailio.Output();
        int n = 0;
        for (size_t p = out.find("vorn-peer: REGISTER"); p != std::string::npos;
             p = out.find("vorn-peer: REGISTER", p + 1))
            ++n;
        return n;
    }
    static bool configWritten()
    {
        struct stat st;
        return stat(Paths::GetConfig().c_str(), &st) == 0;
    }
    static bool restarting()
    {
        return AppStatus::Hint().find("Restarting UA...") != std::string::npos;
    }

    // Opens the window through the "Settings" action; `user` acts on the
    // open window and closes it. Returns once the action's apply step ran.
    void openSettings(const std::function<void()>& user)
    {
        bool acted = false;
        QTimer::singleShot(0, frmMain, [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), frmSettings);
            acted = true;
            user();
        });
        frmMain->actShowSettingsExecute();
        EXPECT_TRUE(acted);
        EXPECT_FALSE(frmSettings->isVisible());
    }
    void select(const QString& node)
    {
        const auto found =
            frmSettings->tvSelector->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        frmSettings->tvSelector->setCurrentItem(found.front());
    }
    template <class T> T* child(const char* name) { return frmSettings->findChild<T*>(name); }
    void pressApply() { QTest::mouseClick(frmSettings->btnApply, Qt::LeftButton); }

    Kamailio kamailio{KamailioOptions{{{"alice", "secret"}}, false, false}};
    // Whether the status bar showed the start report's text.
    bool initializedShown = false;
};

TEST_F(SettingsWindowApply, AlwaysOnTopWritesTheFileWithoutRestartOrRegister)
{
    const int before = registers();
    openSettings([&] {
        select("General");
        QCheckBox* box = child<QCheckBox>("chbAlwaysOnTop");
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        pressApply();
    });
    EXPECT_TRUE(appSettings.frmMain.AlwaysOnTop);
    EXPECT_TRUE(frmMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(configWritten());
    EXPECT_NE(ReadFileBytes(Paths::GetConfig()).find("\"AlwaysOnTop\" : true"), std::string::npos);
    EXPECT_FALSE(restarting());
    EXPECT_TRUE(Ua::Instance()->Started());
    EXPECT_EQ(registers(), before) << kamailio.Output();
}

TEST_F(SettingsWindowApply, RegistrationExpiryRestartsAndRegistersWithTheNewExpiry)
{
    const int before = registers();
    openSettings([&] {
        select("SIP account");
        QLineEdit* expires = child<QLineEdit>("edExpires");
        ASSERT_NE(expires, nullptr);
        expires->setFocus();
        expires->selectAll();
        QTest::keyClicks(expires, "120");
        pressApply();
    });
    EXPECT_EQ(appSettings.uaConf.accounts[0].reg_expires, 120);
    EXPECT_TRUE(restarting());
    EXPECT_TRUE(waitFor([&] { return registers() > before && logHas(">;expires=120"); }))
        << kamailio.Output() << log();
    EXPECT_NE(ReadFileBytes(Paths::GetConfig()).find("\"reg_expires\" : 120"), std::string::npos);
}

TEST_F(SettingsWindowApply, CancelWritesTheFileUnchangedAndRestartsNothing)
{
    const int before = registers();
    const Settings kept = appSettings;
    openSettings([&] {
        select("SIP account");
        QLineEdit* expires = child<QLineEdit>("edExpires");
        expires->setFocus();
        expires->selectAll();
        QTest::keyClicks(expires, "120");
        select("General");
        QTest::keyClick(child<QCheckBox>("chbAlwaysOnTop"), Qt::Key_Space);
        QTest::mouseClick(frmSettings->btnCancel, Qt::LeftButton);
    });
    // Writing the file stamps the program's version into the settings.
    Settings expected = kept;
    expected.info = appSettings.info;
    EXPECT_TRUE(appSettings == expected);
    EXPECT_EQ(appSettings.uaConf.accounts[0].reg_expires, 600);
    EXPECT_FALSE(appSettings.frmMain.AlwaysOnTop);
    EXPECT_TRUE(configWritten());
    TempDir other;
    Settings copy = kept;
    ASSERT_EQ(copy.Write(other.file("same.json")), 0);
    EXPECT_EQ(ReadFileBytes(Paths::GetConfig()), ReadFileBytes(other.file("same.json")));
    EXPECT_FALSE(restarting());
    EXPECT_EQ(registers(), before);
}

TEST_F(SettingsWindowApply, DialogInfoStateReceivedWhileOpenSurvivesApply)
{
    UaConf::Contact c;
    c.uri = "200";
    c.subDialogInfo = true;
    c.btnIds = {15};
    appSettings.uaConf.contacts = {c};
    const Settings shown = appSettings;
    openSettings([&] {
        CallbackQueue::Instance()->ChangeDlgInfoState(0, DIALOG_INFO_CONFIRMED, 0, "", "");
        ASSERT_TRUE(waitFor(
            [] { return programmableButtons.dialogInfoStates.Get(0) == DIALOG_INFO_CONFIRMED; }));
        pressApply();
    });
    ASSERT_EQ(appSettings.uaConf.contacts.size(), 1u);
    EXPECT_EQ(programmableButtons.dialogInfoStates.Get(0), DIALOG_INFO_CONFIRMED);
    EXPECT_EQ(appSettings.uaConf.contacts[0].btnIds, std::vector<int>{15});
    EXPECT_FALSE(restarting());
}

// A button, a hot key or a script asking for the window while it is open:
// no second window, no second apply step.
TEST_F(SettingsWindowApply, RequestWhileOpenDoesNothing)
{
    openSettings([&] {
        frmMain->actShowSettingsExecute();
        EXPECT_TRUE(frmSettings->isVisible());
        EXPECT_FALSE(configWritten());
        pressApply();
    });
    EXPECT_TRUE(configWritten());
}

// The program ends while the window is open: it closes as Cancel and no
// apply step follows the finalisation (which wrote the file itself).
TEST_F(SettingsWindowApply, EndingTheProgramClosesItAsCancelWithoutApplying)
{
    openSettings([&] {
        select("General");
        QTest::keyClick(child<QCheckBox>("chbAlwaysOnTop"), Qt::Key_Space);
        frmMain->Finalize();
        EXPECT_FALSE(frmSettings->isVisible());
        EXPECT_TRUE(configWritten());
        unlink(Paths::GetConfig().c_str());
    });
    EXPECT_FALSE(appSettings.frmMain.AlwaysOnTop);
    EXPECT_FALSE(configWritten());
    EXPECT_FALSE(restarting());
}

} // namespace
