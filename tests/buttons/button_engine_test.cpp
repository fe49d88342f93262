// The button panels with the real engine: an edit that turns a button into
// BLF rebuilds the monitored contacts and restarts the engine, which then
// subscribes to the new number at kamailio, while an edit of a BLF button's
// overrides alone restarts nothing; and a dialog-info NOTIFY from a peer
// from a Net::SIP peer lights the lamp of the button that watches it.

#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/FormButtonEdit.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "tests/buttons/ButtonImages.h"
#include "tests/buttons/EditorDriver.h"
#include "tests/support/EngineHost.h"
#include "tests/support/FreePort.h"
#include "tests/support/Kamailio.h"
#include "tests/support/Process.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

constexpr int kWait = 15000;

// The source port of kamailio's routing line that starts at `at`.
std::string fromPort(const std::string& out, size_t at)
{
    if (at == std::string::npos)
        return "";
    const size_t eol = out.find('\n', at);
    const std::string line = out.substr(at, eol == std::string::npos ? eol : eol - at);
    const std::string marker = " from 127.0.0.1:";
    const size_t p = line.find(marker);
    if (p == std::string::npos)
        return "";
    const size_t begin = p + marker.size();
    return line.substr(begin, line.find(' ', begin) - begin);
}

class ButtonsWithEngine : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        appSettings = Settings();
        frmButtonEdit = new TfrmButtonEdit(nullptr);
        buttons.SetFilename(host.Profile().file("vorn_buttons.json"));
    }
    void TearDown() override
    {
        panel.reset();
        delete frmButtonEdit.existing();
        frmButtonEdit = nullptr;
    }

    // Column 1 (ids 15 to 29), its restarts counted on the way to the engine.
    void makePanel()
    {
        panel = std::make_unique<TfrmButtonContainer>(nullptr, buttons, 105, 0, 100, 15, 15,
                                                      [](int, TProgrammableButton*) {});
        panel->restartEngine = [this] {
            restarts++;
            Ua::Instance()->Restart();
        };
    }

    void editThroughMenu(int id, std::function<void(TfrmButtonEdit&)> act)
    {
        TProgrammableButton* b = panel->ButtonById(id);
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(b, &ev);
        WhileEditorOpen(frmButtonEdit.get(), [act](TfrmButtonEdit& e) {
            act(e);
            e.btnApply->click();
        });
        panel->miEditSpeedDial->trigger();
        panel->popupPanel->hide();
    }

    EngineHost host;
    ProgrammableButtons buttons;
    std::unique_ptr<TfrmButtonContainer> panel;
    int restarts = 0;
};

TEST_F(ButtonsWithEngine, TurningABlfButtonSubscribesAfterTheRestart)
{
    Kamailio kam(KamailioOptions{{{"alice", "alicepw"}}, false, true});
    ASSERT_TRUE(kam.Start()) << kam.Error();
    buttons.btnConf[22].type = Button::SPEED_DIAL;
    buttons.btnConf[22].number = "201";
    buttons.btnConf[24].type = Button::BLF;
    buttons.btnConf[24].number = "202";
    UaConf conf = EngineHost::LoopbackConf("alice", kam.HostPort(), "alicepw", 0);
    buttons.UpdateContacts(conf.contacts);
    host.Start(conf);
    const std::string sub202 = "vorn-peer: SUBSCRIBE sip:202@";
    const std::string sub201 = "vorn-peer: SUBSCRIBE sip:201@";
    ASSERT_TRUE(kam.WaitForOutput(sub202, kWait)) << kam.Output() << host.Log();
    makePanel();

    // Overrides only: stored and written, no restart.
    editThroughMenu(24, [](TfrmButtonEdit& e) {
        e.chbBlfOverrideEarly->setChecked(true);
        TypeInto(e.edBlfOverrideEarly, "*8202");
    });
    EXPECT_EQ(0, restarts);
    EXPECT_TRUE(buttons.btnConf[24].blfOverrideEarly.active);

    // Speed Dial 201 turned BLF: the rebuilt list reaches the engine.
    editThroughMenu(22, [](TfrmButtonEdit& e) { Choose(e.cbType, Button::BLF); });
    EXPECT_EQ(1, restarts);
    ASSERT_TRUE(kam.WaitForOutput(sub201, kWait)) << kam.Output() << host.Log();
    ASSERT_EQ(2u, appSettings.uaConf.contacts.size());
    EXPECT_EQ("201", appSettings.uaConf.contacts[0].uri);
    // Each run of the engine sends from a port of its own. The run after
    // the restart subscribes 202 again; the override edit started none in
    // between, so 202 was subscribed from two ports only.
    const std::string out = kam.Output();
    const std::string finalPort = fromPort(out, out.find(sub201));
    ASSERT_FALSE(finalPort.empty()) << out;
    ASSERT_TRUE(kam.WaitForOutput(
        sub202 + kam.HostPort() + ";transport=udp from 127.0.0.1:" + finalPort, kWait))
        << kam.Output();
    std::set<std::string> ports;
    const std::string all = kam.Output();
    for (size_t p = all.find(sub202); p != std::string::npos; p = all.find(sub202, p + 1))
        ports.insert(fromPort(all, p));
    EXPECT_EQ(2u, ports.size()) << all;
    EXPECT_EQ(1u, ports.count(finalPort)) << all;

    ProgrammableButtons reread;
    ASSERT_EQ(0, reread.ReadFile(host.Profile().file("vorn_buttons.json")));
    EXPECT_EQ(Button::BLF, reread.btnConf[22].type);
}

// The lamp follows a dialog-info NOTIFY as the main window routes it: the
// contact id of the event names the buttons that show the contact.
TEST_F(ButtonsWithEngine, DialogInfoNotifyLightsTheLamp)
{
    ButtonImages images; // the lamp bitmaps, in the engine's profile
    const unsigned short peerPort = FreeLoopbackPort(SOCK_DGRAM);
    buttons.btnConf[17].type = Button::BLF;
    buttons.btnConf[17].number = "sip:bob@127.0.0.1:" + std::to_string(peerPort);
    buttons.btnConf[17].caption = "Bob";
    UaConf conf = EngineHost::LoopbackConf("alice", "", "", 0);
    buttons.UpdateContacts(conf.contacts);
    ASSERT_EQ(1u, conf.contacts.size());

    const std::string doc =
        "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
        "version=\"1\" state=\"full\" entity=\"sip:bob@h\"><dialog id=\"1\" "
        "direction=\"recipient\"><state>confirmed</state><remote><identity display=\"Carol\">"
        "sip:carol@h</identity></remote></dialog></dialog-info>";
    const std::string body = images.dir.file("dialog.xml");
    ASSERT_TRUE(WriteFileBytes(body, doc));
    Process peer;
    ASSERT_TRUE(
        peer.Start({"perl", std::string(VORN_TEST_SOURCE_DIR) + "/buttons/peers/dialog_notifier.pl",
                    "--port", std::to_string(peerPort), "--body", body}))
        << peer.Error();
    ASSERT_TRUE(peer.WaitForOutput("READY", 5000)) << peer.Output();

    host.Start(conf);
    Paths::SetProfileDir(images.dir.path());
    makePanel();
    ASSERT_EQ(DIALOG_INFO_UNKNOWN, panel->ButtonById(17)->dlgInfoState);

    const int at =
        host.WaitFor([](const Callback& cb) { return cb.type == Callback::DLG_INFO_STATE; }, kWait);
    ASSERT_GE(at, 0) << host.Lines() << peer.Output();
    const Callback cb = host.Callbacks()[at];
    ASSERT_EQ(0, cb.contactId);
    for (int id : appSettings.uaConf.contacts[cb.contactId].btnIds)
        panel->UpdateDlgInfoState(id, dialog_info_status(cb.dlgInfoState), true,
                                  dialog_info_direction(cb.dlgInfoDirection), cb.remoteIdentity,
                                  cb.remoteIdentityDisplay);
    ASSERT_TRUE(peer.WaitForOutput("NOTIFY 200", kWait)) << peer.Output();
    EXPECT_NE(std::string::npos, peer.Output().find("SUBSCRIBE dialog")) << peer.Output();
    TProgrammableButton* bob = panel->ButtonById(17);
    EXPECT_EQ(DIALOG_INFO_CONFIRMED, bob->dlgInfoState);
    EXPECT_EQ(QColor(Qt::red), ButtonImages::Shown(bob->imgIcon));
    EXPECT_EQ("<- Carol", bob->lblCaption2->text().toStdString());
    EXPECT_FALSE(bob->lblCaption2->isHidden());
    EXPECT_EQ(DIALOG_INFO_UNKNOWN, panel->ButtonById(18)->dlgInfoState);
}

} // namespace
