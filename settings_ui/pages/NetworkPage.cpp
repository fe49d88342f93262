/*
 * Shows the engine's local address, network interface, RTP ports, jitter buffer and timeout, and
 * stores them back with validation. Fill lists the interfaces in the combo, followed by one custom
 * row, and the interfaces vector stays in step with those rows so that ReadBack can turn a row
 * index into a name. ReadBack writes the typed values to the working copy first and checks them
 * afterwards; a failed check returns false through Refuse.
 */
#include "settings_ui/pages/NetworkPage.h"

#include "config/Branding.h"
#include "config/Settings.h"
#include "platform/Dialogs.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageLayout.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <cstdint>

using namespace FieldConvert;

bool RtpPortsValid(unsigned portMin, unsigned portMax)
{
    // The range must span at least 2: 1024 to 1026 passes, 1024 to 1025 fails. That also makes
    // 65533 the highest minimum.
    return portMin >= 1 && portMax <= 65535 && uint64_t{portMax} >= uint64_t{portMin} + 2;
}

bool JbufDelayValid(unsigned delayMin, unsigned delayMax)
{
    // Equal limits are refused, so 0 to 1 is the lowest pair accepted and 999 the highest minimum.
    return delayMin <= 1000 && delayMax <= 1000 && delayMin < delayMax;
}

bool RtpTimeoutValid(unsigned timeout)
{
    // 0 passes and means disabled; the upper limit of 36000 seconds is ten hours.
    return timeout <= 36000;
}

NetworkPage::NetworkPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsNetwork");
    PageLayout l(this);
    edLocalAddress = l.Edit("edLocalAddress", "Local IP address (+ optional port to bind to)");
    l.Label("Binding is useful if you have multiple network interfaces and/or want to listen on "
            "non-random SIP port.");
    l.Label(
        "To listen on specific port without specifying IP use e.g. (for port 5090): 0.0.0.0:5090");
    cbNetworkInterfaces = l.Combo("cbNetworkInterfaces", nullptr);
    // The long caption wraps at the page's width rather than widen the page.
    QLabel* ifCaption =
        PageWidgets::Label(this,
                           "Network interface (optional) - binding to network interface "
                           "instead of binding to IP address",
                           cbNetworkInterfaces);
    ifCaption->setWordWrap(true);
    // Combo has just appended its row as the last item, so inserting at count - 1 puts the caption
    // above it: with four items it goes in at index 3 and the combo row moves to 4.
    l.layout()->insertWidget(l.layout()->count() - 1, ifCaption);
    edIfName = PageWidgets::Edit(this, "edIfName");
    lblNetworkInterfaceInfo =
        PageWidgets::Label(this, "Interface name (e.g. eth0) or empty string", edIfName);
    lblNetworkInterfaceInfo->setObjectName("lblNetworkInterfaceInfo");
    QHBoxLayout* ifRow = l.Row();
    ifRow->addWidget(lblNetworkInterfaceInfo);
    ifRow->addWidget(edIfName, 1);

    l.Range("RTP/RTCP local  port range", "edRtpPortMin", edRtpPortMin, "edRtpPortMax",
            edRtpPortMax, 70);
    l.Range("RTP jitter buffer delay (frames)", "edJbufDelayMin", edJbufDelayMin, "edJbufDelayMax",
            edJbufDelayMax, 70);
    edRtpTimeout = l.Edit("edRtpTimeout", "RTP timeout; 0 = disabled [s]", nullptr, 70);
    l.Stretch();

    connect(cbNetworkInterfaces, &QComboBox::currentIndexChanged, this,
            [this] { UpdateNetworkInterfaceInfo(); });
}

void NetworkPage::Fill(Settings& cfg)
{
    const UaConf& ua = cfg.uaConf;
    edLocalAddress->setText(FromText(ua.localAddress));

    // Clearing and refilling would fire currentIndexChanged for passing states. Signals stay
    // blocked until the end of Fill, so the explicit UpdateNetworkInterfaceInfo call below has to
    // set the visibility.
    const QSignalBlocker quiet(cbNetworkInterfaces);
    cbNetworkInterfaces->clear();
    if (GetNetInterfaces(interfaces) != 0)
        interfaces.clear();
    for (const NetInterface& i : interfaces)
        cbNetworkInterfaces->addItem(FromText(i.name) + " - " + FromText(i.address));
    cbNetworkInterfaces->addItem(kCustomEntry);
    // Custom is the starting choice and stays when no listed name equals the stored one, as with
    // an interface that is now absent.
    cbNetworkInterfaces->setCurrentIndex(cbNetworkInterfaces->count() - 1);
    for (size_t i = 0; i < interfaces.size(); ++i) {
        if (interfaces[i].name == ua.ifName)
            cbNetworkInterfaces->setCurrentIndex(static_cast<int>(i));
    }
    edIfName->setText(FromText(ua.ifName));
    UpdateNetworkInterfaceInfo();

    edRtpPortMin->setText(FromUint(ua.avt.portMin));
    edRtpPortMax->setText(FromUint(ua.avt.portMax));
    edJbufDelayMin->setText(FromUint(ua.avt.jbufDelayMin));
    edJbufDelayMax->setText(FromUint(ua.avt.jbufDelayMax));
    edRtpTimeout->setText(FromUint(ua.avt.rtpTimeout));
}

void NetworkPage::UpdateNetworkInterfaceInfo()
{
    const bool custom = cbNetworkInterfaces->currentIndex() == cbNetworkInterfaces->count() - 1;
    edIfName->setVisible(custom);
    lblNetworkInterfaceInfo->setVisible(custom);
}

bool NetworkPage::Refuse(const char* message)
{
    Dialogs::Get().MessageBox(window(), message, Branding::appName, Dialogs::Buttons::Ok,
                              Dialogs::Icon::None);
    return false;
}

bool NetworkPage::ReadBack(Settings& cfg)
{
    UaConf& ua = cfg.uaConf;
    ua.localAddress = ToText(edLocalAddress->text());
    const int chosen = cbNetworkInterfaces->currentIndex();
    // With two interfaces, rows 0 and 1 take the listed name; row 2 is custom and takes the text,
    // which may be empty.
    if (chosen >= 0 && chosen < static_cast<int>(interfaces.size()))
        ua.ifName = interfaces[chosen].name;
    else
        ua.ifName = ToText(edIfName->text());

    UaConf::Avt& avt = ua.avt;
    avt.portMin = ToUintBits(edRtpPortMin->text(), 0);
    avt.portMax = ToUintBits(edRtpPortMax->text(), 0);
    avt.jbufDelayMin = ToUintBits(edJbufDelayMin->text(), 0);
    avt.jbufDelayMax = ToUintBits(edJbufDelayMax->text(), 0);
    // Empty text falls back to -1, which no valid timeout is.
    avt.rtpTimeout = ToUintBits(edRtpTimeout->text(), -1);

    if (!RtpPortsValid(avt.portMin, avt.portMax)) {
        // The defaults go into the copy alone; the edits keep the typed text, so another read-back
        // checks that text again.
        avt.portMin = 1024;
        avt.portMax = 49152;
        return Refuse("Invalid RTP ports configuration!");
    }
    if (!JbufDelayValid(avt.jbufDelayMin, avt.jbufDelayMax)) {
        avt.jbufDelayMin = 5;
        avt.jbufDelayMax = 10;
        return Refuse("Invalid jitter buffer delay configuration!");
    }
    if (!RtpTimeoutValid(avt.rtpTimeout)) {
        avt.rtpTimeout = 0;
        return Refuse("Invalid RTP timeout configuration!");
    }
    return true;
}
