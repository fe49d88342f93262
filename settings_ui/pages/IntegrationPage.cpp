/*
 * Puts the two directions of integration into two group boxes: calls that other programs hand to
 * this one, and web pages that a received call asks to open. Fill and ReadBack carry the settings
 * between the configuration and the widgets. The button works apart from them: it registers the
 * protocol typed in the edit and leaves the settings alone, so the name is stored only by
 * ReadBack.
 */
#include "settings_ui/pages/IntegrationPage.h"

#include "config/Branding.h"
#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/UrlProtocolRegistration.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace FieldConvert;
using namespace PageWidgets;

IntegrationPage::IntegrationPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsIntegration");
    auto* layout = new QVBoxLayout(this);

    auto* in = new QGroupBox(
        "Browser or e-mail client -> softphone (\"click to call\" / command line handling)", this);
    edProtocolName = Edit(in, "edProtocolName");
    // Shown until Fill replaces it with the stored name.
    edProtocolName->setText("tel");
    btnCreateIntegrationProtocol =
        Button(in, "btnCreateIntegrationProtocol",
               "Associate application with protocol (browser integration)");
    chAddFilterWMCopyData = WrappingCheck(
        in, "chAddFilterWMCopyData",
        "Allow WM_COPYDATA to be passed to when elevated (e.g. running as admin under debugger)");
    chbDoNotUseSipPrefixForDirectIpCalls =
        WrappingCheck(in, "chbDoNotUseSipPrefixForDirectIpCalls",
                      "Do not use \"sip:\" prefix for direct IP calls (clean passed text even if "
                      "starts with \"sip:\")");
    chbDoNotPassParametersToPreviousInstance =
        WrappingCheck(in, "chbDoNotPassParametersToPreviousInstance",
                      "Do not pass parameters to previous instance (run new instance on each click "
                      "/ command line call)");
    auto* g = new QGridLayout(in);
    int row = 0;
    g->addWidget(Label(in, "Protocol name", edProtocolName), row, 0);
    g->addWidget(edProtocolName, row++, 1);
    g->addWidget(btnCreateIntegrationProtocol, row++, 0, 1, 2);
    // What the button does here: a desktop entry of this user's own.
    g->addWidget(Label(in, "For this user only: no administrator rights needed"), row++, 0, 1, 2);
    // Put together at run time, as the file name comes from Branding. With a fileName of phone the
    // note reads phone-<protocol name>.desktop; the part in angle brackets is fixed text and does
    // not follow the edit.
    const std::string entryNote =
        "Creates the desktop entry " + Branding::fileName +
        "-<protocol name>.desktop in ~/.local/share/applications and makes "
        "it the default handler of the protocol (xdg-mime)";
    // Long notes wrap at the page's width rather than widen the page.
    QLabel* entryLabel = Label(in, entryNote.c_str());
    entryLabel->setWordWrap(true);
    g->addWidget(entryLabel, row++, 0, 1, 2);
    g->addWidget(chAddFilterWMCopyData, row++, 0, 1, 2);
    g->addWidget(chbDoNotUseSipPrefixForDirectIpCalls, row++, 0, 1, 2);
    g->addWidget(chbDoNotPassParametersToPreviousInstance, row++, 0, 1, 2);
    // Spare width goes to the column of the edit, not to that of its label.
    g->setColumnStretch(1, 1);
    layout->addWidget(in);

    auto* out = new QGroupBox("Softphone -> browser (opening page specified in incoming INVITE "
                              "with \"Access-URL\" header)",
                              this);
    // The index of an entry is the stored number of the mode: 0 for always passive, 1 for the
    // received parameter, 2 for always active. Changing the order would change the meaning of
    // existing settings.
    cbSipAccessUrlMode = List(out, "cbSipAccessUrlMode",
                              {"always passive (only using \"Access-URL\" button)",
                               "as specified by \"mode\" parameter in received message",
                               "always active (always automatic)"});
    auto* o = new QGridLayout(out);
    o->addWidget(Label(out, "Mode", cbSipAccessUrlMode), 0, 0);
    o->addWidget(cbSipAccessUrlMode, 0, 1);
    o->setColumnStretch(1, 1);
    layout->addWidget(out);
    // Keeps both group boxes at the top when the page is higher than they need.
    layout->addStretch(1);

    // With the page as the context object, the connection ends when the page is destroyed, so the
    // lambda cannot run on a dead page.
    connect(btnCreateIntegrationProtocol, &QPushButton::clicked, this,
            [this] { btnCreateIntegrationProtocolClick(); });
}

void IntegrationPage::Fill(Settings& cfg)
{
    edProtocolName->setText(FromText(cfg.Integration.Protocol));
    chAddFilterWMCopyData->setChecked(cfg.Integration.AddFilterWMCopyData);
    chbDoNotUseSipPrefixForDirectIpCalls->setChecked(
        cfg.Integration.DoNotUseSipPrefixForDirectIpCalls);
    chbDoNotPassParametersToPreviousInstance->setChecked(
        cfg.Integration.DoNotPassParametersToPreviousInstance);
    // Relies on the entry order set in the constructor; ReadBack takes the same way back through
    // KeepIndex.
    cbSipAccessUrlMode->setCurrentIndex(static_cast<int>(cfg.SipAccessUrl.AccessMode));
}

bool IntegrationPage::ReadBack(Settings& cfg)
{
    // Stores the name as it stands in the edit, whether or not the button was used to register it.
    cfg.Integration.Protocol = ToText(edProtocolName->text());
    cfg.Integration.AddFilterWMCopyData = chAddFilterWMCopyData->isChecked();
    cfg.Integration.DoNotUseSipPrefixForDirectIpCalls =
        chbDoNotUseSipPrefixForDirectIpCalls->isChecked();
    cfg.Integration.DoNotPassParametersToPreviousInstance =
        chbDoNotPassParametersToPreviousInstance->isChecked();
    KeepIndex(cbSipAccessUrlMode->currentIndex(), cfg.SipAccessUrl.AccessMode);
    return true;
}

void IntegrationPage::btnCreateIntegrationProtocolClick()
{
    // The edit's text, not the stored setting; registered at once.
    UrlProtocolRegistration::Register(window(), ToText(edProtocolName->text()));
}
