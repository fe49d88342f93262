// The interface list over the SIP stack's walker, in a network namespace of
// the test's own with interfaces of known addresses, and the Network page's
// interface choice built from it.
#include "settings_ui/NetInterfaces.h"
#include "settings_ui/pages/NetworkPage.h"
#include "tests/settings_ui/SettingsWindowDriver.h"

#include <QComboBox>
#include <QLabel>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace {

std::string skipReason;

bool run(const char* command)
{
    return std::system((std::string(command) + " >/dev/null 2>&1").c_str()) == 0;
}

// lo; v0 with two IPv4 addresses and an IPv6 one; v1 with IPv6 only.
void setUpNamespace()
{
    if (geteuid() != 0) {
        skipReason = "needs root for a network namespace of its own";
        return;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        skipReason = "unshare failed";
        return;
    }
    if (!run("ip link set lo up") || !run("ip link add v0 type veth peer name v1") ||
        !run("ip link set v0 up") || !run("ip link set v1 up") ||
        !run("ip addr add 192.0.2.1/24 dev v0") || !run("ip addr add 192.0.2.2/24 dev v0") ||
        !run("ip addr add 2001:db8::1/64 dev v0 nodad") ||
        !run("ip addr add 2001:db8:1::1/64 dev v1 nodad"))
        skipReason = "cannot set up the test interfaces with ip(8)";
}

class NetInterfacesTest : public SettingsWindowTest
{
  protected:
    static void SetUpTestSuite()
    {
        SettingsWindowTest::SetUpTestSuite();
        setUpNamespace();
    }
    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        SettingsWindowTest::SetUp();
    }
    QComboBox* choice() { return child<QComboBox>("cbNetworkInterfaces"); }
};

TEST_F(NetInterfacesTest, OneEntryPerInterfaceWithItsFirstIpv4Address)
{
    std::vector<NetInterface> list{{"stale", "10.0.0.1"}};
    ASSERT_EQ(GetNetInterfaces(list), 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "lo");
    EXPECT_EQ(list[0].address, "127.0.0.1");
    EXPECT_EQ(list[1].name, "v0");
    EXPECT_EQ(list[1].address, "192.0.2.1");
    // Only IPv6 addresses: listed, with no address text.
    EXPECT_EQ(list[2].name, "v1");
    EXPECT_EQ(list[2].address, "");
}

TEST_F(NetInterfacesTest, PageListsTheInterfacesAndTheCustomEntry)
{
    appSettings.uaConf.ifName = "";
    open();
    select("Network");
    QComboBox* c = choice();
    ASSERT_EQ(c->count(), 4);
    EXPECT_EQ(c->itemText(0), "lo - 127.0.0.1");
    EXPECT_EQ(c->itemText(1), "v0 - 192.0.2.1");
    EXPECT_EQ(c->itemText(2), "v1 - ");
    EXPECT_EQ(c->itemText(3), NetworkPage::kCustomEntry);
    // No interface: the custom entry with an empty, visible name edit.
    EXPECT_EQ(c->currentIndex(), 3);
    EXPECT_TRUE(child<QLineEdit>("edIfName")->isVisible());
    EXPECT_TRUE(child<QLabel>("lblNetworkInterfaceInfo")->isVisible());
    EXPECT_TRUE(child<QLineEdit>("edIfName")->text().isEmpty());
    apply();
    EXPECT_EQ(appSettings.uaConf.ifName, "");
}

TEST_F(NetInterfacesTest, ListedInterfaceIsSelectedAndAnotherChoiceStoresItsName)
{
    appSettings.uaConf.ifName = "v0";
    open();
    select("Network");
    QComboBox* c = choice();
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_FALSE(child<QLineEdit>("edIfName")->isVisible());
    EXPECT_FALSE(child<QLabel>("lblNetworkInterfaceInfo")->isVisible());
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(c->currentIndex(), 2);
    apply();
    // The name of the chosen interface, whatever the hidden edit holds.
    EXPECT_EQ(appSettings.uaConf.ifName, "v1");
}

TEST_F(NetInterfacesTest, CustomEntryStoresTheTypedName)
{
    appSettings.uaConf.ifName = "V0"; // another interface here: names differ in case
    open();
    select("Network");
    QComboBox* c = choice();
    EXPECT_EQ(c->currentIndex(), 3);
    EXPECT_EQ(child<QLineEdit>("edIfName")->text(), "V0");
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Up);
    EXPECT_FALSE(child<QLineEdit>("edIfName")->isVisible());
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_TRUE(child<QLineEdit>("edIfName")->isVisible());
    type("edIfName", "eth7");
    apply();
    EXPECT_EQ(appSettings.uaConf.ifName, "eth7");
}

} // namespace
