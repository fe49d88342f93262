#pragma once

#include "settings_ui/NetInterfaces.h"
#include "settings_ui/SettingsPage.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

// "Network": local binding of the engine (address or interface) and the
// media timing, with the three checks that may stop Apply.
class NetworkPage : public SettingsPage
{
  public:
    explicit NetworkPage(QWidget* parent = nullptr);
    void Fill(Settings& cfg) override;
    // Reads the values, then checks RTP ports, jitter buffer and RTP
    // timeout in this order; the first failing check puts its defaults in
    // the working copy, shows its message and fails the read-back.
    bool ReadBack(Settings& cfg) override;

    static constexpr const char* kCustomEntry =
        "Custom (interface name, e.g. eth0) / none (empty string)";

    QLineEdit* edLocalAddress = nullptr;
    QComboBox* cbNetworkInterfaces = nullptr;
    QLabel* lblNetworkInterfaceInfo = nullptr;
    QLineEdit* edIfName = nullptr;
    QLineEdit* edRtpPortMin = nullptr;
    QLineEdit* edRtpPortMax = nullptr;
    QLineEdit* edJbufDelayMin = nullptr;
    QLineEdit* edJbufDelayMax = nullptr;
    QLineEdit* edRtpTimeout = nullptr;

  private:
    void UpdateNetworkInterfaceInfo();
    bool Refuse(const char* message);

    // Listed at every show, read again by Apply.
    std::vector<NetInterface> interfaces;
};

// The checks themselves, on the stored unsigned values and without 32-bit
// wrap-around ("-1" is 4294967295, and 4294967295 + 2 is not 1).
bool RtpPortsValid(unsigned portMin, unsigned portMax);
bool JbufDelayValid(unsigned delayMin, unsigned delayMax);
bool RtpTimeoutValid(unsigned timeout);
